// The soldier: sight, hearing, reaction and bursts.

#include "engine/platform/LogSinks.h"
#include "tests/kit/KitTestWorld.h"

namespace kittest {
namespace {

// Puts a soldier with a brain at a chosen distance and yaw from the player's rig, steps the world
// for a set time, then reads the soldier's state, its shot counters and the player's hit points.
// SetUp lays the floor and builds the rig first, so the tests on this fixture begin with a player
// already in the scene. Walls, gunfire and direct damage then decide whether the soldier is
// alerted by sight, by sound or by a hit. The last test uses a bare fixture instead, because it
// needs the soldier to exist before the player does.
class SoldierTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        floor();
        makeRig();
        frames(5);
    }
    SoldierParts soldierAt(float z, float yaw) {
        SoldierParts s = makeSoldier({0.0f, 0.0f, z}, yaw, 100.0f, true, /*withBrain=*/true);
        // Without spread the shots can be counted exactly: the first test expects every shot fired
        // to be a hit.
        s.soldier->inaccuracy = 0.0f;
        return s;
    }
};

TEST_F(SoldierTest, SeesThePlayerAheadReactsThenFiresBursts) {
    SoldierParts s = soldierAt(20.0f, 180.0f);
    // Ten frames are about 0.17 s at 60 Hz: long enough for a think to notice the player, but
    // shorter than the reaction time.
    frames(10);
    EXPECT_TRUE(s.soldier->targetVisible);
    EXPECT_EQ(s.soldier->state, Soldier::State::Alert);
    EXPECT_EQ(s.soldier->shotsFired, 0);  // still reacting
    seconds(s.soldier->reactionTime + 0.5f);
    EXPECT_GE(s.soldier->shotsFired, s.soldier->burstSize);
    // The window may just reach the start of the next burst, so one extra shot is tolerated.
    EXPECT_LE(s.soldier->shotsFired, s.soldier->burstSize + 1);  // then a pause
    EXPECT_EQ(s.soldier->shotsHit, s.soldier->shotsFired);
    EXPECT_NEAR(rig.body->hitPoints, 1000.0f - s.soldier->shotDamage * s.soldier->shotsFired, 1e-3f);
}

TEST_F(SoldierTest, AWallBlocksSightAndTheSoldierStaysIdle) {
    // The wall stands halfway to the soldier. It reaches from the ground to a height of 3 and from
    // x -3 to 3, so it covers the straight line between the two.
    box("Wall", {0.0f, 1.5f, 10.0f}, {6.0f, 3.0f, 0.3f});
    SoldierParts s = soldierAt(20.0f, 180.0f);
    seconds(2.0f);
    EXPECT_FALSE(s.soldier->targetVisible);
    EXPECT_EQ(s.soldier->state, Soldier::State::Idle);
    EXPECT_EQ(s.soldier->shotsFired, 0);
    EXPECT_FLOAT_EQ(rig.body->hitPoints, 1000.0f);
}

TEST_F(SoldierTest, FacingAwayItDoesNotSeeButHearsGunfireAndTurns) {
    SoldierParts s = soldierAt(20.0f, 0.0f);  // looking away from the player
    seconds(1.0f);
    // Being idle after a full second shows that the later alert comes from the shot and not from
    // sight.
    EXPECT_EQ(s.soldier->state, Soldier::State::Idle);
    // The player fires into the air.
    aimAt({0.0f, 30.0f, 5.0f});
    frame();
    input->scripted().tap("Fire");
    seconds(0.3f);
    EXPECT_TRUE(s.soldier->heardPlayer);
    EXPECT_EQ(s.soldier->state, Soldier::State::Alert);
    seconds(2.0f);
    // Hearing comes first and sight follows: the soldier has to turn round before it can see the
    // player and open fire.
    EXPECT_TRUE(s.soldier->targetVisible);
    EXPECT_GT(s.soldier->shotsFired, 0);
}

TEST_F(SoldierTest, SilentShotsAreNotHeardAndOutOfRangeIsNotSeen) {
    SoldierParts s = soldierAt(20.0f, 0.0f);
    // Distance and facing match the previous test, so the missing noise alone accounts for the
    // soldier staying idle.
    rig.weapons->current()->silentShots = true;
    aimAt({0.0f, 30.0f, 5.0f});
    frame();
    input->scripted().tap("Fire");
    seconds(0.5f);
    EXPECT_EQ(s.soldier->state, Soldier::State::Idle);
    // This one faces the player with nothing between them, which leaves range as the only reason
    // not to see.
    SoldierParts far = soldierAt(60.0f, 180.0f);  // beyond sightRange 45
    seconds(1.0f);
    EXPECT_EQ(far.soldier->state, Soldier::State::Idle);
}

TEST_F(SoldierTest, ASoldierShotFromBeyondItsSightAndHearingTurnsAndKeepsLooking) {
    SoldierParts s = soldierAt(60.0f, 0.0f);  // beyond sight (45) and hearing (35), facing away
    seconds(0.5f);
    // The second argument is where the damage came from. Neither sight nor hearing reaches 60
    // units, so this is the soldier's only clue about where to turn.
    s.health->applyDamage(10.0f, rig.player->transform().position());
    seconds(1.0f);  // several thinks later
    EXPECT_EQ(s.soldier->state, Soldier::State::Alert);
    // With yaw 0 the soldier started out looking along +z. A forward z below -0.9 means it now
    // looks within about 26 degrees of -z, the player's side.
    EXPECT_LT(s.soldier->transform().forward().z, -0.9f);  // turned towards the shot
    // Together with the second above, this wait brings the time since the hit to forgetTime, the
    // last point where it must still be alert.
    seconds(s.soldier->forgetTime - 1.0f);
    EXPECT_EQ(s.soldier->state, Soldier::State::Alert);
    seconds(1.5f);  // nothing seen or heard since: it gives up
    EXPECT_EQ(s.soldier->state, Soldier::State::Idle);
}

TEST_F(SoldierTest, OutOfSightAndEarshotItForgetsThePlayerAfterForgetTime) {
    // Alerted by sight, or by gunfire from behind a wall; then nothing more is seen or heard.
    struct Case {
        const char* how;
        float yaw;  // 180 faces the player
        // True puts the wall up before the soldier exists, so only sound can alert it. False adds
        // the wall after the alert, to cut off a sight already gained.
        bool wallFirst;
    } cases[] = {{"seen", 180.0f, false}, {"heard", 0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case needs a new world, or the previous wall, soldier and alert would carry over.
        TearDown();
        SetUp();
        if (c.wallFirst) box("Wall", {0.0f, 1.5f, 10.0f}, {6.0f, 3.0f, 0.3f});
        SoldierParts s = soldierAt(20.0f, c.yaw);
        // A short memory lets the checks below fall on both sides of it: still alert 1 s after the
        // wall goes up, idle 2 s later.
        s.soldier->forgetTime = 2.0f;
        s.soldier->shotDamage = 0.0f;  // the player must live through it
        frames(10);
        if (c.wallFirst) {
            aimAt({0.0f, 30.0f, 5.0f});
            frame();
            input->scripted().tap("Fire");
        }
        seconds(0.5f);
        ASSERT_EQ(s.soldier->state, Soldier::State::Alert);
        if (!c.wallFirst) box("Wall", {0.0f, 1.5f, 10.0f}, {6.0f, 3.0f, 0.3f});
        seconds(1.0f);
        EXPECT_FALSE(s.soldier->targetVisible);
        EXPECT_EQ(s.soldier->state, Soldier::State::Alert);  // not yet
        seconds(2.0f);
        EXPECT_EQ(s.soldier->state, Soldier::State::Idle);
        EXPECT_FALSE(s.soldier->heardPlayer);
        // Once it has forgotten, the count must stand still. It is compared with itself because
        // the soldier seen first may already have fired.
        const int shots = s.soldier->shotsFired;
        seconds(1.0f);
        EXPECT_EQ(s.soldier->shotsFired, shots);
    }
}

TEST_F(SoldierTest, AHitProvokesAndADeadSoldierStopsFiring) {
    SoldierParts s = soldierAt(20.0f, 0.0f);
    frames(5);
    s.health->applyDamage(10.0f, rig.player->transform().position());
    // No frame passes between the damage and this check, so the hit itself must change the state,
    // not a later think.
    EXPECT_EQ(s.soldier->state, Soldier::State::Alert);
    seconds(2.0f);
    EXPECT_GT(s.soldier->shotsFired, 0);
    s.health->applyDamage(500.0f, {});
    // Shots and hit points are read after the killing blow, so any later burst would show up as a
    // difference.
    const int shots = s.soldier->shotsFired;
    const float hp = rig.body->hitPoints;
    seconds(2.0f);
    EXPECT_EQ(s.soldier->shotsFired, shots);
    EXPECT_FLOAT_EQ(rig.body->hitPoints, hp);
    EXPECT_EQ(dieCalls(s), 1);
}

// Without the fixture's rig: a soldier alone in the scene, then the player arrives.
class LoneSoldierTest : public KitTest {};

TEST_F(LoneSoldierTest, ASoldierWithoutAPlayerSaysSoOnceAndFindsOneThatArrivesLater) {
    LogCapture log;
    // The order matters: the soldier thinks for two seconds before makeRig, so its searches for a
    // player come up empty.
    floor();
    SoldierParts s = makeSoldier({0.0f, 0.0f, 20.0f}, 180.0f, 100.0f, true, /*withBrain=*/true);
    s.soldier->inaccuracy = 0.0f;
    seconds(2.0f);  // twenty rounds of thinking
    EXPECT_EQ(s.soldier->state, Soldier::State::Idle);
    EXPECT_EQ(log.count("Soldier on \"Soldier\" found no active \"FPS Player\""), 1u);
    makeRig();
    seconds(1.0f);
    EXPECT_TRUE(s.soldier->targetVisible);
    EXPECT_EQ(s.soldier->state, Soldier::State::Alert);
    // The shorter text matches the same message whatever the names in it, so it also shows that
    // nothing was added once the player had arrived.
    EXPECT_EQ(log.count("found no active"), 1u);
}

}  // namespace
}  // namespace kittest
