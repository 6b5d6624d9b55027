// The player body: the one-shot failure report, auto fire, damage, going down and the use ray.

#include "engine/platform/LogSinks.h"
#include "tests/kit/KitTestWorld.h"

namespace kittest {
namespace {

// Drives the player body through hit points, saved settings and scripted input, then reads what it
// reports and what the first gun does. Failures are counted by a GameStat on an object named
// "Scripts", which scripts() creates and the body looks up by name. Tests that go through a table
// of cases rebuild the world each time, because the report and the shot counters belong to one
// run. Settings are written before the rig is made, except where a test changes them mid-run on
// purpose.
class PlayerBodyTest : public KitTest {
protected:
    // The world owns the component, so the pointer is good only until the next TearDown. The
    // looped test below fetches it again for each case.
    GameStat* scripts() {
        GameObject& s = world->createObject("Scripts");
        return &s.addComponent<GameStat>();
    }
};

TEST_F(PlayerBodyTest, FailureIsReportedInTheFirstFrameBelowTwoAndNeverAgain) {
    struct Case {
        float hitPoints;
        int fails;
    };
    // The limit is strict: 1.9 reports a failure and 2.0 does not. Zero and -50 show that a deeper
    // fall still counts as one.
    for (const Case c : {Case{1.9f, 1}, Case{2.0f, 0}, Case{0.0f, 1}, Case{-50.0f, 1}, Case{1000.0f, 0}}) {
        SCOPED_TRACE(c.hitPoints);
        TearDown();
        SetUp();
        GameStat* gs = scripts();
        floor();
        makeRig();
        // The first frame arms the report, and the drop in hit points has to come after that.
        frame();
        EXPECT_TRUE(rig.body->failReportArmed());
        rig.body->hitPoints = c.hitPoints;
        frame();
        EXPECT_EQ(gs->fails, c.fails);  // in that very frame
        // Healing and falling again later in the run reports nothing more.
        rig.body->hitPoints = 500.0f;
        frames(2);
        rig.body->hitPoints = 1.0f;
        frames(3);
        // The result is the same for every case. After 1.9, 0 or -50 the report was already used
        // up; after 2.0 or 1000 this fall to 1 is the first real one.
        EXPECT_EQ(gs->fails, 1);
    }
}

TEST_F(PlayerBodyTest, FailureWithoutAMissionControllerDisarmsAndSaysSoOnce) {
    LogCapture log;
    floor();
    makeRig();
    world->createObject("Scripts");  // no mission controller on it
    frame();
    rig.body->hitPoints = 1.0f;
    frame();
    // The report is used up even though nobody received it, which is why the late controller below
    // still reads 0 fails.
    EXPECT_FALSE(rig.body->failReportArmed());
    // A controller that turns up later is not told: the report was made (to nobody).
    EXPECT_EQ(log.count("PlayerBody on \"FPS Player\" found no active \"Scripts\""), 1u);
    world->find("Scripts")->addComponent<GameStat>();
    frames(2);
    EXPECT_EQ(world->find("Scripts")->getComponent<GameStat>()->fails, 0);
}

TEST_F(PlayerBodyTest, GoingDownTurnsInputOffAndDropsTheView) {
    GameStat* gs = scripts();
    floor();
    makeRig();
    // The eye needs time to reach its standing height before it can serve as the reference for the
    // drop.
    frames(30);
    const float standingEye = rig.pivot->transform().position().y;
    // From 1000 this leaves 0.5: under the limit of 2 but above zero, so going down doesn't depend
    // on the hit points running out.
    rig.body->applyDamage(999.5f, {0.0f, 0.0f, 10.0f});
    EXPECT_FLOAT_EQ(rig.body->hitPoints, 0.5f);
    frame();
    EXPECT_EQ(gs->fails, 1);
    EXPECT_TRUE(rig.body->dead);
    EXPECT_FALSE(rig.input->enabled());
    // Walking and firing are both held for the whole second that follows, so standing still with
    // no shots proves that input is off.
    input->scripted().axis("Vertical", 1.0f, 60);
    input->scripted().hold("Fire", 60);
    const Vec3 where = rig.player->transform().position();
    seconds(1.0f);
    EXPECT_LT(rig.pivot->transform().position().y, standingEye - 0.8f);
    EXPECT_NEAR(rig.player->transform().position().z, where.z, 1e-3f);
    EXPECT_EQ(rig.guns[0]->shotsFired, 0);
    // No more damage once down.
    rig.body->applyDamage(100.0f, {});
    EXPECT_FLOAT_EQ(rig.body->hitPoints, 0.5f);
}

TEST_F(PlayerBodyTest, AutoFireOnlyAtAHitBoxWithin100UnitsAndOnlyWhenTheSettingIsExactlyOne) {
    struct Case {
        const char* what;
        int autoFire;
        float distance;
        const char* tag;
        bool fires;
    };
    const Case cases[] = {
        {"hit box at 50", 1, 50.0f, "HitBox", true},
        {"hit box at 99", 1, 99.0f, "HitBox", true},
        {"hit box at 101", 1, 101.0f, "HitBox", false},
        {"setting off", 0, 50.0f, "HitBox", false},
        {"setting 2 is not 1", 2, 50.0f, "HitBox", false},
        {"untagged target", 1, 50.0f, "Untagged", false},
        {"the player's own tag", 1, 50.0f, "Player", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Prefs::SetInt("AutoFire", c.autoFire);
        floor();
        makeRig();
        frames(30);  // the eye settles
        // The target is placed at the measured eye height so that the ray runs level and its
        // length equals the distance along z.
        const float eye = rig.camera->transform().position().y;
        // The box's near face at `distance`.
        box("Target", {0.0f, eye, c.distance + 0.5f}, {1.0f, 1.0f, 1.0f}, layers::kHitBox, c.tag);
        aimAt({0.0f, eye, c.distance + 0.5f});
        frames(2);
        const int shots = rig.guns[0]->shotsFired;
        EXPECT_EQ(shots > 0, c.fires) << shots;
        // The gun's counter shows that a shot left, and the body's own counter shows that auto
        // fire caused it.
        EXPECT_EQ(rig.body->autoFireShots > 0, c.fires);
    }
}

TEST_F(PlayerBodyTest, AutoFireFollowsTheSettingFromFrameToFrame) {
    Prefs::SetInt("AutoFire", 1);
    floor();
    makeRig();
    frames(30);
    const float eye = rig.camera->transform().position().y;
    box("Target", {0.0f, eye, 20.0f}, {1.0f, 1.0f, 1.0f}, layers::kHitBox, "HitBox");
    aimAt({0.0f, eye, 20.0f});
    frames(2);
    EXPECT_GT(rig.guns[0]->shotsFired, 0);
    Prefs::SetInt("AutoFire", 0);
    // One frame is allowed for the new setting to be read. The count taken after it is the
    // baseline for the rest of the test.
    frame();
    const int shots = rig.guns[0]->shotsFired;
    seconds(0.5f);
    EXPECT_EQ(rig.guns[0]->shotsFired, shots);
    // A wall in front of the hit box stops it.
    Prefs::SetInt("AutoFire", 1);
    box("Wall", {0.0f, eye, 10.0f}, {4.0f, 4.0f, 0.2f});
    seconds(0.5f);
    EXPECT_EQ(rig.guns[0]->shotsFired, shots);
}

TEST_F(PlayerBodyTest, ReadsGameTypeAtStartAndTheUseRayHitsWhatIsInFront) {
    Prefs::SetInt("Game Type", 3);
    floor();
    makeRig();
    frames(30);
    EXPECT_EQ(rig.body->gameType, 3);
    const float eye = rig.camera->transform().position().y;
    // The crate's near face is 1.3 units from the eye's z. Moved to 6 below, its near face is at
    // 5.5, beyond the ray's reach.
    GameObject& crate = box("Crate", {0.0f, eye, 1.8f}, {1.0f, 1.0f, 1.0f}, layers::kObstacle);
    aimAt({0.0f, eye, 1.8f});
    frame();
    input->scripted().tap("Use");
    frame();
    EXPECT_EQ(rig.body->useHitObject.get(), &crate);
    // Out of reach: nothing.
    crate.transform().setPosition({0.0f, eye, 6.0f});
    frame();
    input->scripted().tap("Use");
    frame();
    // A use that hits nothing must also clear the crate remembered from the earlier one.
    EXPECT_FALSE(rig.body->useHitObject);
}

TEST_F(PlayerBodyTest, DetachesFromTheRigRootAtStart) {
    floor();
    makeRig();
    // The parent is still set here because nothing starts until the first frame. Without this
    // check the next one could pass on a rig that never had a parent.
    ASSERT_NE(rig.player->transform().parent(), nullptr);
    frame();
    EXPECT_EQ(rig.player->transform().parent(), nullptr);
    EXPECT_NEAR(rig.player->transform().position().y, 0.95f, 0.1f);  // world pose kept
}

}  // namespace
}  // namespace kittest
