// The mission controller as a player meets it: the chosen mission, completion with its panels
// and reward, failure, pause, the settings and the ways out.
#include "MissionTestSupport.h"

#include "engine/ui/Slider.h"

#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "game/mission/PickupReward.h"

namespace missiontest {
namespace {

TEST_F(MissionTest, ThreeKillsTwoHeadshotsAndFourCoinsPayFortyEightHundred) {
    Prefs::SetInt("Coins", 100);
    play("Episode1", 0);
    frame();
    grant("HeadshotReward");
    grant("HeadshotReward");
    grant("CoinReward");
    grant("CoinReward");
    grant("CoinReward");
    object("Levels/Mission0/CoinPickup").getComponent<game::PickupReward>()->take();
    killEnemy("Levels/Mission0", 0);
    frame();
    EXPECT_EQ(text("Canvas/EnemyCountText"), "1/3");
    killEnemy("Levels/Mission0", 1);
    killEnemy("Levels/Mission0", 2);
    frame();
    EXPECT_EQ(text("Canvas/EnemyCountText"), "3/3");
    EXPECT_FALSE(active("Canvas/Crosshair"));
    EXPECT_EQ(roots("CompleteSound(Clone)"), 1);
    EXPECT_EQ(Prefs::GetInt("Completed_Level_Of_Episode1"), 1);

    seconds(1.45f);
    EXPECT_FALSE(active("Canvas/MissionAccomplishedPanel"));
    seconds(0.1f);
    EXPECT_TRUE(active("Canvas/MissionAccomplishedPanel"));
    EXPECT_FALSE(active("Canvas/CompletePanel"));
    EXPECT_EQ(Prefs::GetInt("Coins"), 100);  // paid with the results
    seconds(3.5f);
    EXPECT_TRUE(active("Canvas/CompletePanel"));
    EXPECT_FALSE(active("Canvas/RewardPanel"));  // even mission index
    const char* paths[] = {"Kills", "Headshots", "Coins", "KillsReward", "HeadshotsReward", "CoinsReward", "Total"};
    const char* want[] = {"3", "2", "4", "3000", "400", "400", "4800"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(text(std::string("Canvas/CompletePanel/") + paths[i]), want[i]) << paths[i];
    EXPECT_EQ(Prefs::GetInt("Coins"), 4900);
    EXPECT_EQ(Time::timeScale(), 1.0f);  // completion freezes nothing

    // A later kill counts on the text but reports nothing again, and nothing pays twice.
    counter().RemainingEnemies += 1;
    seconds(6.0f);
    EXPECT_EQ(text("Canvas/EnemyCountText"), "4/3");
    EXPECT_EQ(Prefs::GetInt("Coins"), 4900);
    EXPECT_EQ(sdk::analytics::AnalyticsDevice::eventCount("Completed_Mode_1_Level_1"), 1);
}

// Coins are a 32-bit int: a reward that would carry the balance past 2,147,483,647 stops there
// (and says so) instead of wrapping to a negative balance; so do totals of absurd counts.
TEST_F(MissionTest, RewardsThatWouldPassTheLargestBalanceStopThere) {
    struct Case {
        int coins;
        int headshots;
        int wantCoins;
        const char* wantTotal;
        const char* wantHeadshotReward;
    };
    const Case cases[] = {
        {2147483000, 0, 2147483647, "4000", "0"},                   // 4000 more would wrap
        {2147479647, 0, 2147483647, "4000", "0"},                   // exactly reaches the top
        {100, 2147483647, 2147483647, "2147483647", "2147483647"},  // the sum itself is held
    };
    for (const Case& c : cases) {
        Prefs::SetInt("Coins", c.coins);
        play("Episode1", 0);
        frame();
        stat().HeadshotCount = c.headshots;
        for (int i = 0; i < 3; ++i) killEnemy("Levels/Mission0", i);
        seconds(5.1f);
        EXPECT_EQ(Prefs::GetInt("Coins"), c.wantCoins) << c.coins;
        EXPECT_EQ(text("Canvas/CompletePanel/Total"), c.wantTotal) << c.coins;
        EXPECT_EQ(text("Canvas/CompletePanel/HeadshotsReward"), c.wantHeadshotReward) << c.coins;
    }
    EXPECT_EQ(log.count(LogLevel::Warning, "the balance stays at 2147483647"), 2u);
    EXPECT_GE(log.count(LogLevel::Warning, "the mission's reward of 2147487647 is held"), 1u);
}

TEST_F(MissionTest, ProgressAdvancesOnlyWhenTheMissionIndexEqualsTheStoredCount) {
    struct Case {
        const char* episode;
        int stored;
        int level;
        int after;
    } cases[] = {{"Episode1", 2, 2, 3}, {"Episode3", 3, 2, 3}, {"Episode4", 1, 2, 1}, {"Episode2", 1, 1, 2}};
    for (const Case& c : cases) {
        store.clear();
        const std::string key = std::string("Completed_Level_Of_") + c.episode;
        Prefs::SetInt(key, c.stored);
        play(c.episode, c.level);
        frame();
        if (c.level == 1) {  // two enemies: the first releases the second as a wave
            kill("Levels/Mission1/Enemy");
            frame();  // the wave's enemy starts
            kill("Levels/Mission1/Wave/Enemy");
            frame();
        }
        EXPECT_EQ(Prefs::GetInt(key), c.after) << key << " " << c.stored << " " << c.level;
        seconds(5.0f);
        EXPECT_EQ(active("Canvas/RewardPanel"), c.level % 2 == 1) << c.level;
        EXPECT_GT(Prefs::GetInt("Coins"), 0);
        for (const char* other : {"Episode1", "Episode2", "Episode3", "Episode4"})
            if (std::string(other) != c.episode) {
                EXPECT_EQ(Prefs::GetInt(std::string("Completed_Level_Of_") + other), 0);
            }
    }
}

TEST_F(MissionTest, AFreshInstallPaysCoinsButAdvancesNoCountAndSendsNoEvent) {
    load("MissionPlay");  // nothing written: mission 0, no episode
    EXPECT_TRUE(active("Levels/Mission0"));
    frame();
    for (int i = 0; i < 3; ++i) killEnemy("Levels/Mission0", i);
    frame();
    seconds(5.0f);
    EXPECT_EQ(Prefs::GetInt("Coins"), 4000);  // 3 × 1000 + the completion bonus
    for (const char* e : {"Episode1", "Episode2", "Episode3", "Episode4"})
        EXPECT_EQ(Prefs::GetInt(std::string("Completed_Level_Of_") + e), 0);
    EXPECT_EQ(sdk::analytics::AnalyticsDevice::eventCount(), 0);
}

TEST_F(MissionTest, CreationShowsTheChosenMissionAndPutsThePlayerOnItsSpawnPoint) {
    play("Episode1", 3);
    EXPECT_TRUE(active("Levels/Mission3"));
    for (const char* m : {"Levels/Mission0", "Levels/Mission1", "Levels/Mission2"}) EXPECT_FALSE(active(m)) << m;
    Transform& p = object("FPS Player").transform();
    EXPECT_NEAR(p.position().x, 30.0f, 1e-4);
    EXPECT_NEAR(p.position().z, -5.0f, 1e-4);
    EXPECT_NEAR(p.eulerAngles().y, 270.0f, 1e-3);
    EXPECT_EQ(object("Spawn3").transform().parent(), nullptr);  // detached, a scene root now
    frame();
    EXPECT_EQ(counter().TotalEnemies, 1);
    EXPECT_EQ(text("Canvas/EnemyCountText"), "0/1");
}

TEST_F(MissionTest, ASelectedLevelOutsideTheMissionsPlaysTheNearestMissionEverywhere) {
    struct Case {
        int stored;
        int mission;
        int total;
    } cases[] = {{4, 3, 1}, {99, 3, 1}, {-2, 0, 3}};
    for (const Case& c : cases) {
        sdk::analytics::AnalyticsDevice::reset();
        play("Episode1", c.stored);
        frame();
        EXPECT_EQ(stat().SelectedLevel, c.mission);
        EXPECT_TRUE(active("Levels/Mission" + std::to_string(c.mission)));
        EXPECT_EQ(counter().SelectedLevel, c.mission);
        EXPECT_EQ(counter().TotalEnemies, c.total);
        EXPECT_EQ(eventNames(), std::vector<std::string>{"Start_Mode_1_Level_" + std::to_string(c.mission + 1)});
    }
}

TEST_F(MissionTest, TheHudShowsHealthAndGrenadesEveryFrame) {
    play("Episode1", 0);
    struct Case {
        float hp;
        const char* text;
        float fill;
    } cases[] = {{1000, "100", 1.0f}, {995, "99", 0.995f}, {5, "0", 0.005f}, {1.5f, "0", 0.0015f}};
    for (const Case& c : cases) {
        body().hitPoints = c.hp;
        body().armed = false;  // this test is about the display
        frame();
        EXPECT_EQ(text("Canvas/HealthText"), c.text);
        EXPECT_NEAR(object("Canvas/HealthBar").getComponent<Image>()->fillAmount(), c.fill, 1e-5);
    }
    object("FPS Weapons/Frag Grenade").getComponent<StandInWeapon>()->ammo = 7;
    frame();
    EXPECT_EQ(text("Canvas/GrenadeCountText"), "7");
}

TEST_F(MissionTest, TheHudSaysOnceWhenItsFieldsNameObjectsWithoutTheKitsComponents) {
    play("Episode1", 0);
    frame();
    EXPECT_EQ(text("Canvas/HealthText"), "100");
    // Pointed at the mouse-look object, which has neither a player body nor a weapon: the texts
    // keep what they last showed, and each field's miss is said once.
    stat().PlayerScr = &object("CameraPivot");
    stat().GrenadeWeapon = &object("CameraPivot");
    body().hitPoints = 500.0f;
    frames(5);
    EXPECT_EQ(text("Canvas/HealthText"), "100");
    EXPECT_EQ(log.count("GameStat on \"Scripts\": \"CameraPivot\" has no player body (PlayerScr)"),
              1u);
    EXPECT_EQ(log.count("has no weapon behaviour (GrenadeWeapon)"), 1u);
    // Pointed back, the HUD follows the body again.
    stat().PlayerScr = &object("FPS Player");
    frame();
    EXPECT_EQ(text("Canvas/HealthText"), "50");
}

TEST_F(MissionTest, PausingDelaysTheBannerAndTheResultsByTheTimeSpentPaused) {
    play("Episode1", 2);  // no enemies: complete in the first frame
    frame();
    seconds(1.0f);
    ASSERT_TRUE(click("Canvas/PauseButton"));
    EXPECT_TRUE(active("Canvas/PausePanel"));
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_EQ(roots("ClickSound(Clone)"), 1);
    frames(120);  // two seconds of frames, no game time
    EXPECT_FALSE(active("Canvas/MissionAccomplishedPanel"));
    ASSERT_TRUE(click("Canvas/PausePanel/ResumeButton"));
    EXPECT_FALSE(active("Canvas/PausePanel"));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    seconds(0.45f);
    EXPECT_FALSE(active("Canvas/MissionAccomplishedPanel"));
    seconds(0.1f);
    EXPECT_TRUE(active("Canvas/MissionAccomplishedPanel"));
    seconds(3.4f);
    EXPECT_FALSE(active("Canvas/CompletePanel"));
    seconds(0.1f);
    EXPECT_TRUE(active("Canvas/CompletePanel"));
}

TEST_F(MissionTest, FailureFreezesAtOnceAndWritesNothing) {
    play("Episode1", 0);
    frame();
    body().hitPoints = 2.0f;
    frames(2);
    EXPECT_FALSE(active("Canvas/FailPanel"));
    body().hitPoints = 1.9f;
    frame();
    EXPECT_TRUE(active("Canvas/FailPanel"));
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"Start_Mode_1_Level_1", "Failed_Mode_1_Level_1"}));
    const double t = world->time().time;
    frames(30);
    EXPECT_EQ(world->time().time, t);  // game time stands still
    EXPECT_EQ(Prefs::GetInt("Coins"), 0);
    EXPECT_EQ(Prefs::GetInt("Completed_Level_Of_Episode1"), 0);
}

TEST_F(MissionTest, RetryFromTheFailurePanelReloadsTheSameMissionTwoAndAHalfSecondsLater) {
    play("Episode1", 1);
    frame();
    body().hitPoints = 0.0f;
    frame();
    ASSERT_TRUE(click("Canvas/FailPanel/RetryButton"));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(active("Canvas/LoadingPanel"));
    Ref<game::GameStat> old(stat());
    seconds(2.4f);
    EXPECT_TRUE(old);
    seconds(0.2f);
    frames(3);  // the load routine: a frame to start, the load, activation
    EXPECT_FALSE(old);
    EXPECT_EQ(Prefs::GetInt("Selected_Level"), 1);
    EXPECT_TRUE(active("Levels/Mission1"));
    EXPECT_FALSE(active("Canvas/FailPanel"));
    EXPECT_EQ(sdk::analytics::AnalyticsDevice::eventCount("Start_Mode_1_Level_2"), 2);
}

TEST_F(MissionTest, NextFromMissionTwoPlaysMissionThreeAndHomeGoesToTheMenu) {
    play("Episode1", 2);
    frame();
    seconds(5.0f);
    ASSERT_TRUE(click("Canvas/CompletePanel/NextButton"));
    EXPECT_EQ(Prefs::GetInt("Selected_Level"), 3);
    seconds(2.5f);
    frames(3);
    EXPECT_TRUE(active("Levels/Mission3"));
    EXPECT_EQ(counter().TotalEnemies, 1);
    EXPECT_EQ(sdk::analytics::AnalyticsDevice::eventCount("Start_Mode_1_Level_4"), 1);

    ASSERT_TRUE(click("Canvas/PauseButton"));
    stat().Home();  // the pause panel's home button
    EXPECT_EQ(Prefs::GetInt("Selected_Level"), 4);
    seconds(2.5f);
    frames(3);
    EXPECT_EQ(world->sceneName(), "Menu");
}

TEST_F(MissionTest, TheLastMissionsResultsLeadHomeOnly) {
    play("Episode1", 3);  // the scene's last mission
    frame();
    killEnemy("Levels/Mission3", 0);
    frame();
    seconds(5.0f);
    ASSERT_TRUE(active("Canvas/CompletePanel"));
    EXPECT_FALSE(active("Canvas/CompletePanel/NextButton"));
    EXPECT_TRUE(active("Canvas/CompletePanel/HomeButton"));
    ASSERT_TRUE(click("Canvas/CompletePanel/HomeButton"));
    EXPECT_EQ(Prefs::GetInt("Selected_Level"), 4);  // as Home always writes
    seconds(2.5f);
    frames(3);
    EXPECT_EQ(world->sceneName(), "Menu");
}

TEST_F(MissionTest, ACompletedRunIsPaidOnceWhenLeftBeforeTheResults) {
    // Left by a button while paused between completion and the results.
    play("Episode1", 2);
    frame();
    seconds(2.0f);
    click("Canvas/PauseButton");
    stat().Home();
    EXPECT_EQ(Prefs::GetInt("Coins"), 1000);
    seconds(4.0f);  // the results may still show during the wait: nothing more is paid
    EXPECT_EQ(Prefs::GetInt("Coins"), 1000);
    EXPECT_EQ(world->sceneName(), "Menu");
    EXPECT_EQ(Prefs::GetInt("Coins"), 1000);

    // The scene replaced by other means.
    play("Episode1", 2);
    frame();
    load("Menu");
    EXPECT_EQ(Prefs::GetInt("Coins"), 2000);

    // Left after the results: paid there, once.
    play("Episode1", 2);
    frame();
    seconds(5.0f);
    EXPECT_EQ(Prefs::GetInt("Coins"), 3000);
    click("Canvas/CompletePanel/NextButton");
    seconds(2.5f);
    frames(3);
    EXPECT_EQ(Prefs::GetInt("Coins"), 3000);
}

TEST_F(MissionTest, ASecondCompletionInARunPaysNothingMore) {
    // Mission 2 has no enemies: the counter completes it in the first frame, paying 1000 with the
    // results. A second CompleteFunction (a scene binding, a scenario call) may come before the
    // results, after them, or just before the run is left; none of them pays again.
    struct Case {
        const char* when;
        float callAfter;  // seconds after the first completion
        bool leave;       // then leave the scene at once
    } cases[] = {{"before the results", 2.0f, false},
                 {"after the results", 6.0f, false},
                 {"before leaving", 1.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        Prefs::SetInt("Coins", 0);
        play("Episode1", 2);
        frame();
        seconds(c.callAfter);
        stat().CompleteFunction();
        if (c.leave)
            load("Menu");
        else
            seconds(11.0f);  // both rounds of timers have run
        EXPECT_EQ(Prefs::GetInt("Coins"), 1000);
    }
}

TEST_F(MissionTest, TheSoundToggleMutesAndRestoresTheListenerAndTheOtherTwoChangeLabelsOnly) {
    play("Episode1", 0);
    frame();
    click("Canvas/PauseButton");
    AudioSystem& audio = *world->service<AudioSystem>();
    ASSERT_TRUE(click("Canvas/PausePanel/SoundButton"));
    EXPECT_EQ(text("Canvas/PausePanel/SoundButton/Label"), "ON");
    EXPECT_EQ(audio.listenerVolume(), 0.0f);
    ASSERT_TRUE(click("Canvas/PausePanel/SoundButton"));
    EXPECT_EQ(text("Canvas/PausePanel/SoundButton/Label"), "OFF");
    EXPECT_EQ(audio.listenerVolume(), 1.0f);

    click("Canvas/PausePanel/MusicButton");
    click("Canvas/PausePanel/TargetAssistButton");
    EXPECT_EQ(text("Canvas/PausePanel/MusicButton/Label"), "ON");
    EXPECT_EQ(text("Canvas/PausePanel/TargetAssistButton/Label"), "ON");
    EXPECT_FALSE(stat().MusicFlag);
    EXPECT_EQ(audio.listenerVolume(), 1.0f);
    click("Canvas/PausePanel/MusicButton");
    EXPECT_EQ(text("Canvas/PausePanel/MusicButton/Label"), "OFF");

    UiSystem::slide(object("Canvas/PausePanel/Sensitivity"), 6.5f);
    EXPECT_EQ(object("CameraPivot").getComponent<StandInMouseLook>()->sensitivity, 6.5f);
    EXPECT_EQ(Prefs::GetInt("Sensitivity"), 65);  // kept for the next mission, in tenths
}

TEST_F(MissionTest, AMissionStartsWithTheSensitivityLastChosen) {
    play("Episode1", 0);
    const float kitDefault = object("CameraPivot").getComponent<StandInMouseLook>()->sensitivity;
    Prefs::SetInt("Sensitivity", 35);
    play("Episode1", 0);
    EXPECT_FLOAT_EQ(object("CameraPivot").getComponent<StandInMouseLook>()->sensitivity, 3.5f);
    EXPECT_FLOAT_EQ(object("Canvas/PausePanel/Sensitivity").getComponent<Slider>()->value(), 3.5f);
    Prefs::SetInt("Sensitivity", 0);  // never chosen: the kit's own
    play("Episode1", 0);
    EXPECT_FLOAT_EQ(object("CameraPivot").getComponent<StandInMouseLook>()->sensitivity,
                    kitDefault);
}

TEST_F(MissionTest, TheFireButtonAndTickFollowAutoFireFromTheStartAndTheToggleFlipsAllThree) {
    for (int stored : {0, 1, 2}) {
        Prefs::SetInt("AutoFire", stored);
        play("Episode1", 0);
        EXPECT_EQ(active("Canvas/FireButton"), stored != 1) << stored;
        EXPECT_EQ(active("Canvas/Tick"), stored == 1) << stored;
    }
    Prefs::SetInt("AutoFire", 1);
    play("Episode1", 0);
    click("Canvas/PauseButton");
    click("Canvas/PausePanel/AutoFireButton");
    EXPECT_EQ(Prefs::GetInt("AutoFire"), 0);
    EXPECT_TRUE(active("Canvas/FireButton"));
    EXPECT_FALSE(active("Canvas/Tick"));
    click("Canvas/PausePanel/AutoFireButton");
    EXPECT_EQ(Prefs::GetInt("AutoFire"), 1);
    EXPECT_FALSE(active("Canvas/FireButton"));
    EXPECT_TRUE(active("Canvas/Tick"));
}

TEST_F(MissionTest, AMissionWithNoEnemiesCompletesInTheFirstFrame) {
    play("Episode2", 2);
    EXPECT_EQ(sdk::analytics::AnalyticsDevice::eventCount(), 0);  // start-up not run yet
    frame();
    EXPECT_EQ(text("Canvas/EnemyCountText"), "0/0");
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"Start_Mode_2_Level_3", "Completed_Mode_2_Level_3"}));
    EXPECT_TRUE(stat().rewardOwed());
}

}  // namespace
}  // namespace missiontest
