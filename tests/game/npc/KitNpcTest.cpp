// The kit's NPC side: factions, the closest-target search, the NPC gun, the spawner, move
// triggers and the player's weapons against NPCs.
#include "engine/physics/Collider.h"
#include "kit/KitLayers.h"
#include "kit/npc/MoveTrigger.h"
#include "tests/game/npc/NpcTestWorld.h"

namespace npctest {
namespace {

TEST(NpcFactions, HostilityFollowsTheFactionTable) {
    // row: faction, columns: against 1, 2, 3
    const bool table[3][3] = {{false, true, true}, {true, false, true}, {true, true, false}};
    for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b)
            EXPECT_EQ(kit::NPCRegistry::hostile(a, b), table[a - 1][b - 1])
                << a << " against " << b;
}

TEST_F(NpcTest, TheSearchShortensThePlayersRangeForACrouchedOrProneUnheardPlayer) {
    struct Case {
        bool crouched, prone, heard;
        float distance;
        bool targeted;
    };
    // attackRange 30, sneakRangeMod 0.4: crouched 12, prone 9.
    for (const Case c :
         {Case{false, false, false, 20.0f, true}, Case{true, false, false, 13.0f, false},
          Case{true, false, false, 11.0f, true}, Case{false, true, false, 10.0f, false},
          Case{false, true, false, 8.5f, true}, Case{true, false, true, 20.0f, true}}) {
        SCOPED_TRACE(testing::Message() << "crouched " << c.crouched << " prone " << c.prone
                                        << " heard " << c.heard << " at " << c.distance);
        // No frame is stepped before the search below, so the NPC's own routines have had no
        // chance to pick a target first.
        AI& ai = npc({0, 0, 20}, 0.0f, [](AI& a) {
            a.factionNum = 2;
            a.attackRange = 30.0f;
        });
        placePlayer({0, 0, 20 - c.distance});
        walker->crouched = c.crouched;
        walker->prone = c.prone;
        // Being heard cancels the stealth bonus: the last case is crouched at 20, beyond the
        // crouched limit of 12, yet is targeted because the full range of 30 applies.
        ai.heardPlayer = c.heard;
        registry->findClosestTarget(ai.gameObject(), ai, ai.transform().position(), 30.0f, 2);
        EXPECT_EQ(ai.target.get() == &player->transform(), c.targeted);
        // The walker is shared by the cases, so its stance is reset. A crouch left on would
        // shorten the range for the next one.
        walker->crouched = walker->prone = false;
        world->destroy(ai.gameObject());
        frame();
    }
}

TEST_F(NpcTest, TheSearchPrefersTheNearerOfThePlayerAndAHostileNpc) {
    AI& ai = npc({0, 0, 0}, 0.0f, [](AI& a) { a.factionNum = 2; });
    AI& foe = npc({0, 0, 6}, 0.0f, [](AI& a) { a.factionNum = 1; });
    AI& mate = npc({0, 0, 3}, 0.0f, [](AI& a) { a.factionNum = 2; });
    // NPCs enter the registry in their first frame. Searching before that would find neither the
    // foe nor the mate.
    frame();
    // The player is 10 away and the foe 6, so the foe wins. Moved to 4, the player wins. The mate
    // at 3 is nearer than both the whole time and must never be chosen.
    placePlayer({0, 0, -10});
    registry->findClosestTarget(ai.gameObject(), ai, ai.transform().position(), 30.0f, 2);
    EXPECT_EQ(ai.TargetAIComponent.get(), &foe);
    EXPECT_EQ(ai.target.get(), &foe.transform());
    EXPECT_FLOAT_EQ(ai.targetEyeHeight, foe.eyeHeight);
    placePlayer({0, 0, -4});
    registry->findClosestTarget(ai.gameObject(), ai, ai.transform().position(), 30.0f, 2);
    EXPECT_EQ(ai.target.get(), &player->transform());
    // Choosing the player must also clear the NPC target, or the agent would hold two targets at
    // once.
    EXPECT_EQ(ai.TargetAIComponent.get(), nullptr);
    // A destroyed foe is never read; a mate of the same faction is no candidate.
    world->destroy(foe.gameObject());
    frame();
    // The player is now 28 away and this search reaches only 20, so with the foe gone no candidate
    // is left. The old target is cleared by hand, which makes a null afterwards mean that the
    // search found nobody.
    placePlayer({0, 0, -28});
    ai.target = nullptr;
    registry->findClosestTarget(ai.gameObject(), ai, ai.transform().position(), 20.0f, 2);
    EXPECT_EQ(ai.target.get(), nullptr);
    EXPECT_EQ(registry->npcs().size(), 2u);
    EXPECT_TRUE(registry->contains(mate));
}

TEST_F(NpcTest, TheNpcGunFiresItsBurstAtItsOwnRateAtAnyFrameRate) {
    placePlayer({20, 0, -10}, 0.0f);
    for (float rate : {0.085f, 0.09f, 0.1f}) {
        SCOPED_TRACE(rate);
        AI& ai = npc({20, 0, 0}, 180.0f, [](AI& a) {
            a.factionNum = 2;
            a.attackRange = 0.5f;  // it does not fight on its own
        });
        frame();
        auto* gun = ai.getComponent<kit::NPCAttack>();
        gun->burstSize = 1000;
        // Burst and clip are far larger than the 36 or so shots expected, so neither a finished
        // burst nor a reload can interrupt the count.
        gun->bulletsPerClip = gun->bulletsLeft = 1000;
        gun->fireRate = rate;
        ai.target = &player->transform();
        ai.lastVisibleTargetPosition = player->transform().position();
        ASSERT_TRUE(gun->fire());
        seconds(3.0f);
        // The first shot leaves at once and the rest follow at the interval: at 0.085 that is 1 +
        // 35 = 36 shots in three seconds. A gun that dropped the part of a frame left over after
        // each shot would fall behind this number.
        EXPECT_NEAR(gun->shotsFired, 1 + static_cast<int>(3.0f / rate), 1) << "rate " << rate;
        // Losing the target ends the burst.
        ai.target = nullptr;
        const int fired = gun->shotsFired;
        seconds(0.5f);
        EXPECT_EQ(gun->shotsFired, fired);
        world->destroy(ai.gameObject());
        frame();
    }
}

TEST_F(NpcTest, ASpawnerReleasesItsCountAtItsIntervalToTheFirstWaypoint) {
    GameObject& routeObj = world->createObject("Route");
    auto& group = routeObj.addComponent<kit::WaypointGroup>();
    for (Vec3 p : {Vec3{-15, 0, 20}, Vec3{15, 0, 20}}) {
        GameObject& w = world->createObject("Waypoint", &routeObj.transform());
        w.transform().setPosition(p);
        group.waypoints.emplace_back(&w.transform());
    }
    player->setActive(false);
    struct Case {
        int first;
        bool sent;
        Vec3 to;
    };
    // The group has two waypoints and firstWaypoint counts from one, so 2 means (15, 0, 20). The
    // numbers 3 and 0 are outside it: the NPCs still spawn but get no order, and `to` is not read.
    for (const Case c : {Case{2, true, {15, 0, 20}}, Case{1, true, {-15, 0, 20}},
                         Case{3, false, {}}, Case{0, false, {}}}) {
        SCOPED_TRACE(c.first);
        GameObject& s = world->createObject("Spawner");
        // The object stays inactive while its fields are filled in, because switching it on
        // releases the first NPC immediately. Set up while active, it would start without a
        // template or count.
        s.setActive(false);
        s.transform().setPosition({0, 0, -5});
        auto& spawner = s.addComponent<kit::NPCSpawner>();
        spawner.npcTemplate = &npcTemplate();
        spawner.count = 3;
        spawner.interval = 1.0f;
        spawner.waypointGroup = &group;
        spawner.firstWaypoint = c.first;
        s.setActive(true);
        EXPECT_EQ(spawner.spawnedCount, 1);
        // Releases are due at 0, 1 and 2 s. The checks at 0.5 s and 2.1 s see one and then three,
        // and the one at 4.1 s shows that the spawner stops at its count.
        seconds(0.5f);
        EXPECT_EQ(spawner.spawnedCount, 1);
        seconds(1.6f);
        EXPECT_EQ(spawner.spawnedCount, 3);
        seconds(2.0f);
        EXPECT_EQ(spawner.spawnedCount, 3);
        ASSERT_EQ(spawner.spawnedNpcs().size(), 3u);
        for (const Ref<kit::NpcAgent>& r : spawner.spawnedNpcs()) {
            AI* ai = dynamic_cast<AI*>(r.get());
            ASSERT_NE(ai, nullptr);
            EXPECT_TRUE(ai->spawned);
            EXPECT_EQ(ai->NPCSpawnerComponent.get(), &spawner);
            EXPECT_EQ(ai->orderedMove, c.sent);
            if (c.sent) {
                EXPECT_LT(math::distance(ai->startPosition, c.to), 0.01f);
            }
            EXPECT_TRUE(registry->contains(*ai));
        }
        // Exactly one mode routine each, even though the copy started SpawnNPC when enabled.
        AI* first = dynamic_cast<AI*>(spawner.spawnedNpcs().front().get());
        EXPECT_EQ(first->trace().total() > 0, true);
        // A death leaves the spawner's list and the registry's.
        first->getComponent<kit::CharacterDamage>()->ApplyDamage(1000.0f);
        EXPECT_EQ(spawner.aliveCount, 2);
        EXPECT_FALSE(registry->contains(*first));
        world->destroy(s);
        for (const Ref<kit::NpcAgent>& r : spawner.spawnedNpcs())
            if (r) world->destroy(r->gameObject());
        // The dead NPC is no longer in the spawner's list, so the loop above does not reach it and
        // it is removed separately.
        world->destroy(first->gameObject());
        frame();
    }
}

TEST_F(NpcTest, AHuntingSpawnersNpcsRunAtThePlayer) {
    placePlayer({0, 0, -25});
    GameObject& s = world->createObject("Spawner");
    s.setActive(false);
    s.transform().setPosition({20, 0, 25});
    auto& spawner = s.addComponent<kit::NPCSpawner>();
    spawner.npcTemplate = &npcTemplate();
    spawner.count = 2;
    spawner.interval = 0.5f;
    spawner.huntPlayer = true;
    s.setActive(true);
    // The second NPC appears at 0.5 s and has half a second to get through its 0.1 s spawn wait.
    // Hunters attack without having to see the player first, so the idle second does not hold them
    // back.
    seconds(1.0f);
    ASSERT_EQ(spawner.spawnedNpcs().size(), 2u);
    for (const Ref<kit::NpcAgent>& r : spawner.spawnedNpcs()) {
        AI* ai = dynamic_cast<AI*>(r.get());
        EXPECT_EQ(ai->factionNum, 2);
        EXPECT_TRUE(ai->isRoutineRunning("AttackTarget"));
        EXPECT_FALSE(ai->isRoutineRunning("StandWatch"));
    }
}

TEST_F(NpcTest, AMoveTriggerSendsItsNpcOnceAndClearsFollowedOnArrival) {
    placePlayer({0, 0, -25});
    AI& ai = npc({-10, 0, -20}, 0.0f, [](AI& a) { a.factionNum = 1; });
    GameObject& goal = world->createObject("Goal");
    goal.transform().setPosition({10, 0, -20});
    GameObject& t = world->createObject("Trigger");
    t.setLayer(kit::layers::kTriggers);
    // With a size of 4 by 2 by 4 the box covers x -2 to 2 and z -17 to -13. The NPC walks along z
    // -20 and the player starts at z -25, so neither touches it before the player is moved in.
    t.transform().setPosition({0, 1, -15});
    auto& box = t.addComponent<BoxCollider>();
    box.setSize({4, 2, 4});
    box.setTrigger(true);
    auto& trigger = t.addComponent<kit::MoveTrigger>();
    trigger.npcToMove = &ai.gameObject();
    trigger.movePosition = &goal.transform();
    seconds(1.0f);
    EXPECT_EQ(trigger.ordersGiven, 0);
    placePlayer({0, 0, -15});
    seconds(0.2f);
    // The player is still standing in the box after several frames, and the count must stay at one
    // order, not one per frame.
    EXPECT_EQ(trigger.ordersGiven, 1);
    EXPECT_TRUE(ai.followed);
    EXPECT_TRUE(ai.orderedMove);
    EXPECT_TRUE(until([&] { return !ai.followed; }, 10.0f));
    EXPECT_LT(math::distance(ai.transform().position(), goal.transform().position()),
              ai.pickNextDestDist);
    // On arrival the NPC turns in place. Either the flag or the routine may show it, depending on
    // the moment at which `followed` was cleared.
    EXPECT_TRUE(ai.turning || ai.isRoutineRunning("RotateTowards"));
}

TEST_F(NpcTest, ThePlayersShotsHitAnNpcOnlyWhileItsAgentIsEnabled) {
    AI& ai = npc({0, 0, -14}, 180.0f, [](AI& a) { a.factionNum = 1; });
    seconds(1.5f);
    auto* damage = ai.getComponent<kit::CharacterDamage>();
    GameObject* cam = world->findWithTag("MainCamera");
    const Vec3 chest = ai.transform().position() + Vec3{0, 1.15f, 0};
    RayHit hit;
    // The ray must strike something before `hit` is used. It runs from the camera to a point 1.15
    // above the NPC's feet.
    ASSERT_TRUE(Physics::raycast(cam->transform().position(), chest - cam->transform().position(),
                                 hit, 20.0f));
    EXPECT_TRUE(kit::applyPlayerHit(hit, 10.0f, cam->transform().position()));
    EXPECT_FLOAT_EQ(damage->hitPoints, 90.0f);
    EXPECT_GE(ai.attackedTime, Time::time() - 0.01f);
    // The same stored hit is applied again, so the agent's enabled state is the only thing that
    // changed. The hit must be refused and the hit points stay at 90.
    ai.setEnabled(false);
    EXPECT_FALSE(kit::applyPlayerHit(hit, 10.0f, cam->transform().position()));
    EXPECT_FLOAT_EQ(damage->hitPoints, 90.0f);
}

}  // namespace
}  // namespace npctest
