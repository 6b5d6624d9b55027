// The autopilot's way through the real menu: what it claims, buys and picks, and that it gets to
// the mission, from the settings a player's store would hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/sortie/Game.h"
#include "apps/sortie/MenuPilot.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "game/frontend/MenuScr.h"

namespace {

using namespace engine;

struct Road {
    std::vector<std::string> lines;
    bool reached = false;
};

class MenuPilotTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        data_ = std::filesystem::path(::testing::TempDir()) / ("menu-pilot-" + name);
        std::filesystem::remove_all(data_);
        sortie::GameOptions o;
        o.dataDir = data_;
        o.seed = 1;
        o.logToStderr = false;
        game_ = std::make_unique<sortie::Game>(o);
    }
    void TearDown() override { game_.reset(); }

    // From the splash until the episode's gameplay scene is up.
    Road drive() {
        Road road;
        EXPECT_TRUE(game_->boot());
        sortie::MenuPilot pilot(*game_);
        for (int i = 0; i < 20000 && !road.reached && !pilot.stuck(); ++i) {
            pilot.update();
            game_->frame();
            for (std::string& l : pilot.takeLines()) road.lines.push_back(std::move(l));
            road.reached = game_->world().sceneName() == "GamePlayEpisode1";
        }
        return road;
    }
    static bool said(const Road& road, const std::string& part) {
        for (const std::string& l : road.lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path data_;
    std::unique_ptr<sortie::Game> game_;
};

TEST_F(MenuPilotTest, AFreshInstallClaimsTheRewardAndPlaysTheFirstMission) {
    const Road road = drive();
    ASSERT_TRUE(road.reached);
    EXPECT_TRUE(said(road, "daily reward: day 1 claimed (5000 coins); Coins 5000"));
    EXPECT_FALSE(said(road, "store:"));  // nothing better than the M4 costs 5000 or less
    EXPECT_TRUE(said(road, "menu: Episode 1, mission 0"));
    EXPECT_EQ(Prefs::GetInt("Selected_Level"), 0);
    EXPECT_EQ(Prefs::GetString("Selected_Episode"), "Episode1");
}

TEST_F(MenuPilotTest, ItBuysAndEquipsTheStrongestGunItCanAffordAndTakesItIntoTheMission) {
    Prefs::SetInt("Coins", 25000);
    Prefs::SetInt("Completed_Level_Of_Episode1", 3);
    const Road road = drive();
    ASSERT_TRUE(road.reached);
    // Damage x fire rate from the store's bars: the M249 (index 8) is the strongest at 20,000 or
    // less (the Minigun costs 45,000).
    EXPECT_TRUE(said(road, "store: bought M249 SAW for 20000 coins; Coins 10000"))
        << road.lines.size();
    EXPECT_TRUE(said(road, "store: equipped M249 SAW"));
    EXPECT_EQ(Prefs::GetInt("GunBought9"), 1);
    EXPECT_EQ(Prefs::GetInt("GunEquipped"), 9);
    EXPECT_EQ(Prefs::GetInt("Selected_Gun"), 8);
    EXPECT_TRUE(said(road, "menu: Episode 1, mission 3"));
    EXPECT_EQ(Prefs::GetInt("Selected_Level"), 3);
}

TEST_F(MenuPilotTest, AFinishedEpisodeReplaysItsLastMission) {
    Prefs::SetInt("Completed_Level_Of_Episode1", 15);
    Prefs::SetInt("Completed_Level_Of_Episode2", 0);
    const Road road = drive();
    ASSERT_TRUE(road.reached);  // Episode 2 is open but has no gameplay scene yet
    EXPECT_TRUE(said(road, "menu: Episode 1, mission 14"));
    EXPECT_EQ(Prefs::GetInt("Selected_Level"), 14);
}

}  // namespace
