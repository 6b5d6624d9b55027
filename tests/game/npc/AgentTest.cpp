// The NPC agent: spawning, perception, movement and combat in a small arena.
#include "tests/game/npc/NpcTestWorld.h"

namespace npctest {
namespace {

// A waypoint group of `points` (feet positions) as children of one object.
kit::WaypointGroup& route(World& world, const std::vector<Vec3>& points) {
    GameObject& g = world.createObject("Route");
    auto& group = g.addComponent<kit::WaypointGroup>();
    for (std::size_t i = 0; i < points.size(); ++i) {
        GameObject& w = world.createObject("Waypoint " + std::to_string(i), &g.transform());
        w.transform().setPosition(points[i]);
        group.waypoints.emplace_back(&w.transform());
    }
    return group;
}

TEST_F(NpcTest, SpawnsAfterATenthOfASecondAndStandsWatchRegistered) {
    placePlayer({0, 0, -25}, 0.0f);
    AI& ai = npc({12, 0, 20}, 90.0f, [](AI& a) { a.factionNum = 2; });
    EXPECT_TRUE(ai.isRoutineRunning("SpawnNPC"));
    EXPECT_EQ(ai.searchMask, 1059841);
    frame();
    EXPECT_TRUE(registry->contains(ai));
    seconds(0.05f);
    EXPECT_FALSE(ai.isRoutineRunning("StandWatch"));
    seconds(0.1f);
    EXPECT_TRUE(ai.isRoutineRunning("StandWatch"));
    EXPECT_TRUE(ai.isRoutineRunning("PlayFootSteps"));
    EXPECT_TRUE(ai.isRoutineRunning("UpdateModelYaw"));  // the prefab's model is a child
    EXPECT_FALSE(ai.isRoutineRunning("SpawnNPC"));
    EXPECT_TRUE(ai.trace().contains(NpcMode::Spawned));
    EXPECT_EQ(ai.mode(), NpcMode::StandingWatch);
    // Two sources of its own, set up for a voice and for footsteps.
    ASSERT_TRUE(ai.vocalFx && ai.footstepsFx);
    EXPECT_FLOAT_EQ(ai.vocalFx->maxDistance, 10.0f);
    EXPECT_FLOAT_EQ(ai.vocalFx->dopplerLevel, 0.0f);
    EXPECT_EQ(ai.vocalFx->rolloffMode, RolloffMode::Linear);
    EXPECT_FALSE(ai.vocalFx->playOnAwake);
}

TEST_F(NpcTest, AnNpcOffTheMeshLogsOnceAfterATenthAndAFrameAndDoesNothingMore) {
    AI& ai = npc({0, 30, 0}, 0.0f);  // far above the yard: no mesh near it
    const int before = logCount("NPC can't find Navmesh");
    seconds(0.1f);
    EXPECT_EQ(logCount("NPC can't find Navmesh"), before);
    frames(2);
    EXPECT_EQ(logCount("<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or "
                       "reposition NPC closer to navmesh."),
              before + 1);
    seconds(2.0f);
    EXPECT_EQ(logCount("NPC can't find Navmesh"), before + 1);
    EXPECT_FALSE(ai.isRoutineRunning("StandWatch"));
    EXPECT_FALSE(ai.isRoutineRunning("PlayFootSteps"));
}

TEST_F(NpcTest, TheSpawnDrawRemovesAnNpcBeforeItIsEverListed) {
    struct Case {
        float chance;
        bool stays;
    };
    for (const Case c : {Case{1.0f, true}, Case{0.0f, false}, Case{-3.0f, false}, Case{5.0f, true}}) {
        SCOPED_TRACE(c.chance);
        AI& ai = npc({5, 0, 0}, 0.0f, [&](AI& a) { a.randomSpawnChance = c.chance; });
        Ref<GameObject> go = &ai.gameObject();
        frame();  // Start: the draw
        EXPECT_EQ(static_cast<bool>(go), c.stays);
        if (go) {
            EXPECT_TRUE(registry->contains(ai));
            EXPECT_GE(ai.randomSpawnChance, 0.0f);
            EXPECT_LE(ai.randomSpawnChance, 1.0f);
            world->destroy(*go);
            frame();
        }
        EXPECT_EQ(registry->npcCount, 0);
        // Nothing ever reads a destroyed NPC: another agent's search runs over the list.
        AI& other = npc({-5, 0, 0}, 0.0f, [](AI& a) { a.factionNum = 3; });
        seconds(1.5f);
        EXPECT_EQ(registry->npcs().size(), 1u);
        world->destroy(other.gameObject());
        frame();
    }
}

TEST_F(NpcTest, AHuntingNpcTurnsHostileWithAHugeRangeAndRunsAtThePlayer) {
    placePlayer({0, 0, -25});
    AI& ai = npc({20, 0, 25}, 0.0f, [](AI& a) {
        a.factionNum = 1;
        a.huntPlayer = true;
    });
    seconds(0.3f);
    EXPECT_EQ(ai.factionNum, 2);
    EXPECT_FLOAT_EQ(ai.attackRange, 2048.0f);
    EXPECT_TRUE(ai.isRoutineRunning("AttackTarget"));
    EXPECT_FALSE(ai.isRoutineRunning("StandWatch"));
    EXPECT_EQ(ai.target.get(), &player->transform());
    const float start = math::distance(ai.transform().position(), player->transform().position());
    seconds(3.0f);
    EXPECT_LT(math::distance(ai.transform().position(), player->transform().position()), start - 5.0f);
}

TEST_F(NpcTest, FirstWaypointCountsFromOneAndAnythingOutsideTheListStandsWatch) {
    kit::WaypointGroup& group = route(*world, {{-20, 0, 20}, {0, 0, 20}, {20, 0, 20}});
    struct Case {
        int first;
        bool standWatch;
        bool patrols;
        int entry;
    };
    for (const Case c : {Case{1, false, true, 0}, Case{3, false, true, 2}, Case{0, false, false, -1},
                         Case{4, false, false, -1}, Case{-2, false, false, -1}, Case{1, true, false, -1}}) {
        SCOPED_TRACE(testing::Message() << "firstWaypoint " << c.first << " standWatch " << c.standWatch);
        AI& ai = npc({0, 0, 0}, 0.0f, [&](AI& a) {
            a.factionNum = 2;
            a.waypointGroup = &group;
            a.firstWaypoint = c.first;
            a.standWatch = c.standWatch;
        });
        seconds(0.3f);
        EXPECT_EQ(ai.isRoutineRunning("Patrol"), c.patrols);
        EXPECT_EQ(ai.isRoutineRunning("StandWatch"), !c.patrols);
        if (c.entry >= 0) {
            EXPECT_EQ(ai.curWayPoint.get(), group.waypoints[static_cast<std::size_t>(c.entry)].get());
        }
        world->destroy(ai.gameObject());
        frame();
    }
}

TEST_F(NpcTest, APatrolWalksBackAndForthAndAOneWayPatrolStandsWatchAtTheEnd) {
    kit::WaypointGroup& group = route(*world, {{-15, 0, 0}, {-5, 0, 0}, {5, 0, 0}});
    placePlayer({0, 0, -28}, 0.0f);
    body->setEnabled(false);
    player->setActive(false);  // nobody to notice
    for (bool once : {false, true}) {
        SCOPED_TRACE(once);
        AI& ai = npc({-15, 0, -8}, 0.0f, [&](AI& a) {
            a.factionNum = 2;
            a.waypointGroup = &group;
            a.patrolOnce = once;
            a.walkSpeed = 3.0f;
        });
        std::vector<int> visited;
        for (int i = 0; i < 60 * 40 && visited.size() < 6; ++i) {
            frame();
            for (int k = 0; k < 3; ++k)
                if (ai.curWayPoint.get() == group.waypoints[static_cast<std::size_t>(k)].get() &&
                    (visited.empty() || visited.back() != k))
                    visited.push_back(k);
            if (once && ai.isRoutineRunning("StandWatch")) break;
        }
        if (once) {
            EXPECT_EQ(visited, (std::vector<int>{0, 1, 2}));
            EXPECT_TRUE(ai.isRoutineRunning("StandWatch"));
            EXPECT_LT(math::distance(ai.startPosition, Vec3(5, 0, 0)), 0.01f);
        } else {
            EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 1, 0, 1}));
        }
        world->destroy(ai.gameObject());
        frame();
    }
}

TEST_F(NpcTest, FootstepsFollowTheWalkAndRunIntervals) {
    player->setActive(false);
    AI& ai = npc({-20, 0, -10}, 0.0f, [](AI& a) {
        a.factionNum = 2;
        a.walkStepTime = 0.5f;
        a.runStepTime = 0.25f;
        a.footSteps = {"audio/footstep_1.wav"};
    });
    seconds(0.5f);
    const int standing = soundsFrom("NPC(Clone)", "footstep");
    seconds(1.0f);
    EXPECT_EQ(soundsFrom("NPC(Clone)", "footstep"), standing);  // at home: stepInterval -1
    EXPECT_FLOAT_EQ(ai.stepInterval, -1.0f);

    for (const auto& [speed, interval] : {std::pair{ai.walkSpeed, 0.5f}, std::pair{ai.runSpeed, 0.25f}}) {
        ai.GoToPosition({20, 0, -10}, speed > ai.walkSpeed);
        ai.startPosition = {20, 0, -10};
        seconds(0.7f);
        const int a = soundsFrom("NPC(Clone)", "footstep");
        seconds(2.0f);
        EXPECT_NEAR(soundsFrom("NPC(Clone)", "footstep") - a, 2.0f / interval, 1.0f) << "interval " << interval;
        EXPECT_FLOAT_EQ(ai.stepInterval, interval);
        ai.GoToPosition({-20, 0, -10}, speed > ai.walkSpeed);
        seconds(0.3f);
    }
}

}  // namespace
}  // namespace npctest
