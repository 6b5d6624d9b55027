/*
 * Turns the chapter menu's button presses into panel switches, saved choices and scene loads. At
 * start the mission lists are filled from the scene's object tree, then locks, score, rank and the
 * equipped gun are shown from saved values. Choosing a chapter saves its episode name, and
 * starting a mission saves a zero-based mission index before the episode's scene is loaded, so the
 * choices travel through Prefs and not through arguments. The store works on one current gun
 * number, which showing, buying, equipping and the per-frame stat bars all share. Registration at
 * the end makes the fields and operations available to scenes by name.
 */
#include "game/frontend/MenuManager.h"

#include <algorithm>
#include <array>

#include "engine/audio/AudioListener.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/data/AssetValidator.h"
#include "engine/data/SceneManager.h"
#include "engine/platform/Network.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/frontend/GunSpecs.h"
#include "game/frontend/MenuChecks.h"
#include "game/frontend/SceneLoad.h"
#include "game/mission/Coins.h"
#include "game/mission/SaveKeys.h"
#include "game/monetisation/AdsManager.h"

namespace game {

using namespace engine;

namespace {

// Chapter n sits at index n - 1. Each string serves both as the saved episode value and as the
// name of the scene to load, so the two cannot differ.
constexpr std::array<const char*, MenuManager::kChapters> kChapterScenes = {"Episode1", "Episode2",
                                                                            "Episode3", "Episode4"};

// An empty reference is ignored, which lets a scene leave out any panel or mark without a test at
// each call.
void show(const Ref<GameObject>& object, bool on) {
    if (object) object->setActive(on);
}

// Gives null both past the end of the list and for an empty entry, so callers need a single test.
template <class T>
T* at(const std::vector<Ref<T>>& list, std::size_t i) {
    return i < list.size() ? list[i].get() : nullptr;
}

// The number of finished missions is also the zero-based index of the next one: with 3 finished,
// index 3 is the fourth mission.
int completed(int chapter) {
    return Prefs::GetInt(keys::completedLevelKey(chapter));
}

// Null when there is no ads manager; each caller tests for that and carries on without ads.
AdsManager* ads() {
    return AdsManager::Instance.get();
}

// Accepts a null parent so that lookups can be chained: a missing mission button gives a missing
// lock and glow without further tests.
GameObject* childAt(GameObject* parent, int index) {
    if (!parent || index < 0 || index >= static_cast<int>(parent->transform().childCount()))
        return nullptr;
    return &parent->transform().child(index)->gameObject();
}

// The "#.#" price pattern: digits without grouping, nothing at all for 0.
std::string priceText(int price) {
    // The price label is therefore blank for a free gun and also for a gun without a record, since
    // showGun passes 0 for that.
    return price == 0 ? std::string() : std::to_string(price);
}

}  // namespace

// Gathers pointers to one chapter's members, so writing through the result changes the menu's own
// lists. Anything other than 1 to 3 gives chapter 4, so callers must keep n within 1 to kChapters.
MenuManager::Chapter MenuManager::chapter(int n) {
    switch (n) {
        case 1:
            return {&Episode1_Level_Panel, &Parent_of_Button_1, &Episode_1_Buttons,
                    &Episode_1_Locks, &Episode_1_Selected_Glows};
        case 2:
            return {&Episode2_Level_Panel, &Parent_of_Button_2, &Episode_2_Buttons,
                    &Episode_2_Locks, &Episode_2_Selected_Glows};
        case 3:
            return {&Episode3_Level_Panel, &Parent_of_Button_3, &Episode_3_Buttons,
                    &Episode_3_Locks, &Episode_3_Selected_Glows};
        default:
            return {&Episode4_Level_Panel, &Parent_of_Button_4, &Episode_4_Buttons,
                    &Episode_4_Locks, &Episode_4_Selected_Glows};
    }
}

void MenuManager::clickSound() {
    if (ClickSound) instantiate(*ClickSound);
}

// Null for an index outside the list, an empty entry or a button without GunSpecs. Negative
// numbers are turned away before the cast to an unsigned index.
GunSpecs* MenuManager::gunRecord(int num) const {
    GameObject* button = num >= 0 ? at(GunsBtns, static_cast<std::size_t>(num)) : nullptr;
    return button ? button->getComponent<GunSpecs>() : nullptr;
}

// Adds up the finished missions of all chapters: 5, 3, 0 and 0 give rank 8.
int MenuManager::levelRank() {
    int rank = 0;
    for (int n = 1; n <= kChapters; ++n) rank += completed(n);
    return rank;
}

// ---- start-up

void MenuManager::Start() {
    Time::setTimeScale(1.0f);  // a mission may have left the game frozen
    // Must come before UnlockLevels, which reads the button and lock lists filled here.
    FillUp_Array();
    UnlockLevels();
    statistics();
    // Also sets GunClickedNum, which gives Update a gun to ease the bars toward before the store
    // is first opened.
    GunClicked(Prefs::GetInt(keys::kSelectedGun));
    Prefs::SetInt(keys::kAutoFire, 1);  // missions started from here begin with auto fire on
}

// The scene sets only the length of each button list; the entries are replaced by the parent's
// children in order. On each button child 0 is taken as the glow and child 2 as the lock, so
// reordering those children breaks the menu.
void MenuManager::FillUp_Array() {
    for (int n = 1; n <= kChapters; ++n) {
        const Chapter c = chapter(n);
        const int done = completed(n);
        for (std::size_t i = 0; i < c.buttons->size(); ++i) {
            // A list longer than the parent's children keeps empty entries: nothing to show.
            GameObject* button = childAt(c.parent->get(), static_cast<int>(i));
            (*c.buttons)[i] = button;
            GameObject* lock = childAt(button, 2);
            GameObject* glow = childAt(button, 0);
            // The lock and glow lists are never grown: when one is shorter than the button list,
            // the extra objects are not stored in it.
            if (i < c.locks->size()) (*c.locks)[i] = lock;
            if (i < c.glows->size()) (*c.glows)[i] = glow;
            // Only the next mission glows: with 3 finished that is index 3. Once the finished
            // count reaches the number of buttons, none does.
            if (glow) glow->setActive(static_cast<int>(i) == done);
        }
    }
}

// With 3 missions finished, indexes 0 to 3 are open and index 4 onward is locked. The comparison
// includes the count itself, so a chapter with nothing finished still offers its first mission.
void MenuManager::UnlockLevels() {
    for (int n = 1; n <= kChapters; ++n) {
        const Chapter c = chapter(n);
        const int done = completed(n);
        for (std::size_t i = 0; i < c.buttons->size(); ++i) {
            const bool open = static_cast<int>(i) <= done;
            if (GameObject* b = at(*c.buttons, i))
                if (Button* button = b->getComponent<Button>()) button->setInteractable(open);
            // Handled apart from the button, so the lock is still updated when the object has no
            // Button component.
            if (GameObject* lock = at(*c.locks, i)) lock->setActive(!open);
        }
    }
}

void MenuManager::writeScore(int coins) {
    for (const Ref<Text>& t : Score_Texts)
        if (t) t->setText(std::to_string(coins));
}

void MenuManager::statistics() {
    writeScore(Prefs::GetInt(keys::kCoins));
    const int rank = levelRank();
    for (const Ref<Text>& t : Level_Rank_Texts)
        if (t) t->setText("Lv. " + std::to_string(rank));
    // The cast keeps the division in floating point, so a partly filled bar is not cut down to
    // zero.
    for (const Ref<Image>& i : Level_Rank_Images)
        if (i) i->setFillAmount(static_cast<float>(rank) / kRankBarMissions);
}

void MenuManager::Update() {
    // The store's bars ease toward the gun last shown, whether or not the store is open.
    const GunSpecs* g = gunRecord(GunClickedNum);
    // Without a record the bars stay where they are.
    if (!g) return;
    // The share of the remaining distance covered this frame. At 0.02 s it is 0.04, so a bar at
    // 0.5 with target 1.0 moves to 0.52. The clamp matters for frames longer than half a second,
    // which would otherwise carry the bar past its target.
    const float t = std::clamp(2.0f * Time::deltaTime(), 0.0f, 1.0f);
    const std::pair<Image*, float> bars[] = {{DamageImg.get(), g->Damage},
                                             {RangeImg.get(), g->Range},
                                             {MobilityImg.get(), g->Mobility},
                                             {AccuracyImg.get(), g->Accuracy}};
    for (const auto& [image, target] : bars)
        if (image) image->setFillAmount(image->fillAmount() + (target - image->fillAmount()) * t);
}

// ---- panels

void MenuManager::Menu_Mission() {
    show(MenuPanel, false);
    show(ModePanel, true);
    clickSound();
    if (AdsManager* a = ads()) {
        a->ShowAdmobFirst();
        a->ShowBanner("BottomLeftSmall");
    }
}

void MenuManager::Back_from_Mode_Selection() {
    show(MenuPanel, true);
    show(ModePanel, false);
    clickSound();
    // Takes down the banner that Menu_Mission asked for. Campaign_Click leaves it alone, so going
    // on to the chapters does not hide it.
    if (AdsManager* a = ads()) a->HideBannerAd();
}

void MenuManager::Campaign_Click() {
    show(ModePanel, false);
    show(ChapterPanel, true);
    clickSound();
}

void MenuManager::Back_from_Chapter_Selection() {
    show(ModePanel, true);
    show(ChapterPanel, false);
    clickSound();
}

void MenuManager::Select_Chapter(int ChapNum) {
    show(LevelPanel, true);
    show(ChapterPanel, false);
    clickSound();
    // The panels have already been switched at this point; an unknown number leaves the chapter
    // panels and the saved episode as they were.
    if (ChapNum < 1 || ChapNum > kChapters) return;
    // Sets all the chapter panels in one go, so one left open from an earlier choice is closed.
    for (int n = 1; n <= kChapters; ++n) show(*chapter(n).panel, n == ChapNum);
    // loadChapterOf later reads this name back to find the scene.
    Prefs::SetString(keys::kSelectedEpisode, kChapterScenes[static_cast<std::size_t>(ChapNum - 1)]);
}

void MenuManager::Back_from_Level_Selection() {
    show(LevelPanel, false);
    show(ChapterPanel, true);
    clickSound();
    // Closes every chapter's panel, so there is no need to know which one was open.
    for (int n = 1; n <= kChapters; ++n) show(*chapter(n).panel, false);
}

// ---- starting a mission

void MenuManager::loadChapterOf(const char* step) {
    // The episode comes from the saved choice and not from the caller; step is used only in the
    // warning text.
    const std::string episode = Prefs::GetString(keys::kSelectedEpisode);
    for (const char* scene : kChapterScenes) {
        if (episode != scene) continue;
        // When no scene manager is registered, the build list cannot be asked and the load is
        // started anyway.
        const SceneManager* scenes = World::get().service<SceneManager>();
        if (scenes && scenes->buildList().indexOf(scene) < 0) {
            // A chapter this build has no scene for: say so and give the menu back rather than
            // leave the player under a loading panel that never ends.
            Log::warning(std::string("chapter menu: ") + step + ": the scene '" + scene +
                         "' is not in this build");
            show(LoadingPanel, false);
            return;
        }
        StartSceneLoad(*this, SceneTarget::named(scene), LoadingImage);
        return;
    }
    // Not one of the four names: nothing loads and the loading panel stays.
}

void MenuManager::Start_Level() {
    show(LoadingPanel, true);
    if (AdsManager* a = ads()) {
        a->ShowAdmobFirst();
        a->ShowBanner("TopCenterLarge");
    }
    // Finds the chapter by its saved name. With 3 missions of Episode2 finished, and that episode
    // selected, 3 is saved, meaning the fourth mission. An unknown name leaves the saved mission
    // unchanged.
    for (int n = 1; n <= kChapters; ++n) {
        if (Prefs::GetString(keys::kSelectedEpisode) !=
            kChapterScenes[static_cast<std::size_t>(n - 1)])
            continue;
        // The next mission to play; past the last one once the chapter is finished, where the
        // gameplay scene falls back as it does for any such index.
        Prefs::SetInt(keys::kSelectedLevel, completed(n));
        break;
    }
    // Comes after the mission index is saved, so the choice is in place before the load starts.
    loadChapterOf("Start_Level");
}

void MenuManager::Select_Level(int Num) {
    // Buttons count missions from 1 and the saved index counts from 0: Select_Level(4) saves 3,
    // the same value Start_Level saves after three finished missions. Whether the mission is open
    // is not tested here; UnlockLevels does that by disabling the button.
    Prefs::SetInt(keys::kSelectedLevel, Num - 1);
    show(LoadingPanel, true);
    if (AdsManager* a = ads()) {
        a->ShowAdmobFirst();
        a->ShowBanner("TopCenterLarge");
    }
    loadChapterOf("Select_Level");
}

// ---- links, settings, quitting

void MenuManager::OpenHyperLinks(const std::string& Link) {
    clickSound();
    // Exactly one branch is taken; offline, the notice appears only if the scene supplies one.
    if (Network::isReachable())
        Platform::openUrl(Link);
    else if (NoInternetScreen)
        instantiate(*NoInternetScreen);
}

void MenuManager::OpenSettings() {
    clickSound();
    show(MenuPanel, false);
    show(SettingsPanel, true);
}

void MenuManager::BackFromSettings() {
    clickSound();
    show(MenuPanel, true);
    show(SettingsPanel, false);
}

void MenuManager::SoundOff() {
    // The volume changes before the click is made, so the click already falls under the new
    // setting; SoundOn uses the same order to make its click audible.
    AudioListener::setVolume(0.0f);
    clickSound();
}

void MenuManager::SoundOn() {
    AudioListener::setVolume(1.0f);
    clickSound();
}

void MenuManager::OpenQuitPanel() {
    clickSound();
    show(QuitPanel, true);
}

void MenuManager::CloseQuitPanel() {
    clickSound();
    show(QuitPanel, false);
}

void MenuManager::YesQuit() {
    clickSound();
    Platform::requestQuit();
}

// ---- the store

void MenuManager::showGun(int num) {
    // Brings the whole store display in line with one gun. It makes no sound itself, so
    // OpenWeaponStore and GunClicked can each play their own single click.
    GunClickedNum = num;
    const GunSpecs* g = gunRecord(num);
    if (PriceText) PriceText->setText(priceText(g ? g->PriceForCoins : 0));
    // A gun without a record counts as not owned, so the lock and the buy button are shown for it.
    const bool owned = g && g->isUnlocked;
    show(LockImage, !owned);
    show(BuyButton, !owned);
    show(EquipButton, owned);
    // Guns and GunsBtns are matched by position: entry i of one is the model for the record on
    // entry i of the other. Selection marks are updated only for indexes that Guns has.
    for (std::size_t i = 0; i < Guns.size(); ++i) {
        const bool shown = static_cast<int>(i) == num;
        show(Guns[i], shown);
        if (const GunSpecs* s = gunRecord(static_cast<int>(i))) show(s->SelectedImage, shown);
    }
}

void MenuManager::GunClicked(int num) {
    GunClickedNum = num;
    clickSound();
    showGun(num);
}

void MenuManager::OpenWeaponStore() {
    show(WeaponPanel, true);
    show(MenuPanel, false);
    clickSound();
    show(GunsModelObject, true);
    // One gun throughout: the equipped one is shown, priced and acted on.
    showGun(Prefs::GetInt(keys::kSelectedGun));
}

void MenuManager::BackFromStore() {
    // Hides every model, so the last one viewed does not remain visible behind the main menu.
    for (const Ref<GameObject>& g : Guns) show(g, false);
    show(WeaponPanel, false);
    show(MenuPanel, true);
    show(GunsModelObject, false);
    clickSound();
}

void MenuManager::EquipThisGun() {
    clickSound();
    BackFromStore();
    // Closing the store leaves GunClickedNum alone, so it still names the gun last shown. Start
    // and OpenWeaponStore read the saved value back.
    Prefs::SetInt(keys::kSelectedGun, GunClickedNum);
}

void MenuManager::BuyThisGun() {
    clickSound();
    GunSpecs* g = gunRecord(GunClickedNum);
    const int price = g ? g->PriceForCoins : 0;
    // A balance equal to the price is enough: 500 coins buy a gun costing 500 and leave 0. When
    // coins fall short, this returns before anything is saved.
    if (Prefs::GetInt(keys::kCoins) < price) {
        if (NoCashScreen) instantiate(*NoCashScreen);
        return;
    }
    // Declared outside the block so that the new balance is still available once the batch has
    // ended.
    int balance = 0;
    {
        // The charge and the ownership key are saved together or not at all.
        Prefs::Batch purchase;
        // The price is widened before it is negated, so the negative of any int value can be
        // represented.
        balance = coins::add(-static_cast<std::int64_t>(price));
        // The key is built from the gun's index, while the record reads a key built from its own
        // GunBoughtStr. The two must name the same gun, which checkChapterMenuScene verifies.
        Prefs::SetInt(keys::gunBoughtKey(static_cast<unsigned>(GunClickedNum)), 1);
    }
    // Has to follow the write above, because it reads the key back to set isUnlocked.
    if (g) g->checkOwnership();
    writeScore(balance);
    // Redraws the store after isUnlocked has been refreshed, which swaps the buy button for the
    // equip button. Buying does not equip: the saved selected gun stays the same until
    // EquipThisGun runs.
    GunClicked(GunClickedNum);
}

// ---- registration

void registerChapterMenuTypes() {
    using M = MenuManager;
    // The check looks its type up by the name registered just below, so the two are set up
    // together.
    addSceneCheck(checkChapterMenuScene);
    // These strings are the names scenes refer to, and MenuChecks.cpp also searches for
    // "MenuManager", "GunsBtns" and "Select_Chapter" by text. Renaming one of them here alone
    // would make the check pass over it silently.
    TypeRegistry::instance().add<M>("MenuManager", [](TypeBuilder<M>& b) {
        b.field("MenuPanel", &M::MenuPanel)
            .field("ModePanel", &M::ModePanel)
            .field("ChapterPanel", &M::ChapterPanel)
            .field("LevelPanel", &M::LevelPanel)
            .field("WeaponPanel", &M::WeaponPanel)
            .field("SettingsPanel", &M::SettingsPanel)
            .field("QuitPanel", &M::QuitPanel)
            .field("LoadingPanel", &M::LoadingPanel)
            .field("LoadingImage", &M::LoadingImage)
            .field("ClickSound", &M::ClickSound)
            .field("Episode1_Level_Panel", &M::Episode1_Level_Panel)
            .field("Parent_of_Button_1", &M::Parent_of_Button_1)
            .field("Episode_1_Buttons", &M::Episode_1_Buttons)
            .field("Episode_1_Locks", &M::Episode_1_Locks)
            .field("Episode_1_Selected_Glows", &M::Episode_1_Selected_Glows)
            .field("Episode2_Level_Panel", &M::Episode2_Level_Panel)
            .field("Parent_of_Button_2", &M::Parent_of_Button_2)
            .field("Episode_2_Buttons", &M::Episode_2_Buttons)
            .field("Episode_2_Locks", &M::Episode_2_Locks)
            .field("Episode_2_Selected_Glows", &M::Episode_2_Selected_Glows)
            .field("Episode3_Level_Panel", &M::Episode3_Level_Panel)
            .field("Parent_of_Button_3", &M::Parent_of_Button_3)
            .field("Episode_3_Buttons", &M::Episode_3_Buttons)
            .field("Episode_3_Locks", &M::Episode_3_Locks)
            .field("Episode_3_Selected_Glows", &M::Episode_3_Selected_Glows)
            .field("Episode4_Level_Panel", &M::Episode4_Level_Panel)
            .field("Parent_of_Button_4", &M::Parent_of_Button_4)
            .field("Episode_4_Buttons", &M::Episode_4_Buttons)
            .field("Episode_4_Locks", &M::Episode_4_Locks)
            .field("Episode_4_Selected_Glows", &M::Episode_4_Selected_Glows)
            .field("Score_Texts", &M::Score_Texts)
            .field("Level_Rank_Texts", &M::Level_Rank_Texts)
            .field("Level_Rank_Images", &M::Level_Rank_Images)
            .field("NoInternetScreen", &M::NoInternetScreen)
            .field("NoCashScreen", &M::NoCashScreen)
            .field("GunsModelObject", &M::GunsModelObject)
            .field("Guns", &M::Guns)
            .field("GunsBtns", &M::GunsBtns)
            .field("DamageImg", &M::DamageImg)
            .field("RangeImg", &M::RangeImg)
            .field("MobilityImg", &M::MobilityImg)
            .field("AccuracyImg", &M::AccuracyImg)
            .field("PriceText", &M::PriceText)
            .field("BuyButton", &M::BuyButton)
            .field("EquipButton", &M::EquipButton)
            .field("LockImage", &M::LockImage)
            .field("GunClickedNum", &M::GunClickedNum)
            .op("Menu_Mission", &M::Menu_Mission)
            .op("Back_from_Mode_Selection", &M::Back_from_Mode_Selection)
            .op("Campaign_Click", &M::Campaign_Click)
            .op("Back_from_Chapter_Selection", &M::Back_from_Chapter_Selection)
            .op("Select_Chapter", &M::Select_Chapter)
            .op("Back_from_Level_Selection", &M::Back_from_Level_Selection)
            .op("Start_Level", &M::Start_Level)
            .op("Select_Level", &M::Select_Level)
            .op("OpenHyperLinks", &M::OpenHyperLinks)
            .op("OpenWeaponStore", &M::OpenWeaponStore)
            .op("GunClicked", &M::GunClicked)
            .op("BuyThisGun", &M::BuyThisGun)
            .op("EquipThisGun", &M::EquipThisGun)
            .op("BackFromStore", &M::BackFromStore)
            .op("OpenSettings", &M::OpenSettings)
            .op("BackFromSettings", &M::BackFromSettings)
            .op("SoundOff", &M::SoundOff)
            .op("SoundOn", &M::SoundOn)
            .op("OpenQuitPanel", &M::OpenQuitPanel)
            .op("CloseQuitPanel", &M::CloseQuitPanel)
            .op("YesQuit", &M::YesQuit);
    });
}

}  // namespace game
