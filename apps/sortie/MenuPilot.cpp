/*
 * Walks the campaign menu as a small state machine, driven by one update() per frame. The phases
 * run from daily reward to store to campaign and end in Loading or Stuck; within a phase, step_
 * picks the next press, and each press starts a pause so the menu can react before it is read
 * again. Nothing found on screen is kept between steps except the menu itself and target_, so each
 * step looks its widgets up afresh. Reaching the menu again after leaving it starts over.
 */
#include "apps/sortie/MenuPilot.h"

#include <charconv>
#include <optional>
#include <sstream>

#include "apps/sortie/Game.h"
#include "apps/sortie/ScreenReading.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/SceneManager.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/frontend/MenuScr.h"
#include "game/mission/SaveKeys.h"
#include "game/monetisation/DailyRewardSystem.h"

namespace sortie {

using namespace engine;

namespace {

bool showing(const Ref<GameObject>& o) {
    return o && o->activeInHierarchy();
}

// Reads a list filled in by the scene, which may be shorter than expected; a bad index, including
// -1, gives the fallback instead of reading out of bounds.
template <class T>
T valueOr(const std::vector<T>& list, int i, T fallback) {
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)]
                                                       : fallback;
}

const char* rewardName(int index) {
    static const char* const kNames[game::DailyRewardSystem::kRewardCount] = {
        "5000 coins", "a rifle", "15000 coins", "a rifle", "20000 coins", "a pistol", "a minigun"};
    return index >= 0 && index < game::DailyRewardSystem::kRewardCount ? kNames[index] : "nothing";
}

}  // namespace

MenuPilot::MenuPilot(Game& game) : game_(game) {}

// Swapping empties lines_, so each line is handed out once.
std::vector<std::string> MenuPilot::takeLines() {
    std::vector<std::string> out;
    out.swap(lines_);
    return out;
}

// The pause starts even when the button is null or the click is refused. False covers both cases,
// and callers use it to give up on a phase.
bool MenuPilot::press(GameObject* button) {
    wait_ = kPressFrames;
    return button && UiSystem::click(*button);
}

// Leaves wait_ alone, so the pause after the last press also delays the first step of the new
// phase.
void MenuPilot::next(Phase phase) {
    phase_ = phase;
    step_ = 0;
}

int MenuPilot::coinsShown(const game::MenuScr& menu) const {
    return numberShown(menu.ScoreTexts);
}

void MenuPilot::update() {
    World& world = game_.world();
    world.makeCurrent();
    game::MenuScr* menu =
        world.sceneName() == "Menu" ? world.findObjectOfType<game::MenuScr>() : nullptr;
    // Forgetting the menu makes the next one count as a new visit. phase_ is kept, so
    // missionChosen() stays true while the mission loads.
    if (!menu) {
        menu_ = nullptr;
        return;
    }
    if (menu != menu_.get()) {  // a new visit: let the menu settle, as a player's eyes do
        menu_ = menu;
        next(Phase::DailyReward);
        wait_ = 2 * kPressFrames;
    }
    // After a press, 12 updates only count down and the 13th acts.
    if (wait_ > 0) {
        --wait_;
        return;
    }
    switch (phase_) {
        case Phase::DailyReward:
            dailyReward(*menu);
            break;
        case Phase::Store:
            store(*menu);
            break;
        case Phase::Campaign:
            campaign(*menu);
            break;
        case Phase::Loading:
        case Phase::Stuck:
            break;
    }
}

void MenuPilot::dailyReward(game::MenuScr& menu) {
    game::DailyRewardSystem* daily = menu.getComponent<game::DailyRewardSystem>();
    // RewardNum counts from 0 and is read before the press below, so the log names the day that
    // was claimed. With RewardNum 2 it prints day 3 and "15000 coins".
    const int day = daily ? daily->RewardNum : -1;
    Button* claim = daily && !daily->finished()
                        ? valueOr(daily->RewardButton, day, Ref<Button>()).get()
                        : nullptr;
    switch (step_) {
        case 0:
            // A lit reward button is a reward waiting.
            if (!claim || !claim->interactable()) return next(Phase::Store);
            if (!press(buttonFor(menu.MenuPanel.get(), "OpenDailyReward")))
                return next(Phase::Store);
            ++step_;
            return;
        case 1:
            if (claim && press(&claim->gameObject())) {
                std::ostringstream line;
                line << "daily reward: day " << day + 1 << " claimed (" << rewardName(day)
                     << "); Coins " << coinsShown(menu);
                lines_.push_back(line.str());
            }
            // Moves on even if the claim was not taken, so the panel still gets closed.
            ++step_;
            return;
        default:
            press(buttonFor(menu.DailyRewardPanel.get(), "CloseDailyReward"));
            return next(Phase::Store);
    }
}

void MenuPilot::store(game::MenuScr& menu) {
    // The store's list shows a lock on every gun not yet owned (read while the store is shut too).
    const auto owned = [&](int i) {
        // Uses activeSelf, not activeInHierarchy: with the store shut its locks are inactive in
        // the hierarchy, and every gun would look owned. Gun 0 is always owned, as is a gun with
        // no lock image.
        const Ref<GameObject> lock = valueOr(menu.GunLockImages, i, Ref<GameObject>());
        return i == 0 || !lock || !lock->activeSelf();
    };
    const auto strength = [&](int i) {
        return valueOr(menu.DamageValues, i, 0.0f) * valueOr(menu.FireRateValues, i, 0.0f);
    };
    const std::string name = valueOr(menu.GunName, target_, std::string("?"));
    switch (step_) {
        case 0: {
            const int coins = coinsShown(menu);
            // The stored number counts from 1, and 0 means none is saved, so `equipped` becomes -1
            // and the first eligible gun is taken as the starting best.
            const int equipped = Prefs::GetInt(game::keys::kGunEquipped) - 1;
            int best = equipped;
            for (int i = 0; i < game::MenuScr::kGunCount; ++i) {
                const int price = valueOr(menu.GunPricesForCoins, i, -1);
                // A gun missing from the price list gets -1 and is skipped unless owned.
                if (!owned(i) && (price < 0 || price > coins)) continue;
                // Strictly greater, so a tie keeps the equipped gun and spends nothing. Against 20
                // x 5 = 100, a gun of 40 x 2 = 80 loses and one of 30 x 4 = 120 wins.
                if (best < 0 || strength(i) > strength(best)) best = i;
            }
            if (best == equipped || best < 0) return next(Phase::Campaign);
            target_ = best;
            if (!press(buttonFor(menu.MenuPanel.get(), "OpenShop"))) return next(Phase::Campaign);
            ++step_;
            return;
        }
        case 1:
            press(buttonFor(menu.ShopPanel.get(), "OpenGun", Value{target_}));
            ++step_;
            return;
        case 2: {
            const int before = coinsShown(menu);
            // A changed balance is the proof of purchase, since a press can succeed without a
            // sale. For a gun already owned, a hidden buy button skips the press and its pause.
            if (showing(menu.ButtonOfCoinBuy) && press(menu.ButtonOfCoinBuy.get()) &&
                coinsShown(menu) != before) {
                lines_.push_back("store: bought " + name + " for " +
                                 std::to_string(valueOr(menu.GunPricesForCoins, target_, 0)) +
                                 " coins; Coins " + std::to_string(coinsShown(menu)));
            }
            ++step_;
            return;
        }
        // Runs after a failed purchase too; the equip button showing is what decides.
        case 3:
            if (showing(menu.ButtonEquip) && press(menu.ButtonEquip.get()))
                lines_.push_back("store: equipped " + name);
            ++step_;
            return;
        default:
            press(buttonFor(menu.ShopPanel.get(), "BackFromShop"));
            return next(Phase::Campaign);
    }
}

void MenuPilot::campaign(game::MenuScr& menu) {
    switch (step_) {
        case 0:
            if (!press(buttonFor(menu.MenuPanel.get(), "CampaignButton")))
                return next(Phase::Stuck);
            ++step_;
            return;
        case 1: {
            // The furthest episode that is open and that this build has a scene for.
            const BuildList& builds = game_.scenes().buildList();
            // target_ still holds the gun index from the store; 0 means no episode yet, as
            // episodes count from 1.
            target_ = 0;
            for (int n = game::keys::kEpisodeCount; n >= 1 && target_ == 0; --n) {
                const std::string scene = game::MenuScr::gameplaySceneOf(
                    std::string(game::keys::kEpisodeNames[static_cast<std::size_t>(n - 1)]));
                if (builds.indexOf(scene) < 0) continue;
                // The button's argument counts from 0, so episode 3 is asked for with 2. If the
                // press fails, the loop tries the next lower episode in the same frame.
                if (press(
                        buttonFor(menu.EpisodeSelectionPanel.get(), "SelectEpisode", Value{n - 1})))
                    target_ = n;
            }
            if (target_ == 0) {
                lines_.push_back("menu: no episode can be played");
                return next(Phase::Stuck);
            }
            ++step_;
            return;
        }
        default: {
            const game::MenuScr::EpisodeWidgets e = menu.episode(target_);
            // The glowing mission is the next to play; a finished episode replays its last one.
            int mission = -1;
            // No break, so the last glowing mission wins if several glow; the fallback below
            // likewise ends on the last usable button.
            for (int j = 0; j < static_cast<int>(e.glows->size()); ++j)
                if (showing((*e.glows)[static_cast<std::size_t>(j)])) mission = j;
            if (mission < 0)
                for (int j = 0; j < static_cast<int>(e.buttons->size()); ++j) {
                    GameObject* b = (*e.buttons)[static_cast<std::size_t>(j)].get();
                    const Button* button = b ? b->getComponent<Button>() : nullptr;
                    if (button && button->usable()) mission = j;
                }
            // With no mission found, -1 yields a null button, the press fails and the phase ends
            // in Stuck.
            GameObject* button = valueOr(*e.buttons, mission, Ref<GameObject>()).get();
            if (!press(button)) {
                lines_.push_back("menu: Episode " + std::to_string(target_) +
                                 " has no mission to press");
                return next(Phase::Stuck);
            }
            // The mission is printed as its index from 0 and the button from 1: index 3 of 5 reads
            // "mission 3 (button 4 of 5)".
            lines_.push_back("menu: Episode " + std::to_string(target_) + ", mission " +
                             std::to_string(mission) + " (button " + std::to_string(mission + 1) +
                             " of " + std::to_string(e.buttons->size()) + ")");
            return next(Phase::Loading);
        }
    }
}

}  // namespace sortie
