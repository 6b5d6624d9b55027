// The NPC agent: spawning, perception, movement and combat in a small arena.
#include "engine/platform/DebugDraw.h"
#include "game/npc/NpcChecks.h"
#include "tests/game/npc/NpcTestWorld.h"

namespace npctest {
namespace {

// A waypoint group of `points` (feet positions) as children of one object.
kit::WaypointGroup& route(World& world, const std::vector<Vec3>& points) {
    // Each waypoint's index follows the order of `points`, so points[0] is waypoints[0], which a
    // test names as firstWaypoint 1. The group keeps pointers to transforms owned by the world, so
    // it can be used only as long as the Route object lives.
    GameObject& g = world.createObject("Route");
    auto& group = g.addComponent<kit::WaypointGroup>();
    for (std::size_t i = 0; i < points.size(); ++i) {
        GameObject& w = world.createObject("Waypoint " + std::to_string(i), &g.transform());
        w.transform().setPosition(points[i]);
        group.waypoints.emplace_back(&w.transform());
    }
    return group;
}

// Follows the start-up step by step: listed in the registry after one frame, still waiting at
// about 0.07 s, standing watch once another tenth has passed.
TEST_F(NpcTest, SpawnsAfterATenthOfASecondAndStandsWatchRegistered) {
    placePlayer({0, 0, -25}, 0.0f);
    AI& ai = npc({12, 0, 20}, 90.0f, [](AI& a) { a.factionNum = 2; });
    EXPECT_TRUE(ai.isRoutineRunning("SpawnNPC"));
    EXPECT_EQ(ai.searchMask, 1059841);
    frame();
    EXPECT_TRUE(registry->contains(ai));
    seconds(0.05f);
    // One frame plus 0.05 s is still short of the 0.1 s spawn wait. A shorter wait in the agent
    // would fail here, a longer one at the StandWatch check below.
    EXPECT_FALSE(ai.isRoutineRunning("StandWatch"));
    seconds(0.1f);
    EXPECT_TRUE(ai.isRoutineRunning("StandWatch"));
    EXPECT_TRUE(ai.isRoutineRunning("PlayFootSteps"));
    EXPECT_TRUE(ai.isRoutineRunning("UpdateModelYaw"));  // the prefab's model is a child
    // SpawnNPC must have ended by now. It hands over to one mode routine, and leaving it running
    // would mean a second start later.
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
    // Lines logged before this point are counted first, so the checks look only at what this NPC
    // adds. The short text used here is part of the full message matched below, so both counts see
    // the same line.
    const int before = logCount("NPC can't find Navmesh");
    seconds(0.1f);
    EXPECT_EQ(logCount("NPC can't find Navmesh"), before);
    frames(2);
    EXPECT_EQ(
        logCount("<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or "
                 "reposition NPC closer to navmesh."),
        before + 1);
    // Two more seconds bring no second message and no routine, which shows the agent gave up after
    // one try and is not polling for a mesh.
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
    // Chances outside 0 to 1 are clamped: -3 behaves as 0 and removes the NPC, 5 behaves as 1 and
    // keeps it. Only the two ends are tested because they give the same result whatever the random
    // draw is.
    for (const Case c :
         {Case{1.0f, true}, Case{0.0f, false}, Case{-3.0f, false}, Case{5.0f, true}}) {
        SCOPED_TRACE(c.chance);
        AI& ai = npc({5, 0, 0}, 0.0f, [&](AI& a) { a.randomSpawnChance = c.chance; });
        // The Ref turns false once its object is destroyed, whereas the plain reference `ai` would
        // dangle. Anything that reads `ai` after the draw therefore has to sit inside the `if
        // (go)` block.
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
        // The time covers the 0.1 s spawn wait and the idle second that follows it, so the other
        // agent has begun searching the list before its size is checked.
        seconds(1.5f);
        EXPECT_EQ(registry->npcs().size(), 1u);
        world->destroy(other.gameObject());
        frame();
    }
}

// Hunting overrides the faction the NPC was given: it starts as 1 and must end up as 2, with a
// range that spans the whole arena. It goes straight to AttackTarget without standing watch first.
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
    // The distance at the start is about 54 (20 across and 50 along). After three seconds it must
    // have shrunk by more than 5, so the NPC has to be really moving and not just running its
    // attack routine.
    const float start = math::distance(ai.transform().position(), player->transform().position());
    seconds(3.0f);
    EXPECT_LT(math::distance(ai.transform().position(), player->transform().position()),
              start - 5.0f);
}

TEST_F(NpcTest, FirstWaypointCountsFromOneAndAnythingOutsideTheListStandsWatch) {
    kit::WaypointGroup& group = route(*world, {{-20, 0, 20}, {0, 0, 20}, {20, 0, 20}});
    struct Case {
        int first;
        bool standWatch;
        bool patrols;
        int entry;
    };
    // `entry` is the zero-based index expected for the one-based `first`: 1 gives entry 0 and 3
    // gives entry 2. With three waypoints, 0, 4 and -2 are outside the list, and -1 marks a case
    // with no waypoint to check. In the last case the number is valid, but standWatch wins over
    // it.
    for (const Case c :
         {Case{1, false, true, 0}, Case{3, false, true, 2}, Case{0, false, false, -1},
          Case{4, false, false, -1}, Case{-2, false, false, -1}, Case{1, true, false, -1}}) {
        SCOPED_TRACE(testing::Message()
                     << "firstWaypoint " << c.first << " standWatch " << c.standWatch);
        AI& ai = npc({0, 0, 0}, 0.0f, [&](AI& a) {
            a.factionNum = 2;
            a.waypointGroup = &group;
            a.firstWaypoint = c.first;
            a.standWatch = c.standWatch;
        });
        seconds(0.3f);
        EXPECT_EQ(ai.isRoutineRunning("Patrol"), c.patrols);
        // Patrol and StandWatch exclude each other, so each case checks both: the one that should
        // run and the one that should not.
        EXPECT_EQ(ai.isRoutineRunning("StandWatch"), !c.patrols);
        if (c.entry >= 0) {
            EXPECT_EQ(ai.curWayPoint.get(),
                      group.waypoints[static_cast<std::size_t>(c.entry)].get());
        }
        world->destroy(ai.gameObject());
        frame();
    }
}

// Runs the same route twice, first as an endless patrol and then with patrolOnce, and compares the
// order in which waypoints become the current one.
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
        // The limit is 2400 frames. The sixth entry comes after about 48 units of walking (8 to
        // the first point, then four legs of 10), which takes 16 s at speed 3, so the limit only
        // matters if the patrol gets stuck.
        for (int i = 0; i < 60 * 40 && visited.size() < 6; ++i) {
            frame();
            // An index is stored only when it differs from the last one stored, so a waypoint that
            // stays current for many frames counts once. While there is no current waypoint
            // nothing is added.
            for (int k = 0; k < 3; ++k)
                if (ai.curWayPoint.get() == group.waypoints[static_cast<std::size_t>(k)].get() &&
                    (visited.empty() || visited.back() != k))
                    visited.push_back(k);
            // A one-way patrol stops at three entries and would never reach six, so without this
            // break the loop would run to its limit.
            if (once && ai.isRoutineRunning("StandWatch")) break;
        }
        if (once) {
            EXPECT_EQ(visited, (std::vector<int>{0, 1, 2}));
            EXPECT_TRUE(ai.isRoutineRunning("StandWatch"));
            // The last waypoint becomes the NPC's new post: startPosition is now (5, 0, 0), not
            // the place where it was spawned.
            EXPECT_LT(math::distance(ai.startPosition, Vec3(5, 0, 0)), 0.01f);
        } else {
            // The turn at each end does not repeat the end point: after 2 comes 1, and after 0
            // comes 1 again.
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
    // The count is taken after the NPC has settled and compared a second later. A step sound
    // played while it stands still would raise it.
    const int standing = soundsFrom("NPC(Clone)", "footstep");
    seconds(1.0f);
    EXPECT_EQ(soundsFrom("NPC(Clone)", "footstep"), standing);  // at home: stepInterval -1
    EXPECT_FLOAT_EQ(ai.stepInterval, -1.0f);

    // The first pass walks and the second runs. The speed is used only to choose between them,
    // through the comparison with walkSpeed; the NPC moves at its own speeds.
    for (const auto& [speed, interval] :
         {std::pair{ai.walkSpeed, 0.5f}, std::pair{ai.runSpeed, 0.25f}}) {
        ai.GoToPosition({20, 0, -10}, speed > ai.walkSpeed);
        // The post is moved to the goal too, so the place the NPC keeps and the place it was
        // ordered to agree.
        ai.startPosition = {20, 0, -10};
        // The first 0.7 s leave time to get moving and are not counted. The next two seconds
        // should hold 2 / 0.5 = 4 steps walking and 2 / 0.25 = 8 running, give or take one for
        // where the window falls between steps.
        seconds(0.7f);
        const int a = soundsFrom("NPC(Clone)", "footstep");
        seconds(2.0f);
        EXPECT_NEAR(soundsFrom("NPC(Clone)", "footstep") - a, 2.0f / interval, 1.0f)
            << "interval " << interval;
        EXPECT_FLOAT_EQ(ai.stepInterval, interval);
        ai.GoToPosition({-20, 0, -10}, speed > ai.walkSpeed);
        seconds(0.3f);
    }
}

TEST_F(NpcTest, PerceptionIsIdleForASecondAfterSpawning) {
    // The player stands 8 away, straight ahead of the NPC, so nothing but the idle second can keep
    // it from being seen.
    placePlayer({0, 0, 0}, 180.0f);
    AI& ai = npc({0, 0, 8}, 180.0f, [](AI& a) { a.factionNum = 2; });
    seconds(0.2f);  // spawned
    const float spawned = ai.spawnTime;
    ASSERT_GT(spawned, 0.0f);
    // Timed from the agent's own spawnTime, not from the test's start, because the spawn wait
    // comes first. Stopping at 0.95 leaves a small margin, so the frame that ends the idle second
    // is not checked as still idle.
    while (Time::time() < spawned + 0.95f) {
        EXPECT_FALSE(ai.targetVisible);
        EXPECT_FALSE(ai.isRoutineRunning("AttackTarget"));
        frame();
    }
    EXPECT_TRUE(until([&] { return ai.isRoutineRunning("AttackTarget"); }, 1.0f));
    EXPECT_TRUE(ai.targetVisible);
    EXPECT_TRUE(ai.trace().contains(NpcMode::Attacking, "saw the player"));
}

TEST_F(NpcTest, AFriendlyNpcIgnoresThePlayerUntilProvoked) {
    placePlayer({0, 0, 0}, 180.0f);
    AI& ai = npc({0, 0, 6}, 180.0f, [](AI& a) { a.factionNum = 1; });
    kit::WeaponBehavior* gun = body->weapons()->current();
    seconds(1.5f);
    for (int i = 0; i < 3; ++i) {
        // Writing shootStartTime makes a shot look as if it was just fired, without using
        // ammunition or sending a bullet that could hurt the NPC and provoke it.
        if (gun) gun->shootStartTime = Time::time();  // shots right beside it
        seconds(0.5f);
    }
    EXPECT_FALSE(ai.heardPlayer);
    EXPECT_FALSE(ai.targetVisible);
    EXPECT_FALSE(ai.isRoutineRunning("AttackTarget"));
    EXPECT_EQ(ai.target.get(), nullptr);

    // Hurt below 0.65 of its hit points by the player: it turns on the player for good.
    auto* damage = ai.getComponent<kit::CharacterDamage>();
    damage->applyDamage(40.0f, player);  // 100 -> 60: not provoked yet (60 is not below 65 before)
    EXPECT_FALSE(ai.playerAttacked);
    damage->applyDamage(10.0f, player);  // 60 before the hit
    EXPECT_TRUE(ai.playerAttacked);
    EXPECT_TRUE(ai.damaged);
    EXPECT_EQ(ai.target.get(), &player->transform());
    EXPECT_TRUE(until([&] { return ai.isRoutineRunning("AttackTarget"); }, 1.0f));
}

// Brackets the edge of the view from both sides: 116 degrees off the facing is seen and 118 is
// not. A sprinting player is noticed even at 170.
TEST_F(NpcTest, ThePlayerBehindAnUnalertedNpcIsNotSeenPastAbout117Degrees) {
    struct Case {
        float degrees;
        bool sprint;
        bool seen;
    };
    for (const Case c :
         {Case{110.0f, false, true}, Case{116.0f, false, true}, Case{118.0f, false, false},
          Case{170.0f, false, false}, Case{170.0f, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.degrees << "° sprint " << c.sprint);
        // Out of range while it settles, so nothing alerts it first.
        AI& ai = npc({0, 0, 0}, 0.0f, [](AI& a) {
            a.factionNum = 2;
            a.attackRange = 1.0f;
        });
        seconds(1.5f);
        // Both range fields are raised together, so the player 8 units away is within range
        // whichever of them the sight check reads.
        ai.attackRange = ai.attackRangeAmt = 30.0f;
        // The aim point (a quarter of the capsule up) `degrees` off the facing, level with the eye.
        const float capsule = walker->capsuleHeight();
        const float r = 8.0f;
        const Vec3 eye = ai.transform().position() + Vec3{0, ai.eyeHeight, 0};
        const float a = c.degrees * math::kDeg2Rad;
        // The NPC faces +z, so the angle is measured from that axis. For 110 degrees the offset is
        // about (7.5, 0, -2.7): to the side and slightly behind. Keeping y at eye height makes the
        // angle purely horizontal.
        const Vec3 aim = eye + Vec3{std::sin(a) * r, 0.0f, std::cos(a) * r};
        placePlayer(aim - Vec3{0, 0.91f + 0.25f * capsule, 0});
        walker->sprintActive = c.sprint;
        ai.CanSeeTarget();
        // The target and its eye height are set by hand, in place of the closest-target search.
        // The second call therefore decides the result, and no frame is stepped before the checks
        // that could let a routine change it.
        ai.target = &player->transform();
        ai.targetEyeHeight = 0.25f * capsule;
        ai.CanSeeTarget();
        walker->sprintActive = false;
        EXPECT_EQ(ai.targetVisible, c.seen);
        EXPECT_EQ(ai.playerIsBehind, !c.seen);
        world->destroy(ai.gameObject());
        frame();
    }
}

TEST_F(NpcTest, ShotsAreHeardWithinListenRangeUnlessSilenced) {
    struct Case {
        float distance;
        bool silenced;
        bool heard;
    };
    for (const Case c :
         {Case{20.0f, false, true}, Case{20.0f, true, false}, Case{35.0f, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.distance << " silenced " << c.silenced);
        // Facing away from the player, on the far side of the cover wall: it can only hear.
        AI& ai = npc({0, 0, 14}, 0.0f, [](AI& a) { a.factionNum = 2; });
        // The NPC is at z 14 and faces +z, so the player ends up behind it: at z -6 for distance
        // 20 and z -21 for 35. The first must be inside the listening range and the second
        // outside.
        placePlayer({0, 0, 14 - c.distance});
        seconds(1.5f);
        kit::WeaponBehavior* gun = body->weapons()->current();
        ASSERT_NE(gun, nullptr);
        // The silencer flag is set before the shot time, so the agent cannot catch a fresh shot
        // that still counts as loud.
        gun->silentShots = c.silenced;
        gun->shootStartTime = Time::time();
        seconds(0.4f);
        EXPECT_EQ(ai.heardPlayer, c.heard);
        EXPECT_EQ(ai.isRoutineRunning("AttackTarget"), c.heard);
        if (c.heard) {
            EXPECT_TRUE(ai.trace().contains(NpcMode::Attacking, "heard the player"));
        }
        gun->silentShots = false;
        // The gun belongs to the player and outlives the case. Moving the shot time into the past
        // keeps the next NPC from hearing this case's shot.
        gun->shootStartTime = -10.0f;
        world->destroy(ai.gameObject());
        frame();
    }
}

// The two halves place an NPC just outside and just inside a shootRange of 15. Both attack the
// player, but only the nearer one may fire.
TEST_F(NpcTest, ItShootsOnlyWithinShootRangeAndFacingItsTarget) {
    placePlayer({20, 0, 0}, 180.0f);
    // 15.5 away: chased, never shot at.
    AI& far = npc({20, 0, 15.5f}, 180.0f, [](AI& a) {
        a.factionNum = 2;
        a.shootRange = 15.0f;
        a.runSpeed = 0.0f;  // stays where it is, so the distance holds
    });
    auto* farGun = far.getComponent<kit::NPCAttack>();
    seconds(4.0f);
    EXPECT_TRUE(far.isRoutineRunning("AttackTarget"));
    EXPECT_EQ(farGun->shotsFired, 0);
    // The first NPC has to go before the second half, or its presence could affect who is shot at
    // and by whom.
    world->destroy(far.gameObject());
    frame();

    // 14.9 away, facing it: a shot cycle starts with the attack animation.
    AI& near = npc({20, 0, 14.9f}, 180.0f, [](AI& a) {
        a.factionNum = 2;
        a.shootRange = 15.0f;
        a.runSpeed = 0.0f;
    });
    auto* gun = near.getComponent<kit::NPCAttack>();
    // With no spread and a player that can be hurt, a shot that is fired must also show up as lost
    // hit points below.
    gun->inaccuracy = 0.0f;
    body->invulnerable = false;
    EXPECT_TRUE(until([&] { return gun->shotsFired > 0; }, 4.0f));
    // After a shot attackTime lies ahead of the clock.
    EXPECT_GT(near.attackTime, Time::time());
    seconds(0.5f);
    EXPECT_LT(body->hitPoints, body->maxHitPoints);  // the shots reach the player's body
}

TEST_F(NpcTest, ALostTargetIsSearchedForSixSecondsThenGivenUp) {
    // The player is about 17 away and some 62 degrees off the NPC's facing, well inside the view
    // that ends near 117, so it is seen from the start.
    placePlayer({15, 0, 12}, 180.0f);
    AI& ai = npc({0, 0, 20}, 180.0f, [](AI& a) {
        a.factionNum = 2;
        a.runSpeed = 0.0f;  // it cannot reach the player's last position
        a.walkSpeed = 0.0f;
    });
    ASSERT_TRUE(until([&] { return ai.targetVisible; }, 3.0f));
    placePlayer({0, 0, 8});  // behind the cover wall, out of sight
    frames(2);
    ASSERT_TRUE(until([&] { return !ai.targetVisible; }, 1.0f));
    // The timeout is set to six seconds after the target was lost, so subtracting 6 gives back
    // that moment. Lost at 5.0, for example, the timeout is 11.0 and the NPC must give up between
    // 10.5 and 11.5.
    const float lost = ai.timeout - 6.0f;
    EXPECT_TRUE(until([&] { return ai.mode() == NpcMode::Searching; }, 1.0f));
    EXPECT_TRUE(until([&] { return !ai.isRoutineRunning("AttackTarget"); }, 8.0f));
    EXPECT_NEAR(Time::time() - lost, 6.0f, 0.5f);
    EXPECT_TRUE(ai.trace().contains(NpcMode::GivingUp, "lost its target"));
    EXPECT_EQ(ai.target.get(), nullptr);
    EXPECT_TRUE(ai.isRoutineRunning("StandWatch"));
}

TEST_F(NpcTest, HostileNpcsFightAndADeadOneIsDroppedFromEverything) {
    player->setActive(false);
    AI& red = npc({-6, 0, -5}, 90.0f, [](AI& a) { a.factionNum = 2; });
    AI& blue = npc({6, 0, -5}, -90.0f, [](AI& a) { a.factionNum = 3; });
    auto* redHp = red.getComponent<kit::CharacterDamage>();
    auto* blueHp = blue.getComponent<kit::CharacterDamage>();
    // A huge number of hit points fixes the winner, so the checks below can name blue as the dead
    // one whatever the order of shots.
    redHp->hitPoints = 1e6f;
    EXPECT_TRUE(until([&] { return blueHp->dead; }, 30.0f));
    EXPECT_FALSE(blue.enabled());
    // Death has to take the agent off the registry's list as well as disable it, since other
    // agents choose their targets from that list.
    EXPECT_FALSE(registry->contains(blue));
    EXPECT_TRUE(blue.trace().contains(NpcMode::Dead, "killed by NPC"));
    EXPECT_FALSE(blue.isRoutineRunning("StandWatch"));
    EXPECT_FALSE(blue.isRoutineRunning("PlayFootSteps"));
    // The winner drops its dead target and goes back to its post.
    EXPECT_TRUE(until([&] { return !red.isRoutineRunning("AttackTarget"); }, 3.0f));
    EXPECT_EQ(red.TargetAIComponent.get(), nullptr);
}

TEST_F(NpcTest, ADeactivatedNpcStopsItsRoutinesAndStartsOverWhenShownAgain) {
    placePlayer({0, 0, 0}, 180.0f);
    AI& ai = npc({0, 0, 8}, 180.0f, [](AI& a) { a.factionNum = 2; });
    // attackFinished is false only while a shot is in progress. Waiting for it makes sure the
    // object is switched off halfway through the Shoot routine.
    ASSERT_TRUE(until([&] { return !ai.attackFinished; }, 4.0f));  // mid-shot
    ai.gameObject().setActive(false);
    EXPECT_FALSE(ai.isRoutineRunning("AttackTarget"));
    EXPECT_FALSE(ai.isRoutineRunning("Shoot"));
    ai.gameObject().setActive(true);
    // Switching off stopped Shoot before its end, so the flag has to be put back when the object
    // is shown again. The agent then goes through the spawn wait and the idle second once more,
    // which is why 3 s are allowed for the attack.
    EXPECT_TRUE(ai.attackFinished);  // no shot is in progress any more
    EXPECT_TRUE(ai.isRoutineRunning("SpawnNPC"));
    EXPECT_TRUE(until([&] { return ai.isRoutineRunning("AttackTarget"); }, 3.0f));
}

TEST_F(NpcTest, TheDebugMarkersAreDrawnOnlyWithDrawDebugGizmos) {
    AI& ai = npc({6, 0, -4}, 0.0f, [](AI& a) { a.factionNum = 2; });
    seconds(0.5f);
    // Segments that lie 0.2 from `centre` (a marker sphere's rim).
    auto sphereAt = [](const Vec3& centre) {
        int n = 0;
        for (const DebugLine& l : DebugDraw::lines())
            n += std::fabs(math::distance(l.from, centre) - 0.2f) < 1e-3f &&
                 std::fabs(math::distance(l.to, centre) - 0.2f) < 1e-3f;
        return n;
    };
    // The line list is shared by the whole program, so it is emptied before the first count and
    // again at the end, leaving nothing for another test to find.
    DebugDraw::clear();
    frame();
    EXPECT_EQ(sphereAt(ai.transform().position()), 0);
    ai.drawDebugGizmos = true;
    frame();
    EXPECT_GT(sphereAt(ai.transform().position()), 8);                                // yellow, at its feet
    EXPECT_GT(sphereAt(ai.transform().position() + Vec3{0, ai.eyeHeight, 0}), 8);  // red, at its eye
    EXPECT_GT(sphereAt(ai.lastVisibleTargetPosition), 8);
    DebugDraw::clear();
}

TEST_F(NpcTest, ValidateReportsAFirstWaypointOutsideItsGroup) {
    struct Case {
        int first;
        bool reported;
    };
    // The group has three waypoints, so 1 and 3 are the outermost valid numbers, while 0 and 4 are
    // the nearest invalid ones on either side.
    for (const Case c : {Case{1, false}, Case{3, false}, Case{0, true}, Case{4, true}}) {
        SCOPED_TRACE(c.first);
        const std::string text = R"({"scene": "Check", "objects": [
            {"name": "NPC Manager", "components": [{"type": "NPCRegistry"}]},
            {"id": "route", "name": "Route", "components": [{"type": "WaypointGroup", "fields": {"waypoints": [{"ref": "a"}, {"ref": "b"}, {"ref": "c"}]}}],
             "children": [{"id": "a", "name": "A"}, {"id": "b", "name": "B"}, {"id": "c", "name": "C"}]},
            {"name": "Guard", "components": [{"type": "AI", "fields": {"waypointGroup": {"ref": "route"}, "firstWaypoint": )" +
                                 std::to_string(c.first) + R"(}}]}]})";
        AssetProblems problems;
        ParseOptions options;
        options.assetsRoot = assetsDir();
        SceneDescription scene = parseSceneText(text, "check", problems, options);
        // Parsing and checking write to the same list. It must be empty here, so that whatever is
        // found afterwards comes from checkNpcScene.
        ASSERT_TRUE(problems.empty());
        game::checkNpcScene(scene, problems);
        // The size is asserted, not just expected, because problems[0] is read next and an empty
        // list has no such element.
        ASSERT_EQ(problems.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(problems[0].objectPath, "Guard");
            EXPECT_EQ(problems[0].field, "firstWaypoint");
            EXPECT_NE(problems[0].message.find("outside 1..3"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace npctest
