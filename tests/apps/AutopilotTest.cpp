// The autopilot wins a small mission through the real game: only input and UI clicks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apps/sortie/Autopilot.h"
#include "apps/sortie/Cli.h"
#include "apps/sortie/Game.h"
#include "apps/sortie/Play.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Text.h"
#include "game/mission/GameStat.h"
#include "game/mission/SaveKeys.h"
#include "kit/npc/CharacterDamage.h"
#include "kit/player/PlayerWeapons.h"
#include "kit/player/WeaponBehavior.h"

namespace {

using namespace engine;

std::filesystem::path fixtureScene() {
    return std::filesystem::path(SORTIE_SOURCE_DIR) /
           "tests/apps/fixtures/autopilot/AutopilotMission.scene.json";
}

// Two soldiers stand behind cover; the second one's death sends in a third, which the autopilot
// has to notice.
TEST(Autopilot, WinsTheMissionFromAFreshStoreAndPressesNext) {
    const std::filesystem::path data =
        std::filesystem::path(::testing::TempDir()) / "autopilot-win";
    std::filesystem::remove_all(data);
    sortie::GameOptions o;
    o.dataDir = data;
    o.seed = 1;
    o.logToStderr = false;
    sortie::Game game(o);
    ASSERT_TRUE(game.loadSceneFile(fixtureScene()));

    sortie::Autopilot pilot(game);
    int kills = 0, headshots = 0, pickups = 0, started = 0;
    std::string completion;
    const int maxFrames = 90 * 60;  // a minute and a half of game time
    int frame = 0;
    for (; frame < maxFrames && !pilot.failed(); ++frame) {
        pilot.update();
        game.frame();
        for (const sortie::AutopilotEvent& e : pilot.takeEvents()) {
            switch (e.kind) {
                case sortie::AutopilotEvent::Kind::MissionStarted:
                    ++started;
                    break;
                case sortie::AutopilotEvent::Kind::Kill:
                    ++kills, headshots += e.headshot ? 1 : 0;
                    break;
                case sortie::AutopilotEvent::Kind::Pickup:
                    ++pickups;
                    break;
                case sortie::AutopilotEvent::Kind::Completed:
                    completion = e.text;
                    break;
                case sortie::AutopilotEvent::Kind::Failed:
                    break;
                case sortie::AutopilotEvent::Kind::Order:
                    break;
            }
        }
        // The results are up and Next was pressed: it asks for the following mission.
        if (pilot.missionsCompleted() == 1 && Prefs::GetInt(game::keys::kSelectedLevel) == 1) break;
    }
    ASSERT_FALSE(pilot.failed());
    ASSERT_EQ(pilot.missionsCompleted(), 1) << "after " << frame << " frames";
    EXPECT_EQ(Prefs::GetInt(game::keys::kSelectedLevel), 1) << "Next was not pressed";
    EXPECT_EQ(started, 1);
    EXPECT_EQ(kills, 3);
    EXPECT_EQ(pickups, 1);

    const game::GameStat* stat = game.world().find("Scripts")->getComponent<game::GameStat>();
    ASSERT_NE(stat, nullptr);
    EXPECT_EQ(stat->HeadshotCount, headshots);
    EXPECT_EQ(stat->CoinsPickUpCount, 1);
    // The reward was paid into a fresh store: exactly the results' total.
    const int total = 3 * 1000 + headshots * 200 + 100 + 1000;
    EXPECT_EQ(Prefs::GetInt(game::keys::kCoins), total);
    EXPECT_EQ(stat->TotalRewardText->text(), std::to_string(total));
    EXPECT_NE(completion.find("Coins " + std::to_string(total)), std::string::npos) << completion;
}

// A gun run dry (a minigun spends its 800 rounds in one long mission) is no reason to stand
// still: the autopilot takes up another owned gun with bullets, or with none goes for the
// "ScarL" pickup that hands it a loaded rifle, and wins.
TEST(Autopilot, WinsWithItsGunRunDry) {
    struct Case {
        const char* name;
        bool secondGunOwned;   // the M4 Carbine (slot 0) owned beside the equipped AK-47
        bool scarLOnTheFloor;  // the fixture's coin pickup renamed "ScarL"
    };
    const Case cases[] = {
        {"another owned gun", true, false},
        {"only the ScarL pickup", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path data =
            std::filesystem::path(::testing::TempDir()) / (std::string("autopilot-dry-") + c.name);
        std::filesystem::remove_all(data);
        sortie::GameOptions o;
        o.dataDir = data;
        o.seed = 1;
        o.logToStderr = false;
        sortie::Game game(o);
        Prefs::SetInt(game::keys::kSelectedGun, 1);
        Prefs::SetInt(game::keys::gunBoughtKey(0), c.secondGunOwned ? 1 : 0);
        ASSERT_TRUE(game.loadSceneFile(fixtureScene()));
        game.frame();  // the weapons controller starts

        kit::PlayerWeapons* weapons = game.world().findObjectOfType<kit::PlayerWeapons>();
        ASSERT_NE(weapons, nullptr);
        ASSERT_EQ(weapons->currentWeapon, 1);
        ASSERT_EQ(weapons->owns(0), c.secondGunOwned);
        kit::WeaponBehavior* gun = weapons->current();
        ASSERT_NE(gun, nullptr);
        gun->bulletsLeft = 0;
        gun->ammo = 0;
        if (c.scarLOnTheFloor) {
            GameObject* pickup = game.world().find("CoinPickup");
            ASSERT_NE(pickup, nullptr);
            pickup->setName("ScarL");
        }

        sortie::Autopilot pilot(game);
        for (int frame = 0; frame < 120 * 60 && !pilot.failed() && pilot.missionsCompleted() == 0;
             ++frame) {
            pilot.update();
            game.frame();
        }
        EXPECT_FALSE(pilot.failed());
        EXPECT_EQ(pilot.missionsCompleted(), 1)
            << "gun " << weapons->currentWeapon << "; still up: " << pilot.enemiesStanding();
        EXPECT_EQ(pilot.enemiesStanding(), "none");
        EXPECT_NE(weapons->currentWeapon, 1) << "it kept the empty gun";
    }
}

// Five of Episode 1's missions give the player a squad: the autopilot orders its mates to follow,
// wins beside them and never hits one, with auto fire on as a first run leaves it.
TEST(Autopilot, OrdersItsSquadToFollowAndNeverShootsAFriend) {
    const std::filesystem::path data =
        std::filesystem::path(::testing::TempDir()) / "autopilot-squad";
    std::filesystem::remove_all(data);
    struct Case {
        int mission;
        int mates;
    };
    for (const Case c : {Case{2, 2}, Case{3, 2}, Case{5, 2}, Case{9, 3}, Case{13, 2}}) {
        SCOPED_TRACE(c.mission);
        sortie::GameOptions o;
        o.dataDir = data / std::to_string(c.mission);
        o.seed = 1;
        o.logToStderr = false;
        sortie::Game game(o);
        Prefs::SetString(game::keys::kSelectedEpisode, "Episode1");
        Prefs::SetInt(game::keys::kSelectedLevel, c.mission);
        Prefs::SetInt(game::keys::kAutoFire, 1);  // as the menu's first run leaves it
        ASSERT_TRUE(game.loadSceneFile(std::filesystem::path(SORTIE_SOURCE_DIR) /
                                       "assets/scenes/GamePlayEpisode1.scene.json"));
        sortie::Autopilot pilot(game);
        int orders = 0;
        std::vector<kit::CharacterDamage*> squad;
        for (int frame = 0; frame < 180 * 60 && !pilot.failed() && pilot.missionsCompleted() == 0;
             ++frame) {
            pilot.update();
            game.frame();
            for (const sortie::AutopilotEvent& e : pilot.takeEvents())
                orders += e.kind == sortie::AutopilotEvent::Kind::Order;
            if (squad.empty())
                for (const char* name : {"Squad1", "Squad2", "Squad3"})
                    if (GameObject* mate = game.world().find(name))
                        squad.push_back(mate->getComponent<kit::CharacterDamage>());
        }
        ASSERT_FALSE(pilot.failed());
        EXPECT_EQ(pilot.missionsCompleted(), 1);
        EXPECT_EQ(orders, c.mates);
        ASSERT_EQ(squad.size(), static_cast<std::size_t>(c.mates));
        for (const kit::CharacterDamage* mate : squad) EXPECT_EQ(mate->playerHits, 0);
    }
}

TEST(Autopilot, PlayCommandSaysSoWhenTheEpisodeSceneIsMissing) {
    sortie::CliOptions cli;
    cli.command = sortie::Command::Play;
    cli.headlessForced = true;
    cli.autopilot = true;
    cli.game.assetsDir =
        std::filesystem::path(SORTIE_SOURCE_DIR) / "tests/apps/fixtures/autopilot/menu-only";
    cli.game.dataDir = std::filesystem::path(::testing::TempDir()) / "autopilot-missing";
    cli.game.logToStderr = false;
    ::testing::internal::CaptureStdout();
    const int code = sortie::runPlay(cli);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("'GamePlayEpisode1' is not in the build list"), std::string::npos) << out;
}

}  // namespace
