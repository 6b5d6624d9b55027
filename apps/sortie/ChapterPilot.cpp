/*
 * Runs the chapter menu as a small state machine that update() advances. Once the menu scene is up
 * and the pause after the last press has run out, the current phase gets one turn. phase_ selects
 * store() or play(), step_ is the position within that phase, and next() resets it so both can
 * share the counter. Clicks go through press(), which starts the next pause, and report lines
 * gather in lines_ until takeLines() hands them over. Loading and Stuck do nothing more; the
 * sequence starts over at Rank when a different menu appears or the menu comes back.
 */
#include "apps/sortie/ChapterPilot.h"

#include <charconv>

#include "apps/sortie/Game.h"
#include "apps/sortie/ScreenReading.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/SceneManager.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/frontend/GunSpecs.h"
#include "game/frontend/MenuManager.h"
#include "game/mission/SaveKeys.h"

namespace sortie {

using namespace engine;

namespace {

// Parallel to kChapterMissions: entry n - 1 of both belongs to chapter n. play() walks them up to
// MenuManager::kChapters, so that constant must not exceed the number of entries here.
const char* kChapterScenes[] = {"Episode1", "Episode2", "Episode3", "Episode4"};
const int kChapterMissions[] = {15, 15, 15, 10};

}  // namespace

ChapterPilot::ChapterPilot(Game& game) : game_(game) {}

// Swapping with an empty vector leaves lines_ empty, so a line is handed over only once.
std::vector<std::string> ChapterPilot::takeLines() {
    std::vector<std::string> out;
    out.swap(lines_);
    return out;
}

// The pause starts even when the button is null or the click fails, so a retry also waits: with
// wait_ at 12, the next twelve updates only count down and the thirteenth acts.
bool ChapterPilot::press(GameObject* button) {
    wait_ = kPressFrames;
    return button && UiSystem::click(*button);
}

void ChapterPilot::next(Phase phase) {
    phase_ = phase;
    step_ = 0;
}

void ChapterPilot::update() {
    World& world = game_.world();
    world.makeCurrent();
    game::MenuManager* menu =
        world.sceneName() == "ChapterMenu" ? world.findObjectOfType<game::MenuManager>() : nullptr;
    // Forgetting the menu here makes the next one found count as a new visit.
    if (!menu) {
        menu_ = nullptr;
        return;
    }
    if (menu != menu_.get()) {  // a new visit: let the menu settle first
        menu_ = menu;
        next(Phase::Rank);
        wait_ = 2 * kPressFrames;
    }
    if (wait_ > 0) {
        --wait_;
        return;
    }
    switch (phase_) {
        case Phase::Rank: {
            // The list may be empty or its first entry null; both are reported as "?".
            const Ref<Text>* rank =
                menu->Level_Rank_Texts.empty() ? nullptr : &menu->Level_Rank_Texts[0];
            lines_.push_back("chapter menu: rank " +
                             (rank && *rank ? (*rank)->text() : std::string("?")) + ", coins " +
                             std::to_string(numberShown(menu->Score_Texts)));
            next(Phase::Store);
            break;
        }
        case Phase::Store:
            store(*menu);
            break;
        case Phase::Play:
            play(*menu);
            break;
        case Phase::Loading:
        case Phase::Stuck:
            break;
    }
}

// Works out the best gun afresh on each turn from the coins on screen and the saved selection;
// step_ remembers only how far the presses have got.
void ChapterPilot::store(game::MenuManager& menu) {
    const int coins = numberShown(menu.Score_Texts);
    // The strongest gun it can afford, by the store's own bars.
    auto strength = [&](int i) {
        // An index out of range, an empty slot or a button without GunSpecs counts as 0, so a
        // saved selection that matches no gun loses to one with a positive product.
        const GameObject* b =
            i >= 0 && i < static_cast<int>(menu.GunsBtns.size()) ? menu.GunsBtns[i].get() : nullptr;
        const game::GunSpecs* g = b ? b->getComponent<game::GunSpecs>() : nullptr;
        return g ? g->Damage * g->Accuracy : 0.0f;
    };
    const int equipped = Prefs::GetInt(game::keys::kSelectedGun);
    int best = -1;
    for (int i = 0; i < static_cast<int>(menu.GunsBtns.size()); ++i) {
        const game::GunSpecs* g =
            menu.GunsBtns[i] ? menu.GunsBtns[i]->getComponent<game::GunSpecs>() : nullptr;
        if (!g || (!g->isUnlocked && g->PriceForCoins > coins)) continue;
        // The comparison is strict, so a tie keeps the earlier choice. With an equipped gun of 5 x
        // 4 = 20, a candidate of 6 x 5 = 30 becomes best, and a later one that also makes 30 does
        // not replace it.
        if (strength(i) > strength(best < 0 ? equipped : best)) best = i;
    }
    if (best < 0 || best == equipped) {
        next(Phase::Play);
        return;
    }
    const Value gun(best);  // the store button of that gun
    // The step advances whether or not the press worked, so this phase ends after at most four
    // turns instead of retrying.
    switch (step_++) {
        case 0:
            press(buttonFor(menu.MenuPanel.get(), "OpenWeaponStore"));
            break;
        case 1:
            press(buttonFor(menu.WeaponPanel.get(), "GunClicked", gun));
            break;
        case 2:
            // Without a buy button nothing is pressed and no pause starts, so the equip step comes
            // on the very next update.
            if (GameObject* buy = buttonFor(menu.WeaponPanel.get(), "BuyThisGun")) {
                press(buy);
                lines_.push_back("chapter menu: bought " + menu.Guns[best]->name());
            }
            break;
        default:
            if (press(buttonFor(menu.WeaponPanel.get(), "EquipThisGun")))
                lines_.push_back("chapter menu: equipped " + menu.Guns[best]->name());
            next(Phase::Play);
            break;
    }
}

// Unlike in store(), a step is left only when its press succeeds; otherwise the same step is tried
// again after the pause.
void ChapterPilot::play(game::MenuManager& menu) {
    switch (step_) {
        case 0:
            if (press(buttonFor(menu.MenuPanel.get(), "Menu_Mission"))) ++step_;
            return;
        case 1:
            if (press(buttonFor(menu.ModePanel.get(), "Campaign_Click"))) ++step_;
            return;
        case 2: {
            // The furthest chapter this build has a scene for, with missions left (else the last).
            const SceneManager* scenes = game_.world().service<SceneManager>();
            // Chapters without a scene are skipped, and the first unfinished one ends the search.
            // With 15 missions done in chapter 1 and 7 in chapter 2, 15 < 15 fails, 7 < 15 holds,
            // and chapter_ stays 2. Zero afterwards means no scene was found.
            chapter_ = 0;
            for (int n = 1; n <= game::MenuManager::kChapters; ++n) {
                if (!scenes || scenes->buildList().indexOf(kChapterScenes[n - 1]) < 0) continue;
                chapter_ = n;
                if (Prefs::GetInt(game::keys::completedLevelKey(n)) < kChapterMissions[n - 1])
                    break;
            }
            if (chapter_ == 0) {
                lines_.push_back("chapter menu: this build has no chapter scene to play");
                next(Phase::Stuck);
                return;
            }
            if (press(buttonFor(menu.ChapterPanel.get(), "Select_Chapter", Value(chapter_))))
                ++step_;
            return;
        }
        default: {
            // The glowing mission, as a player picks it; the play button once none glows.
            const auto& glows = chapter_ == 1   ? menu.Episode_1_Selected_Glows
                                : chapter_ == 2 ? menu.Episode_2_Selected_Glows
                                : chapter_ == 3 ? menu.Episode_3_Selected_Glows
                                                : menu.Episode_4_Selected_Glows;
            for (const Ref<GameObject>& glow : glows) {
                if (!glow || !glow->activeSelf()) continue;
                // The glow hangs under its mission button, so the click goes to the parent. Only
                // the first active glow is tried: if its press fails, the method returns and does
                // not fall through to the play button.
                GameObject* button = &glow->transform().parent()->gameObject();
                if (press(button)) {
                    lines_.push_back("chapter menu: chapter " + std::to_string(chapter_) +
                                     ", mission " + button->name());
                    next(Phase::Loading);
                }
                return;
            }
            if (press(buttonFor(menu.LevelPanel.get(), "Start_Level"))) {
                lines_.push_back("chapter menu: chapter " + std::to_string(chapter_) + ", play");
                next(Phase::Loading);
            }
            return;
        }
    }
}

}  // namespace sortie
