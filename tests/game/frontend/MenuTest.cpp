// The campaign menu on the real "Menu" scene: first-run writes, unlocking, starting a mission,
// the weapon store, talents, panels, links and quitting.
#include "MenuTestSupport.h"

#include <algorithm>
#include <set>

#include "engine/audio/AudioListener.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Math.h"
#include "engine/platform/Network.h"
#include "engine/ui/Slider.h"
#include "game/frontend/GunSpecs.h"
#include "game/frontend/MouseDragRotate.h"
#include "game/mission/SaveKeys.h"

namespace menutest {
namespace {

using game::MenuScr;

// Runs the menu twice over the same stored preferences: once with nothing written, then after
// startGame() with values a player might have left behind.
TEST_F(MenuTest, FirstRunWritesItsDefaultsOnceAndALaterStartWritesNone) {
    openMenu();
    EXPECT_EQ(Prefs::GetInt("FirstTimeInstall"), 1);
    EXPECT_EQ(Prefs::GetInt("GunEquipped"), 1);
    EXPECT_EQ(Prefs::GetInt("AutoFire"), 1);
    EXPECT_EQ(Prefs::GetInt("Grenades"), 10);
    EXPECT_EQ(Prefs::GetInt("FirstInstall"), 1);
    EXPECT_EQ(Prefs::GetString("LastRewardOpen"), "5000");

    // What the player changed since stays as it is on the next launch.
    Prefs::SetInt("GunEquipped", 5);
    // Each value written here differs from its default (5 against 1, 0 against 1, 3 against 10,
    // "1234" against "5000"), so a second run of the first-time writes would show up in the checks
    // below.
    Prefs::SetInt("AutoFire", 0);
    Prefs::SetInt("Grenades", 3);
    Prefs::SetString("LastRewardOpen", "1234");
    startGame();
    openMenu();
    EXPECT_EQ(Prefs::GetInt("GunEquipped"), 5);
    EXPECT_EQ(Prefs::GetInt("AutoFire"), 0);
    EXPECT_EQ(Prefs::GetInt("Grenades"), 3);
    EXPECT_EQ(Prefs::GetString("LastRewardOpen"), "1234");
}

// Everything is put in place before openMenu(), because the start-up pass reads the preferences
// and resets the time scale as the scene comes up.
TEST_F(MenuTest, StartUpSetsTheTimeScaleShowsTheCoinsAndTheStoresGunLocks) {
    Prefs::SetInt("Coins", 25000);
    Prefs::SetInt("GunBought3", 1);  // gun index 2
    Prefs::SetInt("GunBought1", 1);  // no gun of the store: index 0 has no key
    Time::setTimeScale(0.0f);        // as a failed mission leaves it
    openMenu();
    EXPECT_EQ(game->world().time().timeScale, 1.0f);
    for (const Ref<Text>& t : menu().ScoreTexts) EXPECT_EQ(text(t), "25000");
    // Only index 2 loses its lock: gun keys count from 1, so GunBought3 belongs to index 2. The
    // loop starts at 1 because gun 0 has no purchase key to test.
    for (int i = 1; i < MenuScr::kGunCount; ++i)
        EXPECT_EQ(on(menu().GunLockImages[i]), i != 2) << i;
}

// Percentages round to the nearest whole number: 1 of 15 is 6.67 and shows 7, while 2 of 15 is
// 13.33 and shows 13. Truncation would give 6 for the first.
TEST(MenuPercent, CirclesCountFifteenMissionsAndTenForTheLastEpisode) {
    const int fifteen[] = {0, 7, 13, 20, 27, 33, 40, 47, 53, 60, 67, 73, 80, 87, 93, 100};
    for (int done = 0; done <= 15; ++done)
        EXPECT_EQ(MenuScr::completionPercent(done, 15), fifteen[done]);
    for (int done = 0; done <= 10; ++done)
        EXPECT_EQ(MenuScr::completionPercent(done, 10), done * 10);
    // Results are held within 0 to 100. Unclamped, 16 of 15 would give 107 and -3 of 15 would give
    // -20.
    EXPECT_EQ(MenuScr::completionPercent(16, 15), 100);
    EXPECT_EQ(MenuScr::completionPercent(40, 10), 100);
    EXPECT_EQ(MenuScr::completionPercent(-3, 15), 0);
}

// An episode opens once the one before it has 5 missions done: 4 is not enough, 5 is. In the
// fourth case episode 3 stays shut because episode 2 has only 3, yet episode 4 opens because
// episode 3 has 5.
TEST_F(MenuTest, MissionsOpenUpToTheCompletedCountAndTheNextOneGlows) {
    struct Case {
        int done[4];
        bool episodeOpen[3];  // episodes 2..4
    } cases[] = {
        {{0, 0, 0, 0}, {false, false, false}},
        {{4, 0, 0, 0}, {false, false, false}},
        {{5, 0, 0, 0}, {true, false, false}},
        {{15, 3, 5, 10}, {true, false, true}},   // episode 4 opens from episode 3 alone
        {{40, 15, 0, 12}, {true, true, false}},  // more than the buttons
    };
    for (const Case& c : cases) {
        startGame();
        // All four counts are written for every case, so nothing stored by the previous case
        // carries over. This has to come before openMenu(), which applies them.
        for (int n = 1; n <= 4; ++n) Prefs::SetInt(game::keys::completedLevelKey(n), c.done[n - 1]);
        openMenu();
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE("episode " + std::to_string(n) + " done " + std::to_string(c.done[n - 1]));
            const MenuScr::EpisodeWidgets e = menu().episode(n);
            const int buttons = static_cast<int>(e.buttons->size());
            ASSERT_EQ(buttons, MenuScr::kCircleMissions[n - 1]);
            for (int j = 0; j < buttons; ++j) {
                // The completed count doubles as the index of the next mission. With 4 done,
                // buttons 0 to 4 are open, 5 and up are locked, and only button 4 glows. With all
                // 15 done the index is past the last button, so none glows.
                const bool open = j <= c.done[n - 1];
                EXPECT_EQ(interactable((*e.buttons)[j]), open) << j;
                EXPECT_EQ(on((*e.locks)[j]), !open) << j;
                EXPECT_EQ(on((*e.glows)[j]), j == c.done[n - 1]) << j;
            }
            EXPECT_EQ(text(*e.percentText),
                      std::to_string(MenuScr::completionPercent(c.done[n - 1], buttons)));
            // The circle takes the unrounded fraction, capped at full: 3 of 15 fills 0.2, and 40
            // of 15 fills 1 instead of 2.67.
            EXPECT_FLOAT_EQ(fill(*e.circle), std::min(1.0f, c.done[n - 1] / float(buttons)));
            if (n > 1) {
                // The array starts at episode 2, so episode n sits in slot n - 2. Episode 1 has no
                // entry and is skipped by the condition above.
                EXPECT_EQ(interactable(*e.episodeButton), c.episodeOpen[n - 2]);
                EXPECT_EQ(on(*e.episodeLock), !c.episodeOpen[n - 2]);
            }
        }
    }
}

// Walks the whole path by clicks: main menu, episode list, mission list, then the scene load. Two
// completed missions make index 2 the furthest open button.
TEST_F(MenuTest, TheCampaignLeadsToAMissionThatLoadsItsEpisodeWithATip) {
    Prefs::SetInt("Completed_Level_Of_Episode1", 2);
    openMenu();
    MenuScr& m = menu();
    ASSERT_TRUE(click("Canvas/MenuPanel/CampaignButton"));
    EXPECT_FALSE(shown(m.MenuPanel));
    EXPECT_TRUE(shown(m.EpisodeSelectionPanel));
    EXPECT_EQ(newClickSounds(), 1);
    EXPECT_FALSE(click("Canvas/EpisodeSelectionPanel/Episode2Button"));  // locked as supplied
    ASSERT_TRUE(click("Canvas/EpisodeSelectionPanel/Episode1Button"));
    EXPECT_TRUE(shown(m.LevelSelectionPanels[0]));
    EXPECT_TRUE(shown(m.EpisodeSelectionPanel));  // beneath
    EXPECT_EQ(m.episodeNum(), 0);
    EXPECT_FALSE(click(m.LevelButtonsOfEpisode1[3].get()));  // not yet open
    // Each call to newClickSounds() counts from the previous call, so this covers three clicks.
    // Only the Episode 1 button sounded; the two refused clicks on locked buttons stayed silent.
    EXPECT_EQ(newClickSounds(), 1);

    ASSERT_TRUE(click(m.LevelButtonsOfEpisode1[2].get()));
    EXPECT_EQ(newClickSounds(), 0);  // starting a mission makes no sound
    EXPECT_EQ(Prefs::GetInt("Selected_Level"), 2);
    EXPECT_EQ(Prefs::GetString("Selected_Episode"), "Episode1");
    EXPECT_TRUE(shown(m.LoadingPanel));
    EXPECT_FALSE(shown(m.LoadingAdICon));  // online
    const std::string tip = text(m.LoadingTipsText);
    // The tip must be one of the first four entries, so the search ends at begin() + 4 and finding
    // nothing returns that same position.
    EXPECT_NE(std::find(m.LoadingTips.begin(), m.LoadingTips.begin() + 4, tip),
              m.LoadingTips.begin() + 4)
        << tip;
    // The scene changes over later frames, not inside the click. The limit of ten frames makes a
    // load that never comes fail the check below instead of hanging the test.
    for (int i = 0; i < 10 && game->world().sceneName() != "GamePlayEpisode1"; ++i) frame();
    EXPECT_EQ(game->world().sceneName(), "GamePlayEpisode1");
}

// The level written is the completed count, held at the last index: 7 done gives 7, while 15 or 40
// done gives 14. In the third case episode 2 is open with 3 missions done, but without a gameplay
// scene it is passed over in favour of Episode1.
TEST_F(MenuTest, ContinuePlaysTheNextMissionOfTheFurthestEpisodeThisBuildCanPlay) {
    struct Case {
        int done1, done2;
        int level;  // Selected_Level written; the episode is always Episode1 here (the only one
                    // with a gameplay scene in the fixture's build list)
    } cases[] = {{0, 0, 0}, {7, 0, 7}, {14, 3, 14}, {15, 0, 14}, {40, 0, 14}};
    for (const Case& c : cases) {
        startGame();
        Prefs::SetInt("Completed_Level_Of_Episode1", c.done1);
        Prefs::SetInt("Completed_Level_Of_Episode2", c.done2);
        openMenu();
        ASSERT_TRUE(click("Canvas/MenuPanel/PlayButton"));
        EXPECT_EQ(Prefs::GetString("Selected_Episode"), "Episode1") << c.done1;
        EXPECT_EQ(Prefs::GetInt("Selected_Level"), c.level) << c.done1;
        EXPECT_TRUE(shown(menu().LoadingPanel));
    }
}

TEST_F(MenuTest, BackButtonsLeadBackAndReopeningAPanelRunsTheSamePass) {
    openMenu();
    MenuScr& m = menu();
    m.CampaignButton();
    m.SelectEpisode(0);
    // Changing the preference while the panel is closed proves that SelectEpisode() reads the
    // count again: nothing else between here and the checks refreshes the buttons.
    Prefs::SetInt("Completed_Level_Of_Episode1", 6);  // won elsewhere meanwhile
    m.BackFromLevelSelectionOfEpisode();
    EXPECT_FALSE(shown(m.LevelSelectionPanels[0]));
    m.SelectEpisode(0);
    EXPECT_TRUE(interactable(m.LevelButtonsOfEpisode1[6]));
    EXPECT_TRUE(on(m.GlowsOfEpisode1[6]));
    // Highlight 0 was lit by the first pass, when no mission was done, and is still lit beside
    // highlight 6. A single lit highlight is therefore only assured on a freshly loaded menu.
    EXPECT_TRUE(on(m.GlowsOfEpisode1[0]));  // the pass never hides a highlight
    // Reopening the episode 1 panel also refreshes the episode buttons: 6 missions done is past
    // the 5 that episode 2 needs.
    EXPECT_TRUE(interactable(m.Episode2Button));
    m.BackFromLevelSelectionOfEpisode();
    m.BackFromEpisodeSelection();
    EXPECT_TRUE(shown(m.MenuPanel));
    EXPECT_FALSE(shown(m.EpisodeSelectionPanel));
}

TEST_F(MenuTest, TheTipIsDrawnFromTheTipsTheSceneHasAndTheLoadAlwaysStarts) {
    openMenu();
    MenuScr& m = menu();
    const std::vector<std::string> all = m.LoadingTips;
    // A fifth tip is needed here, or the check that only the first four show would prove nothing.
    ASSERT_GE(all.size(), 5u);

    // Many tips: only the first four ever show.
    std::set<std::string> seen;
    // With an even draw among four tips, 200 tries leave practically no chance that one is never
    // seen. The unknown episode name keeps the menu scene loaded throughout.
    for (int i = 0; i < 200; ++i) {
        m.SelectEpisodeName("NoSuchEpisode");  // shows a tip, loads nothing
        seen.insert(text(m.LoadingTipsText));
    }
    EXPECT_EQ(seen, std::set<std::string>(all.begin(), all.begin() + 4));

    // Fewer than four: only those; none at all: the text as it was.
    m.LoadingTips = {all[0], all[1]};
    seen.clear();
    for (int i = 0; i < 100; ++i) {
        m.SelectEpisodeName("NoSuchEpisode");
        seen.insert(text(m.LoadingTipsText));
    }
    EXPECT_EQ(seen, std::set<std::string>({all[0], all[1]}));
    m.LoadingTips.clear();
    // A marker text, so the check below can tell an untouched label from one that was cleared.
    m.LoadingTipsText->setText("Loading");
    // Reachability is global state. It is off only while the loading panel opens, which is what
    // makes the offline icon show, and is restored at once so that later tests do not inherit it.
    Network::setReachable(false);
    m.SelectLevel(0);
    m.SelectEpisodeName("Episode1");
    Network::setReachable(true);
    EXPECT_EQ(text(m.LoadingTipsText), "Loading");
    EXPECT_TRUE(shown(m.LoadingAdICon));
    for (int i = 0; i < 10 && game->world().sceneName() != "GamePlayEpisode1"; ++i) frame();
    EXPECT_EQ(game->world().sceneName(), "GamePlayEpisode1");
}

// Episode names are compared with case, so "episode1" is not "Episode1". The name is still stored
// as given and the panel stays up, in contrast to a valid episode that has no scene, where the
// panel is not left showing.
TEST_F(MenuTest, AnUnknownEpisodeNameStillShowsTheLoadingPanelButLoadsNothing) {
    openMenu();
    menu().SelectEpisodeName("episode1");
    EXPECT_EQ(Prefs::GetString("Selected_Episode"), "episode1");
    EXPECT_TRUE(shown(menu().LoadingPanel));
    frames(5);
    EXPECT_EQ(game->world().sceneName(), "Menu");
}

TEST_F(MenuTest, AnEpisodeWithoutAGameplaySceneInTheBuildLeavesThePlayerInTheMenu) {
    Prefs::SetInt("Completed_Level_Of_Episode1", 5);
    openMenu();
    MenuScr& m = menu();
    m.CampaignButton();
    ASSERT_TRUE(click(m.Episode2Button.get()));  // open by the rules
    ASSERT_TRUE(click(m.LevelButtonsOfEpisode2[0].get()));
    // The selection is written even though the load is refused, so Selected_Episode alone does not
    // mean that the episode can be played.
    EXPECT_EQ(Prefs::GetString("Selected_Episode"), "Episode2");
    EXPECT_FALSE(shown(m.LoadingPanel));
    EXPECT_TRUE(log.contains("Episode2 cannot be played yet: no scene 'GamePlayEpisode2'"));
    frames(5);
    EXPECT_EQ(game->world().sceneName(), "Menu");
    EXPECT_TRUE(click(m.LevelButtonsOfEpisode2[0].get()));  // and the menu still answers
}

// ---- the weapon store

TEST(MenuPrice, GroupsDigitsInThreesAndShowsNothingForZero) {
    // The cases sit on the edges of the grouping: 999 is the last value without a comma and 1000
    // the first with one. The minus sign is not counted as a digit, and the largest int needs
    // three commas.
    const std::pair<int, const char*> cases[] = {{0, ""},           {7, "7"},
                                                 {999, "999"},      {1000, "1,000"},
                                                 {25000, "25,000"}, {1234567, "1,234,567"},
                                                 {-1500, "-1,500"}, {2147483647, "2,147,483,647"}};
    for (const auto& [price, shown] : cases)
        EXPECT_EQ(MenuScr::groupedPrice(price), shown) << price;
}

// Opens the store on gun 0, which is free and already equipped, so neither button shows. It then
// moves to a priced gun that is not owned, where only the buy button does.
TEST_F(MenuTest, TheStoreShowsAGunsNameTypeBarsAndPrice) {
    openMenu();
    MenuScr& m = menu();
    ASSERT_TRUE(click("Canvas/MenuPanel/StoreButton"));
    EXPECT_TRUE(shown(m.ShopPanel));
    EXPECT_FALSE(shown(m.MenuPanel));
    EXPECT_TRUE(shown(m.GunObject));
    EXPECT_EQ(text(m.GunPriceTextForCoins), "");  // gun 0 costs nothing
    EXPECT_FALSE(shown(m.ButtonOfCoinBuy));
    EXPECT_FALSE(shown(m.ButtonEquip));  // equipped already (GunEquipped 1)

    const int heavy = 9;  // the Minigun: the last category with an icon
    // Guards the fixed index: if the scene's gun order changes, the test stops here instead of
    // failing in the icon checks.
    ASSERT_EQ(m.GunType[heavy], "MiniGun");
    m.OpenGun(heavy);
    for (int i = 0; i < MenuScr::kGunCount; ++i) EXPECT_EQ(shown(m.Guns[i]), i == heavy) << i;
    EXPECT_EQ(text(m.GunNameText), m.GunName[heavy]);
    EXPECT_EQ(text(m.WeaponTypeText), "MiniGun");
    EXPECT_TRUE(on(m.MiniGunTypeImage));
    EXPECT_FALSE(on(m.AssaultTypeImage) || on(m.SniperTypeImage) || on(m.PistolTypeImage));
    EXPECT_FLOAT_EQ(fill(m.DamageImage), m.DamageValues[heavy]);
    EXPECT_FLOAT_EQ(fill(m.FireRateImage), m.FireRateValues[heavy]);
    EXPECT_FLOAT_EQ(fill(m.ClipSizeImage), m.ClipSizeValues[heavy]);
    EXPECT_FLOAT_EQ(fill(m.ReloadTimeImage), m.ReloadTimeValues[heavy]);
    EXPECT_EQ(text(m.GunPriceTextForCoins), MenuScr::groupedPrice(m.GunPricesForCoins[heavy]));
    EXPECT_TRUE(shown(m.ButtonOfCoinBuy));
    EXPECT_FALSE(shown(m.ButtonEquip));

    // A category without an icon leaves the icons as they were.
    m.GunType[1] = "Shotgun";
    m.OpenGun(1);
    EXPECT_EQ(text(m.WeaponTypeText), "Shotgun");
    EXPECT_TRUE(on(m.MiniGunTypeImage));
    EXPECT_FALSE(on(m.AssaultTypeImage));
}

TEST_F(MenuTest, APurchaseNeedsThePriceAndAnOwnedGunCannotBeBoughtAgain) {
    openMenu();
    MenuScr& m = menu();
    const int gun = 4;
    // The price is read from the scene's table, so a change of prices does not break the test. It
    // must be above zero, or the case of one coin too few would mean nothing.
    const int price = m.GunPricesForCoins[gun];
    ASSERT_GT(price, 0);
    m.OpenShop();
    m.OpenGun(gun);

    Prefs::SetInt("Coins", price - 1);
    // The click itself succeeds because the button is active; the refusal shows only in the
    // unchanged coins, key and button.
    EXPECT_TRUE(click(m.ButtonOfCoinBuy.get()));
    EXPECT_EQ(Prefs::GetInt("Coins"), price - 1);
    EXPECT_EQ(Prefs::GetInt("GunBought5"), 0);
    EXPECT_TRUE(shown(m.ButtonOfCoinBuy));

    // The exact price is enough and leaves 0. Talents differ: there the balance must be above the
    // cost.
    Prefs::SetInt("Coins", price);
    // Discards the sounds counted so far, so the zero below speaks for the purchase alone.
    newClickSounds();
    EXPECT_TRUE(click(m.ButtonOfCoinBuy.get()));
    EXPECT_EQ(newClickSounds(), 0);  // a purchase makes no sound
    EXPECT_EQ(Prefs::GetInt("Coins"), 0);
    EXPECT_EQ(Prefs::GetInt("GunBought5"), 1);  // by gun number, index + 1
    EXPECT_FALSE(shown(m.ButtonOfCoinBuy));
    EXPECT_TRUE(shown(m.ButtonEquip));
    EXPECT_FALSE(on(m.GunLockImages[gun]));
    for (const Ref<Text>& t : m.ScoreTexts) EXPECT_EQ(text(t), "0");

    // Owned: the buy button is gone, so a press buys nothing again.
    Prefs::SetInt("Coins", 2 * price);
    EXPECT_FALSE(click(m.ButtonOfCoinBuy.get()));
    EXPECT_EQ(Prefs::GetInt("Coins"), 2 * price);

    // An unowned gun right after an owned, unequipped one: buy, no equip.
    m.OpenGun(gun + 1);
    EXPECT_TRUE(shown(m.ButtonOfCoinBuy));
    EXPECT_FALSE(shown(m.ButtonEquip));
}

// Two numberings meet here: GunEquipped holds the gun number and Selected_Gun the index. Equipping
// index 4 therefore stores 5 in the first, and leaving the store writes 4 to the second.
TEST_F(MenuTest, EquippingMovesTheMarkAndLeavingTheStoreSelectsTheGunAndLogsIt) {
    Prefs::SetInt("GunBought5", 1);
    openMenu();
    MenuScr& m = menu();
    m.OpenShop();
    m.OpenGun(4);
    ASSERT_TRUE(click(m.ButtonEquip.get()));
    EXPECT_EQ(Prefs::GetInt("GunEquipped"), 5);
    for (int i = 0; i < MenuScr::kGunCount; ++i) EXPECT_EQ(on(m.EquippedImages[i]), i == 4) << i;
    EXPECT_FALSE(shown(m.ButtonEquip));
    EXPECT_EQ(Prefs::GetInt("Selected_Gun"), 0);  // not before the store is left

    // Gun 0 offers its equip button now that it is not the equipped gun.
    m.OpenGun(0);
    EXPECT_FALSE(shown(m.ButtonOfCoinBuy));
    EXPECT_TRUE(shown(m.ButtonEquip));
    m.OpenGun(4);

    ASSERT_TRUE(click("Canvas/ShopPanel/BackButton"));
    EXPECT_EQ(Prefs::GetInt("Selected_Gun"), 4);
    EXPECT_TRUE(log.contains("Selected Gun is4"));
    EXPECT_TRUE(shown(m.MenuPanel));
    EXPECT_FALSE(shown(m.ShopPanel));
    EXPECT_FALSE(shown(m.GunObject));

    // The store opens on the gun last viewed; after a scene change on Selected_Gun.
    m.OpenGun(7);
    m.BackFromShop();
    m.OpenShop();
    EXPECT_EQ(m.gunNum(), 7);
    EXPECT_TRUE(shown(m.Guns[7]));
    openMenu();
    menu().OpenShop();
    EXPECT_EQ(menu().gunNum(), 4);
}

TEST_F(MenuTest, AGunRecordIsMarkedOwnedAtCreationByItsOwnKeyAndNeverUnmarked) {
    openMenu();
    Prefs::SetInt("GunBought7", 1);
    struct Case {
        const char* suffix;
        bool supplied;
        bool owned;
    } cases[] = {{"7", false, true}, {"8", false, false}, {"8", true, true}, {"07", false, false}};
    for (const Case& c : cases) {
        GameObject& button = game->world().createObject("GunButton");
        // The object is inactive while the component is added and its fields are set, so the
        // record reads its key only on activation. Added to an active object, it would start
        // before the suffix was there.
        button.setActive(false);
        auto& record = button.addComponent<game::GunSpecs>();
        record.GunBoughtStr = c.suffix;
        record.isUnlocked = c.supplied;
        button.setActive(true);  // its creation, as a scene's load makes it
        EXPECT_EQ(record.isUnlocked, c.owned) << c.suffix << " " << c.supplied;
    }
}

// ---- talents

TEST_F(MenuTest, ATalentNeedsMoreThanAThousandCoinsAndCostsExactlyAThousand) {
    openMenu();
    MenuScr& m = menu();
    ASSERT_TRUE(click("Canvas/MenuPanel/TalentsButton"));
    EXPECT_TRUE(shown(m.TalentPanel));
    EXPECT_FALSE(shown(m.MenuPanel));

    Prefs::SetInt("Coins", 1000);
    m.TalentWork();
    EXPECT_EQ(Prefs::GetInt("Coins"), 1000);
    EXPECT_EQ(Prefs::GetInt("Talent"), 0);
    EXPECT_FALSE(shown(m.TalentRewardPanel));

    Prefs::SetInt("Coins", 1001);
    m.TalentWork();
    EXPECT_EQ(Prefs::GetInt("Coins"), 1);
    EXPECT_EQ(Prefs::GetInt("Talent"), 1);
    EXPECT_TRUE(shown(m.TalentRewardPanel));
    EXPECT_EQ(text(m.TalentRewardText), "You upgraded your health");
    for (const Ref<Text>& t : m.ScoreTexts) EXPECT_EQ(text(t), "1");

    // The announcement's own control closes it.
    ASSERT_TRUE(click("Canvas/TalentPanel/TalentRewardPanel/OkButton"));
    EXPECT_FALSE(shown(m.TalentRewardPanel));
    ASSERT_TRUE(click("Canvas/TalentPanel/BackButton"));
    EXPECT_TRUE(shown(m.MenuPanel));
}

// Talent is the index of the next upgrade and wraps from 5 to 0. The balance runs 10000, 9000,
// 9000, 8000, 7000, 6000, 5000: step 1 pays back its own cost, so six upgrades cost five thousand.
TEST_F(MenuTest, SixTalentsInARowGoRoundTheCycleForFiveThousandCoins) {
    openMenu();
    MenuScr& m = menu();
    Prefs::SetInt("Coins", 10000);
    for (int step = 0; step < 6; ++step) {
        const int before = Prefs::GetInt("Coins");
        m.TalentWork();
        EXPECT_EQ(text(m.TalentRewardText), MenuScr::kTalentTexts[step]);
        EXPECT_EQ(Prefs::GetInt("Coins"), before - (step == 1 ? 0 : 1000)) << step;
        EXPECT_EQ(Prefs::GetInt("Talent"), (step + 1) % 6);
    }
    EXPECT_EQ(Prefs::GetInt("Coins"), 5000);
    // The seventh upgrade shows the first text again, which proves that the wrapped index is
    // really used.
    m.TalentWork();
    EXPECT_EQ(text(m.TalentRewardText), "You upgraded your health");

    // At the coin talent the balance ends where it started, but it still needs 1001.
    Prefs::SetInt("Talent", 1);
    Prefs::SetInt("Coins", 1000);
    m.TalentWork();
    EXPECT_EQ(Prefs::GetInt("Talent"), 1);
    Prefs::SetInt("Coins", 1001);
    m.TalentWork();
    EXPECT_EQ(Prefs::GetInt("Coins"), 1001);
    EXPECT_EQ(Prefs::GetInt("Talent"), 2);
}

// ---- panels, links and exit

TEST_F(MenuTest, PanelsOpenOverTheMainMenuAndCloseLeavingItAsItWas) {
    openMenu();
    MenuScr& m = menu();
    // The table keeps pointers to the menu's references, so one list serves both the opening and
    // the closing checks. The panels are opened in this order and closed in reverse, the last one
    // first.
    const std::pair<const char*, Ref<GameObject>*> panels[] = {
        {"DailyRewardButton", &m.DailyRewardPanel},
        {"SettingsButton", &m.SettingsPanel},
        {"ExitButton", &m.ExitPanel}};
    for (const auto& [button, panel] : panels) {
        newClickSounds();
        ASSERT_TRUE(click(std::string("Canvas/MenuPanel/") + button));
        EXPECT_TRUE(shown(*panel)) << button;
        EXPECT_TRUE(shown(m.MenuPanel)) << button;
        EXPECT_EQ(newClickSounds(), 1);
    }
    ASSERT_TRUE(click("Canvas/ExitPanel/Box/NoButton"));
    ASSERT_TRUE(click("Canvas/SettingsPanel/CloseButton"));
    ASSERT_TRUE(click("Canvas/DailyRewardPanel/CloseButton"));
    for (const auto& [button, panel] : panels) EXPECT_FALSE(shown(*panel)) << button;
    EXPECT_TRUE(shown(m.MenuPanel));
    EXPECT_FALSE(Platform::quitRequested());
}

TEST_F(MenuTest, LinksOpenByTheirExactNameAndAnyOtherNameOpensNothing) {
    openMenu();
    MenuScr& m = menu();
    ASSERT_TRUE(click("Canvas/MenuPanel/PrivacyButton"));
    EXPECT_EQ(Platform::lastOpenedUrl(), m.PrivacyPolicyLink);
    ASSERT_TRUE(click("Canvas/MenuPanel/RateButton"));
    EXPECT_EQ(Platform::lastOpenedUrl(), m.RateUsLink);
    ASSERT_TRUE(click("Canvas/MenuPanel/MoreGamesButton"));
    EXPECT_EQ(Platform::lastOpenedUrl(), m.MoreGamesLink);
    // Later checks compare against this count, because the last opened address alone could not
    // show that a rejected name had opened the same link again.
    const int opened = Platform::openedUrlCount();
    newClickSounds();
    // Names must match in case and to the last character: a trailing space or an empty name opens
    // nothing. "Sniper" fails too, although the sniper game's button below does open a link.
    for (const char* name : {"privacy", "PRIVACY", "Privacy ", "", "Sniper"}) m.OpenHyperLink(name);
    EXPECT_EQ(Platform::openedUrlCount(), opened);
    EXPECT_EQ(newClickSounds(), 5);  // the click sound still plays
    Network::setReachable(false);
    m.OpenHyperLink("Rate");  // whether or not the device is online
    Network::setReachable(true);
    EXPECT_EQ(Platform::openedUrlCount(), opened + 1);
    ASSERT_TRUE(click("Canvas/MenuPanel/SniperGameButton"));
    EXPECT_EQ(Platform::openedUrlCount(), opened + 2);
}

TEST_F(MenuTest, QuitAsksTheGameToEndAndTheStoreKeepsWhatWasWritten) {
    openMenu();
    Prefs::SetInt("Coins", 777);
    ASSERT_TRUE(click("Canvas/MenuPanel/ExitButton"));
    ASSERT_TRUE(click("Canvas/ExitPanel/Box/YesButton"));
    EXPECT_TRUE(Platform::quitRequested());
    // The request is global and would outlive this test, so it is cleared before the next launch.
    Platform::clearQuitRequest();
    startGame();  // the next launch reads it back from disk
    EXPECT_EQ(Prefs::GetInt("Coins"), 777);
}

TEST_F(MenuTest, SettingsSwitchSoundAndAutoFireForTheNextMission) {
    openMenu();
    GameObject& settings = object("Canvas/SettingsPanel");
    settings.setActive(true);
    // Looks up the row's label on every call, so each check sees the text after the latest click.
    const auto state = [&](const char* row) {
        return object(std::string("Canvas/SettingsPanel/") + row + "/Button/State")
            .getComponent<Text>()
            ->text();
    };
    EXPECT_EQ(state("AutoFire"), "ON");
    ASSERT_TRUE(click("Canvas/SettingsPanel/AutoFire/Button"));
    EXPECT_EQ(Prefs::GetInt("AutoFire"), 0);
    EXPECT_EQ(state("AutoFire"), "OFF");
    ASSERT_TRUE(click("Canvas/SettingsPanel/Sound/Button"));
    EXPECT_EQ(AudioListener::volume(), 0.0f);
    EXPECT_EQ(state("Sound"), "OFF");
    ASSERT_TRUE(click("Canvas/SettingsPanel/Sound/Button"));
    EXPECT_EQ(AudioListener::volume(), 1.0f);
    ASSERT_TRUE(click("Canvas/SettingsPanel/Music/Button"));
    EXPECT_EQ(state("Music"), "OFF");

    // The slider's value is stored as a whole number ten times as large: 3.5 becomes 35, and the
    // reloaded menu turns it back into 3.5.
    ASSERT_TRUE(UiSystem::slide(object("Canvas/SettingsPanel/Sensitivity/Slider"), 3.5f));
    EXPECT_EQ(Prefs::GetInt("Sensitivity"), 35);
    openMenu();  // the next visit shows it
    EXPECT_FLOAT_EQ(
        object("Canvas/SettingsPanel/Sensitivity/Slider").getComponent<Slider>()->value(), 3.5f);
}

// ---- the preview

TEST_F(MenuTest, DraggingThePreviewTurnsItAboutItsDownwardAxis) {
    openMenu();
    MenuScr& m = menu();
    m.OpenShop();
    frame();
    GameObject& preview = *m.GunObject;
    const Quat start = preview.transform().localRotation();
    UiSystem& ui = game->ui();
    const Vec2 centre = ui.screenSize() * 0.5f;
    // Feeds horizontal mouse movement and then runs one frame. It does not press anything, so the
    // pointer calls around it decide whether the movement counts as a drag.
    auto drag = [&](float mouseX) {
        game->input().scripted().axis("Mouse X", mouseX, 1);
        frame();
    };

    ui.pointerDown(centre);  // on the gun
    drag(5.0f);
    const float speed = preview.getComponent<game::MouseDragRotate>()->rotationSpeed;
    // Multiplying on the right applies the turn in the preview's own space. The angle is the axis
    // value times the component's speed, with no frame time in it.
    const Quat turned = start * math::angleAxis(5.0f * speed, Vec3{0.0f, -1.0f, 0.0f});
    EXPECT_NEAR(math::angle(preview.transform().localRotation(), turned), 0.0f, 0.01f);
    ui.pointerUp(centre);
    drag(5.0f);  // released: no more turning
    EXPECT_NEAR(math::angle(preview.transform().localRotation(), turned), 0.0f, 0.01f);

    // A press beside the gun, or on a widget of the store, turns nothing.
    for (const Vec2 p : {Vec2{centre.x, ui.screenSize().y - 5.0f}, Vec2{170.0f, centre.y}}) {
        ui.pointerDown(p);
        drag(5.0f);
        ui.pointerUp(p);
        EXPECT_NEAR(math::angle(preview.transform().localRotation(), turned), 0.0f, 0.01f);
    }
}

}  // namespace
}  // namespace menutest
