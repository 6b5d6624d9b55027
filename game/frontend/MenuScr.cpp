/*
 * Shows what Prefs holds and writes back what the player chooses: progress, coins, owned guns and
 * the talent step are read from the store, and a purchase is saved and then followed by a refresh
 * of the widgets it affects. Start must run first, since it writes the defaults and loads GunNum,
 * which the store methods share. A mission launch takes two calls in order: SelectLevel saves the
 * mission, then SelectEpisodeName saves the episode and begins the scene load. Guns are indexed
 * from 0 in memory and in the selected-gun key, but from 1 in the equipped and bought keys, so
 * code crossing between them adds or subtracts one.
 */
#include "game/frontend/MenuScr.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/data/SceneManager.h"
#include "engine/platform/Network.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/frontend/SceneLoad.h"
#include "game/mission/Coins.h"
#include "game/mission/GameStat.h"
#include "game/mission/SaveKeys.h"

namespace game {

using namespace engine;

// Indexed by the stored talent step, so the order is part of the save format. TalentWork gives the
// price back at step 1, which has to stay the coin entry.
const char* const MenuScr::kTalentTexts[kTalentSteps] = {
    "You upgraded your health",          "You got more coins",
    "You upgraded your magazine size",   "You upgraded your power",
    "You upgraded your bullets' damage", "You made faster reloading of your weapon",
};

namespace {

// An empty reference is skipped, so a scene may leave a panel or image unassigned.
void show(const Ref<GameObject>& object, bool on) {
    if (object) object->setActive(on);
}

// Gives null both for an index outside the list and for an empty reference inside it, so callers
// need one check. The pointer is borrowed, not owned.
template <class T>
T* at(const std::vector<Ref<T>>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size())
               ? list[static_cast<std::size_t>(index)].get()
               : nullptr;
}

// Points into the list itself, so the result must not be kept across a change to the vector. Null
// means the index is out of range, which OpenGun uses to leave a widget as it was.
template <class T>
const T* valueAt(const std::vector<T>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size())
               ? &list[static_cast<std::size_t>(index)]
               : nullptr;
}

void showAt(const std::vector<Ref<GameObject>>& list, int index, bool on) {
    if (GameObject* o = at(list, index)) o->setActive(on);
}

void setFill(const Ref<GameObject>& object, float amount) {
    if (!object) return;
    if (Image* image = object->getComponent<Image>()) image->setFillAmount(amount);
}

// Can only switch a button on; this is what keeps the unlocking pass from locking anything again.
void setInteractable(const Ref<GameObject>& object) {
    if (!object) return;
    if (Button* button = object->getComponent<Button>()) button->setInteractable(true);
}

void setText(const Ref<Text>& text, std::string value) {
    if (text) text->setText(std::move(value));
}

}  // namespace

// ---- helpers

bool MenuScr::isGunOwned(int index) {
    if (index == 0) return true;
    // The range check comes before the cast to unsigned below, where a negative index would turn
    // into a huge key number.
    if (index < 1 || index >= kGunCount) return false;
    // Gun index 3 reads the key for gun 4. A stored value other than 1 counts as not owned.
    return Prefs::GetInt(keys::gunBoughtKey(static_cast<unsigned>(index + 1))) == 1;
}

std::string MenuScr::gameplaySceneOf(const std::string& episodeName) {
    const std::optional<int> n = keys::episodeNumber(episodeName);
    // Episode number 3 gives "GamePlayEpisode3". Callers test for the empty string before using
    // the result as a scene name.
    return n ? "GamePlayEpisode" + std::to_string(*n) : std::string{};
}

std::string MenuScr::groupedPrice(int price) {
    if (price == 0) return {};
    // The sign is set aside so that it is not counted as a digit when the commas are placed.
    const bool negative = price < 0;
    // Through 64 bits, so the most negative price keeps its digits.
    std::string digits = std::to_string(negative ? -static_cast<long long>(price) : price);
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: 12500 has
        // three left at i = 2 and becomes "12,500". The i > 0 test stops 500 from starting with a
        // comma.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

int MenuScr::completionPercent(int done, int missions) {
    Image held;  // the circle's image holds the fill to 0..1; the text reads it back
    held.setFillAmount(static_cast<float>(done) / static_cast<float>(missions));
    // Rounds to the nearest whole number: 7 of 15 fills 0.4667 and gives 47, while 20 of 15 is
    // held at 1 and gives 100. The mission total must not be 0, as it is the divisor above.
    return static_cast<int>(std::lround(held.fillAmount() * 100.0f));
}

// The view holds pointers to this object's own members, so it must not outlive the menu. Nothing
// is copied, and changes through it reach the real widgets.
MenuScr::EpisodeWidgets MenuScr::episode(int number) {
    switch (number) {
        case 1:
            return {&LevelButtonsOfEpisode1,
                    &LocksOfEpisode1,
                    &GlowsOfEpisode1,
                    nullptr,
                    nullptr,
                    &CompletedCircleOfEpisode1,
                    &CompletedPercentageTextOfEpisode1};
        case 2:
            return {&LevelButtonsOfEpisode2,
                    &LocksOfEpisode2,
                    &GlowsOfEpisode2,
                    &Episode2Button,
                    &Episode2Lock,
                    &CompletedCircleOfEpisode2,
                    &CompletedPercentageTextOfEpisode2};
        case 3:
            return {&LevelButtonsOfEpisode3,
                    &LocksOfEpisode3,
                    &GlowsOfEpisode3,
                    &Episode3Button,
                    &Episode3Lock,
                    &CompletedCircleOfEpisode3,
                    &CompletedPercentageTextOfEpisode3};
        // Takes every number other than 1 to 3, not just 4, so callers have to keep within the
        // episode range.
        default:
            return {&LevelButtonsOfEpisode4,
                    &LocksOfEpisode4,
                    &GlowsOfEpisode4,
                    &Episode4Button,
                    &Episode4Lock,
                    &CompletedCircleOfEpisode4,
                    &CompletedPercentageTextOfEpisode4};
    }
}

// ---- start-up and shared operations

void MenuScr::Start() {
    Time::setTimeScale(1.0f);  // a gameplay scene may have left the game frozen
    // The marker is 1 after the first run, so later starts skip this block and do not overwrite
    // the player's gun, auto-fire choice or grenades.
    if (Prefs::GetInt(keys::kFirstTimeInstall) == 0) {
        Prefs::Batch firstRun;  // the marker never without the defaults it stands for
        Prefs::SetInt(keys::kFirstTimeInstall, 1);
        // Counted from 1: this equips gun index 0, the one isGunOwned accepts without a purchase.
        Prefs::SetInt(keys::kGunEquipped, 1);
        Prefs::SetInt(keys::kAutoFire, 1);
        Prefs::SetInt(keys::kGrenades, 10);
    }
    // Zero-based index saved by BackFromShop, so the store first opens on the gun that was
    // equipped when the player last left it.
    GunNum = Prefs::GetInt(keys::kSelectedGun);
    SetScore();
    CheckGunLockImages();
    CheckUnlockLevels();
}

void MenuScr::SetScore() {
    const std::string coins = std::to_string(Prefs::GetInt(keys::kCoins));
    for (const Ref<Text>& text : ScoreTexts) setText(text, coins);
}

void MenuScr::ButtonClickSound() {
    if (ClickSound) instantiate(*ClickSound);
}

// Works in three passes from completed counts read once at the top, with episode n at done[n - 1].
// It can be run again at any time, and SelectEpisode does so each time a mission panel opens.
void MenuScr::CheckUnlockLevels() {
    int done[keys::kEpisodeCount];
    for (int n = 1; n <= keys::kEpisodeCount; ++n)
        done[n - 1] = Prefs::GetInt(keys::completedLevelKey(n));

    // Completion circles and their percentages.
    for (int n = 1; n <= keys::kEpisodeCount; ++n) {
        const EpisodeWidgets e = episode(n);
        const float fill =
            static_cast<float>(done[n - 1]) / static_cast<float>(kCircleMissions[n - 1]);
        setFill(*e.circle, fill);
        // The text is read back from the image just filled, so circle and number agree. Without an
        // image, completionPercent reaches the figure through a temporary one.
        const Image* circle = *e.circle ? (*e.circle)->getComponent<Image>() : nullptr;
        const int percent = circle ? static_cast<int>(std::lround(circle->fillAmount() * 100.0f))
                                   : completionPercent(done[n - 1], kCircleMissions[n - 1]);
        setText(*e.percentText, std::to_string(percent));
    }

    // Missions 0 to the completed count open; the next one to play is highlighted.
    for (int n = 1; n <= keys::kEpisodeCount; ++n) {
        const EpisodeWidgets e = episode(n);
        const int buttons = static_cast<int>(e.buttons->size());
        // The <= is deliberate: with 3 missions complete, buttons 0 to 3 open, the last being the
        // next to play. The button count also bounds the loop, since the completed count can reach
        // or pass the list's end.
        for (int j = 0; j <= done[n - 1] && j < buttons; ++j) {
            setInteractable((*e.buttons)[static_cast<std::size_t>(j)]);
            showAt(*e.locks, j, false);
        }
        // Past the last highlight, as when all 15 of 15 missions are complete, showAt finds
        // nothing and no highlight is switched on.
        showAt(*e.glows, done[n - 1], true);
    }

    // An episode opens once five missions of the one before are complete.
    for (int n = 2; n <= keys::kEpisodeCount; ++n) {
        // Episode 3 looks at done[1], the count of episode 2. The loop continues rather than
        // stops, so each episode is judged only by the one directly before it.
        if (done[n - 2] < kEpisodeUnlockCount) continue;
        const EpisodeWidgets e = episode(n);
        setInteractable(*e.episodeButton);
        show(*e.episodeLock, false);
    }
}

// ---- campaign

void MenuScr::CampaignButton() {
    show(MenuPanel, false);
    show(EpisodeSelectionPanel, true);
    ButtonClickSound();
}

void MenuScr::BackFromEpisodeSelection() {
    show(MenuPanel, true);
    show(EpisodeSelectionPanel, false);
    ButtonClickSound();
}

void MenuScr::SelectEpisode(int Num) {
    showAt(LevelSelectionPanels, Num, true);
    CheckUnlockLevels();
    ButtonClickSound();
    // Remembered so that the back button closes the same panel. The number indexes
    // LevelSelectionPanels directly.
    EpisodeNum = Num;
}

void MenuScr::BackFromLevelSelectionOfEpisode() {
    showAt(LevelSelectionPanels, EpisodeNum, false);
    ButtonClickSound();
}

void MenuScr::SelectLevel(int Num) {
    // Only stores the choice; no scene is loaded until SelectEpisodeName is called.
    Prefs::SetInt(keys::kSelectedLevel, Num);
}

void MenuScr::chooseTip() {
    // Within the tips the scene has (at most the first four); none at all leaves the text.
    const int count = std::min(kShownTips, static_cast<int>(LoadingTips.size()));
    if (count <= 0) return;
    // The count is passed as the upper bound and the result used as an index, so this relies on
    // the bound being excluded: two tips give index 0 or 1.
    setText(LoadingTipsText, LoadingTips[static_cast<std::size_t>(Random::range(0, count))]);
}

void MenuScr::SelectEpisodeName(const std::string& Name) {
    // Saved before the scene check, so the choice stays stored even when the load is refused
    // below.
    Prefs::SetString(keys::kSelectedEpisode, Name);
    // An episode this build has no gameplay scene for yet: the loading screen would never end,
    // so the player stays in the menu.
    const std::string scene = gameplaySceneOf(Name);
    const SceneManager* scenes = World::get().service<SceneManager>();
    // Only a recognised episode name with a scene manager present can be refused here; indexOf
    // below 0 means the scene is not in the build list.
    if (!scene.empty() && scenes && scenes->buildList().indexOf(scene) < 0) {
        Log::warning("menu: " + Name + " cannot be played yet: no scene '" + scene +
                     "' in the build list");
        return;
    }
    if (!Network::isReachable()) show(LoadingAdICon, true);
    show(LoadingPanel, true);
    chooseTip();
    if (!scene.empty()) StartSceneLoad(*this, SceneTarget::named(scene), LoadingImage);
}

// Searches from the last episode down and returns the first open, playable one with missions left.
// With 15, 6, 0 and 0 complete, episode 4 is closed, and episode 3 is open because 6 reaches 5, so
// the answer is 3 although episode 2 is unfinished.
int MenuScr::continueEpisode() {
    const SceneManager* scenes = World::get().service<SceneManager>();
    int finished = 0;  // the furthest open, playable episode with every mission done
    for (int n = keys::kEpisodeCount; n >= 1; --n) {
        const bool open =
            n == 1 || Prefs::GetInt(keys::completedLevelKey(n - 1)) >= kEpisodeUnlockCount;
        const std::string scene =
            gameplaySceneOf(std::string(keys::kEpisodeNames[static_cast<std::size_t>(n - 1)]));
        if (!open || !scenes || scenes->buildList().indexOf(scene) < 0) continue;
        if (Prefs::GetInt(keys::completedLevelKey(n)) < kCircleMissions[n - 1]) return n;
        // The search runs downwards, so the first finished episode met is the furthest; the test
        // keeps a lower one from replacing it.
        if (finished == 0) finished = n;
    }
    return finished;
}

void MenuScr::ContinueCampaign() {
    const int n = continueEpisode();
    if (n == 0) return;
    // The next mission to play; a finished episode plays its last one again.
    const int last = kCircleMissions[n - 1] - 1;
    // Missions count from 0, so 7 complete selects mission 7, and 15 of 15 is clamped to 14. This
    // has to come before the next call, which starts the load.
    SelectLevel(std::clamp(Prefs::GetInt(keys::completedLevelKey(n)), 0, last));
    SelectEpisodeName(std::string(keys::kEpisodeNames[static_cast<std::size_t>(n - 1)]));
}

// ---- weapon store

void MenuScr::OpenShop() {
    show(ShopPanel, true);
    show(MenuPanel, false);
    show(GunObject, true);
    // Also plays the click sound, which is why this method does not ask for one itself.
    OpenGun(GunNum);
}

void MenuScr::OpenGun(int Num) {
    ButtonClickSound();
    for (int i = 0; i < static_cast<int>(Guns.size()); ++i) showAt(Guns, i, i == Num);
    if (const std::string* name = valueAt(GunName, Num)) setText(GunNameText, *name);
    if (const std::string* type = valueAt(GunType, Num)) {
        setText(WeaponTypeText, *type);
        // For a type outside these four, the text changes but the type images stay as they were.
        const bool known =
            *type == "Assault" || *type == "Sniper" || *type == "Pistol" || *type == "MiniGun";
        if (known) {
            show(AssaultTypeImage, *type == "Assault");
            show(SniperTypeImage, *type == "Sniper");
            show(PistolTypeImage, *type == "Pistol");
            show(MiniGunTypeImage, *type == "MiniGun");
        }
    }
    if (const float* v = valueAt(DamageValues, Num)) setFill(DamageImage, *v);
    if (const float* v = valueAt(FireRateValues, Num)) setFill(FireRateImage, *v);
    if (const float* v = valueAt(ClipSizeValues, Num)) setFill(ClipSizeImage, *v);
    if (const float* v = valueAt(ReloadTimeValues, Num)) setFill(ReloadTimeImage, *v);
    if (const int* price = valueAt(GunPricesForCoins, Num))
        setText(GunPriceTextForCoins, groupedPrice(*price));
    // Set before the two checks because CheckWhichGunIsEquipped reads GunNum. Their order matters
    // too: the first shows Equip for an owned gun, and the second hides it again if that gun is
    // already equipped.
    GunNum = Num;
    CheckIfGunIsUnlocked(Num);
    CheckWhichGunIsEquipped();
}

void MenuScr::CheckIfGunIsUnlocked(int Num) {
    if (Num == 0) {
        // Equip is left alone here; CheckWhichGunIsEquipped settles it for gun 0.
        show(ButtonOfCoinBuy, false);
        return;
    }
    if (Num < 1 || Num >= kGunCount) return;
    const bool owned = isGunOwned(Num);
    show(ButtonOfCoinBuy, !owned);
    show(ButtonEquip, owned);
}

void MenuScr::CheckWhichGunIsEquipped() {
    // A gun not owned keeps the buttons CheckIfGunIsUnlocked gave it.
    if (GunNum < 0 || GunNum >= kGunCount || !isGunOwned(GunNum)) return;
    show(ButtonEquip, Prefs::GetInt(keys::kGunEquipped) != GunNum + 1);
}

void MenuScr::CheckGunLockImages() {
    // Starts at 1 because gun 0 needs no purchase. Marks are only hidden, never shown again.
    for (int i = 1; i < kGunCount; ++i)
        if (isGunOwned(i)) showAt(GunLockImages, i, false);
}

void MenuScr::BuyGunForCoins() {
    const int* price = valueAt(GunPricesForCoins, GunNum);
    if (!price || GunNum < 0 || GunNum >= kGunCount) return;  // no such gun: nothing to buy
    // Having exactly the price is enough, unlike a talent, which needs more than its price.
    if (Prefs::GetInt(keys::kCoins) < *price) return;
    {
        // The gun and its price are saved together or not at all.
        Prefs::Batch purchase;
        Prefs::SetInt(keys::gunBoughtKey(static_cast<unsigned>(GunNum + 1)), 1);
        // Widened before the minus sign, because negating the lowest int would overflow.
        coins::add(-static_cast<std::int64_t>(*price));
    }
    // The gun now reads as owned, so this swaps the buy button for Equip.
    CheckIfGunIsUnlocked(GunNum);
    CheckGunLockImages();
    SetScore();
}

void MenuScr::EquipGun() {
    if (GunNum >= 0 && GunNum < kGunCount) Prefs::SetInt(keys::kGunEquipped, GunNum + 1);
    // Walks all the marks so that the previously equipped gun loses its own.
    for (int i = 0; i < static_cast<int>(EquippedImages.size()); ++i)
        showAt(EquippedImages, i, i == GunNum);
    CheckWhichGunIsEquipped();
}

void MenuScr::BackFromShop() {
    show(ShopPanel, false);
    show(MenuPanel, true);
    show(GunObject, false);
    ButtonClickSound();
    // Equipped gun 4 is passed on as index 3. The subtraction is done in 64 bits so that an
    // extreme stored value cannot overflow. GunNum is not changed, so reopening the store in the
    // same visit shows the gun last viewed.
    const int selected = coins::held(std::int64_t{Prefs::GetInt(keys::kGunEquipped)} - 1);
    Prefs::SetInt(keys::kSelectedGun, selected);
    Log::info("Selected Gun is" + std::to_string(selected));
}

// ---- talents

void MenuScr::OpenTalents() {
    show(TalentPanel, true);
    show(MenuPanel, false);
    ButtonClickSound();
}

void MenuScr::CloseTalents() {
    show(TalentPanel, false);
    show(MenuPanel, true);
    ButtonClickSound();
}

void MenuScr::TalentWork() {
    // A balance of exactly 1000 is refused; 1001 is the least that buys a talent.
    if (Prefs::GetInt(keys::kCoins) <= kTalentPrice) return;
    // Read before the batch overwrites it, because the reward text further down describes the step
    // just bought, not the next one.
    const int step = Prefs::GetInt(keys::kTalent);
    {
        // The charge, the coin talent's refund and the next step are saved together.
        Prefs::Batch purchase;
        coins::add(-kTalentPrice);
        if (step == 1) coins::add(kTalentPrice);
        // A step outside the cycle (a damaged store) starts the cycle again.
        Prefs::SetInt(keys::kTalent, step >= 0 && step < kTalentSteps - 1 ? step + 1 : 0);
    }
    show(TalentRewardPanel, true);
    // The bounds test protects the array from a damaged stored step; in that case the old text
    // stays.
    if (step >= 0 && step < kTalentSteps) setText(TalentRewardText, kTalentTexts[step]);
    SetScore();
}

// ---- panels, links and exit

void MenuScr::OpenDailyReward() {
    show(DailyRewardPanel, true);
    ButtonClickSound();
}

void MenuScr::CloseDailyReward() {
    show(DailyRewardPanel, false);
    ButtonClickSound();
}

void MenuScr::OpenSettings() {
    show(SettingsPanel, true);
    ButtonClickSound();
}

void MenuScr::CloseSettings() {
    show(SettingsPanel, false);
    ButtonClickSound();
}

void MenuScr::OpenExitPanel() {
    show(ExitPanel, true);
    ButtonClickSound();
}

void MenuScr::CloseExitPanel() {
    show(ExitPanel, false);
    ButtonClickSound();
}

void MenuScr::QuitGame() {
    Platform::requestQuit();
}

void MenuScr::OpenHyperLink(const std::string& LinkName) {
    ButtonClickSound();
    // Names must match exactly, including case; any other name plays the click and opens nothing.
    if (LinkName == "Privacy") Platform::openUrl(PrivacyPolicyLink);
    if (LinkName == "Rate") Platform::openUrl(RateUsLink);
    if (LinkName == "More") Platform::openUrl(MoreGamesLink);
}

void MenuScr::OpenSniperGameLink() {
    Platform::openUrl(GameStat::kSniperGameUrl);
}

}  // namespace game
