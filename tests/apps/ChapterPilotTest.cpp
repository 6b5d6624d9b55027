// The autopilot's way through the chapter menu: the rank it reads, the gun it buys with what the
// store shows, and the chapter's glowing mission, from the stored progress.
#include "apps/sortie/ChapterPilot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/sortie/Game.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "game/frontend/FrontEnd.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace engine;

class ChapterPilotTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so data_ must stay declared before game_: options()
    // reads the directory's path while game_ is being constructed. The directory also outlives the
    // game, since destruction runs the other way.
    ChapterPilotTest() : game_(options(data_)) {}
    static sortie::GameOptions options(const testsupport::TempDir& data) {
        sortie::GameOptions o;
        o.dataDir = data.path();
        o.logToStderr = false;
        return o;
    }
    // The front end chosen in drive() is set through a free function, not on game_, so it is
    // cleared here to keep it from reaching later tests.
    ~ChapterPilotTest() override { game::setRunFrontEnd(std::nullopt); }

    // From the splash, through the chapter menu, until a chapter scene is up.
    std::vector<std::string> drive() {
        game::setRunFrontEnd(game::FrontEnd::Chapter);
        EXPECT_TRUE(game_.boot());
        sortie::ChapterPilot pilot(game_);
        std::vector<std::string> lines;
        // The frame limit ends the run if the pilot neither arrives nor reports itself stuck.
        for (int i = 0; i < 20000 && game_.world().sceneName() != "Episode1" && !pilot.stuck();
             ++i) {
            pilot.update();
            game_.frame();
            for (std::string& l : pilot.takeLines()) lines.push_back(std::move(l));
        }
        // An EXPECT rather than an ASSERT, because ASSERT macros return without a value and cannot
        // be used in a function that returns the lines.
        EXPECT_EQ(game_.world().sceneName(), "Episode1");
        return lines;
    }

    testsupport::TempDir data_;
    sortie::Game game_;
};

TEST_F(ChapterPilotTest, BuysTheStrongestGunItCanAffordThenPlaysTheGlowingMission) {
    Prefs::SetInt("Coins", 10000);
    Prefs::SetInt("Completed_Level_Of_Episode1", 3);
    const std::vector<std::string> lines = drive();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "chapter menu: rank Lv. 3, coins 10000");
    // rfind with position 0 tests only the start of the line, so the gun's name and price may
    // change without breaking this.
    EXPECT_EQ(lines[1].rfind("chapter menu: bought ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("chapter menu: equipped ", 0), 0u) << lines[2];
    EXPECT_EQ(lines.back(), "chapter menu: chapter 1, mission Level4");
    EXPECT_LT(Prefs::GetInt("Coins"), 10000);
    EXPECT_NE(Prefs::GetInt("Selected_Gun"), 0);
    // The stored level counts from 0: with three missions completed the next is Level4, stored as
    // 3.
    EXPECT_EQ(Prefs::GetInt("Selected_Level"), 3);
}

TEST_F(ChapterPilotTest, WithNothingAffordableItGoesStraightToTheMission) {
    const std::vector<std::string> lines = drive();
    // Only the rank line and the mission line: a purchase or an equip would add more.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "chapter menu: chapter 1, mission Level1");
    EXPECT_EQ(Prefs::GetInt("Selected_Gun"), 0);
}

}  // namespace
