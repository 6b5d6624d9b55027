// The camera controller on a rig built in code (the kit's test rig with CameraControl and an
// animator on its camera): the follow point, stance, bob and roll, the landing dip, the view
// toggle, the third-person distances, line of sight, zoom and orbit, the kit's typed link, and
// the `sortie validate` check.

#include <cmath>

#include "engine/anim/AnimatorComponent.h"
#include "engine/data/SceneLoader.h"
#include "engine/platform/LogSinks.h"
#include "game/camera/CameraControl.h"
#include "game/camera/CameraTypes.h"
#include "kit/KitLayers.h"
#include "kit/player/RigExtras.h"
#include "kit/player/WaterZone.h"
#include "tests/kit/KitTestWorld.h"

namespace game {

// The controller's private working state, for the tests.
struct CameraControlInspector {
    // Held by reference, so each accessor reads the controller's value at the time of the call.
    // The inspector must not outlive the component.
    const CameraControl& c;
    float smoothedDistance() const { return c.smoothedDistance; }
    float targetDistance() const { return c.targetDistance; }
    float distanceVelocity() const { return c.distanceVelocity; }
    bool tpSwitching() const { return c.tpSwitching; }
    bool tpState() const { return c.tpState; }
    bool tpScopeState() const { return c.tpScopeState; }
    bool angleState() const { return c.angleState; }
    bool zoomState() const { return c.zoomState; }
    float previousZoomDist() const { return c.previousZoomDist; }
    float stancePos() const { return c.stancePos; }
    float stancePosAmt() const { return c.stancePosAmt; }
    float landValue() const { return c.landValue; }
    float landStartTime() const { return c.landStartTime; }
    float gunDown() const { return c.gunDown; }
    engine::Vec3 dampVel() const { return c.dampVel; }
    float returnSpeedAmt() const { return c.returnSpeedAmt; }
};

}  // namespace game

namespace {

using namespace engine;
using namespace kittest;
namespace layers = kit::layers;
using game::CameraControl;
using game::CameraControlInspector;

// The Part's smooth-damp, written out independently of the engine's.
float referenceSmoothDamp(float current, float target, float& velocity, float smoothTime,
                          float dt) {
    // The floor keeps the division below finite when a caller passes a smooth time of zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    // The velocity is both input and output, so a caller must carry the same variable from frame
    // to frame. It is updated only after temp has used the old value. From rest and 2 units short
    // of the target, the first step of 1/60 at 0.075 covers about 0.15 units.
    velocity = (velocity - omega * temp) * decay;
    return target + (change + temp) * decay;
}

// The expected values pin down a remainder that keeps the sign of the angle, not a wrap into
// 0..360: 720 becomes 0, -400 becomes -40 before the clamp lifts it to -25, and -350 stays -350
// instead of turning into 10.
TEST(ClampAngle, WrapsByTheSignOfTheAngleThenClamps) {
    struct Case {
        float angle, min, max, expected;
    };
    const Case cases[] = {
        {370.0f, -360.0f, 360.0f, 10.0f},    {-30.0f, -25.0f, 85.0f, -25.0f},
        {-370.0f, -360.0f, 360.0f, -10.0f},  {720.0f, -360.0f, 360.0f, 0.0f},
        {100.0f, -25.0f, 85.0f, 85.0f},      {45.0f, -25.0f, 85.0f, 45.0f},
        {-400.0f, -25.0f, 85.0f, -25.0f},    {445.0f, -25.0f, 85.0f, 85.0f},
        {-350.0f, -360.0f, 360.0f, -350.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CameraControl::ClampAngle(c.angle, c.min, c.max), c.expected)
            << c.angle << " in " << c.min << ".." << c.max;
}

// Each test starts in first person with the rig at rest on the floor. Tests that loop over cases
// call TearDown and SetUp themselves for every case, so no eased value or held input carries over
// from one row to the next.
class CameraTest : public KitTest {
protected:
    void SetUp() override { build(false); }
    // The rig, optionally with a world recentre on the player (found by the controller at start).
    void build(bool withRecenter) {
        // The order matters: the base fixture makes the world, the rig needs that world, and the
        // recentre has to be on the player before the controller starts. The controller's fields
        // are filled in before seconds() runs the frames that settle it.
        KitTest::SetUp();
        floor();
        makeRig();
        if (withRecenter) rig.player->addComponent<WorldRecenter>();
        rig.camera->addComponent<AnimatorComponent>();
        cam = &rig.camera->addComponent<CameraControl>();
        cam->playerObj = rig.player;
        cam->offset = {-0.45f, 0.55f};
        cam->fpZoomHeadHeight = 0.7f;
        cam->clipMask = static_cast<int>(kit::layers::kLevelGeometry);
        sights = rig.player->getComponent<Ironsights>();
        // Every gun is marked as owned so that tests can select any of them by index, as the
        // aiming tests do with guns 1 and 4.
        for (WeaponBehavior* g : rig.guns) g->haveWeapon = true;
        seconds(1.5f);  // past the first second's fast return, settled on the floor
    }

    CameraControlInspector state() const { return {*cam}; }
    Transform& pivot() const { return rig.pivot->transform(); }
    Vec3 cameraPosition() const { return rig.camera->transform().position(); }

    // Taps the toggle, checks the switch after a single frame, then lets the distance ease out for
    // the settle time. A failed ASSERT returns from this helper only, so the calling test carries
    // on after it.
    void enterThirdPerson(float settle = 2.0f) {
        input->scripted().tap("CameraToggle");
        frame();
        ASSERT_TRUE(cam->thirdPersonActive);
        seconds(settle);
    }
    // Runs frames until `done` holds (at most `limit` seconds); false when it never did.
    template <class F>
    bool until(F done, float limit = 5.0f) {
        // The condition is tested before each frame and once more after the last, so a condition
        // that already holds costs no frame and one met on the final frame still counts. The limit
        // is turned into a whole number of steps: 1 second is about 60 frames.
        for (int i = 0; i < static_cast<int>(limit / kStep); ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    CameraControl* cam = nullptr;
    Ironsights* sights = nullptr;
};

// ---- first person

TEST_F(CameraTest, TheFollowPointSettlesWithCamSmoothSpeedBySmoothDamp) {
    // This is the smooth time in seconds that the follow point uses in normal play, and the same
    // 0.075 is fed to the reference below. An instant move sets it to zero, as the next test
    // shows.
    EXPECT_NEAR(cam->lerpSpeedAmt, 0.075f, 1e-6f);
    const Vec3 start = cam->tempLerpPos;
    EXPECT_NEAR(math::distance(start, rig.player->transform().position()), 0.0f, 1e-3f);

    // A step of the body that no mover reports: the follow point eases after it.
    rig.player->transform().setPosition(rig.player->transform().position() +
                                        Vec3{2.0f, 0.0f, 0.0f});
    // The reference starts from the controller's own position and velocity, so any later
    // difference comes from the formula and not from a different starting state.
    float x = start.x, v = state().dampVel().x;
    const float target = rig.player->transform().position().x;
    for (int i = 0; i < 30; ++i) {
        frame();
        // The delta is read after frame(), so the reference steps by the time of the frame just
        // run. The target can stay fixed because nothing moves the body again.
        x = referenceSmoothDamp(x, target, v, 0.075f, Time::smoothDeltaTime());
        ASSERT_NEAR(cam->tempLerpPos.x, x, 1e-4f) << "frame " << i;
        // The pivot sits on the follow point (no lean, no bob standing still).
        ASSERT_NEAR(pivot().position().x, cam->tempLerpPos.x, 1e-3f);
    }
    // Thirty frames are half a second, more than six smooth times, which is enough to close the 2
    // unit gap to within a centimetre.
    EXPECT_GT(x, target - 0.01f);
}

TEST_F(CameraTest, AnInstantMoveJumpsTheFollowPointAndHoldsTheDipBack) {
    GameObject& spot = world->createObject("Destination");
    spot.transform().setPosition({20.0f, 0.91f, 5.0f});
    GameObject& moverObj = world->createObject("Mover");
    auto& mover = moverObj.addComponent<PlayerMover>();
    mover.destination = &spot.transform();
    mover.onTrigger = false;
    // The mover needs a frame to start before it can be used, since that is when it picks up the
    // weapon object from the controller.
    frame();
    EXPECT_EQ(mover.weaponObj.get(), cam->weaponObj.get());  // read from the controller at start

    mover.MovePlayer();
    // The time stamp is written by the call itself, before any frame runs, so the controller's
    // next update already knows about the move.
    EXPECT_FLOAT_EQ(cam->movingTime, Time::time());
    frame();
    // With a smooth time of zero the follow point covers the whole distance of about 20 units in
    // one frame instead of sweeping across it.
    EXPECT_FLOAT_EQ(cam->lerpSpeedAmt, 0.0f);
    EXPECT_LT(math::distance(cam->tempLerpPos, rig.player->transform().position()), 0.01f);
    // Landing right after the warp: the dip is worked out but not handed to the sights.
    for (int i = 0; i < 30; ++i) {
        frame();
        // The dip is held back for 0.75 s after the move. The 31 frames run since then last about
        // 0.52 s, so the check applies on each pass; the condition keeps it correct if the loop is
        // made longer.
        if (Time::time() < cam->movingTime + 0.75f) {
            ASSERT_FLOAT_EQ(sights->jumpAmt, 0.0f);
        }
    }
}

TEST_F(CameraTest, ARecentreMovesTheFollowPointWithTheWorld) {
    // The fixture has already built a world without a recentre, and the controller looks for one
    // only at start, so the world is torn down and built again with it.
    TearDown();
    build(true);
    auto& recenter = *rig.player->getComponent<WorldRecenter>();
    rig.player->transform().setPosition(rig.player->transform().position() +
                                        Vec3{30.0f, 0.0f, 0.0f});
    seconds(1.0f);
    // Confirms that the follow point has caught up at x = 30 first. Otherwise the check after the
    // recentre could not tell a shifted follow point from one still easing.
    ASSERT_NEAR(cam->tempLerpPos.x, 30.0f, 0.01f);
    // The follow point is a stored world position, not a transform, so moving the roots does not
    // move it. It has to be shifted by the same offset, or it would ease over 30 units.
    recenter.recenter();  // every root shifts back by the player's horizontal offset
    frame();
    EXPECT_LT(math::distance(cam->tempLerpPos, rig.player->transform().position()), 1e-4f)
        << "no sweep across the level";
}

TEST_F(CameraTest, TheViewReturnsFastAfterALoadThenAtTheSightsSpeed) {
    // The fixture's 1.5 s of settling has already used up the first second with its fast return,
    // so the sights' normal speed applies here.
    EXPECT_FLOAT_EQ(state().returnSpeedAmt(), sights->rollReturnSpeed);
    // Changing the active scene restarts that one-second window, though the rig itself stays as it
    // was.
    world->setActiveScene("Reloaded", 1);
    frame();
    EXPECT_FLOAT_EQ(state().returnSpeedAmt(), 32.0f) << "during the first second after a load";
    seconds(1.1f);
    EXPECT_FLOAT_EQ(state().returnSpeedAmt(), sights->rollReturnSpeed);
    // Set by hand here to test the choice of speed alone. The link test further down shows a water
    // zone writing the same flag.
    cam->viewUnderwater = true;
    frame();
    EXPECT_FLOAT_EQ(state().returnSpeedAmt(), sights->underwaterRollReturnSpeed);
}

TEST_F(CameraTest, StanceOffsetsEaseInOnlyForTheirStances) {
    struct Case {
        const char* name;
        const char* press;  // stance action tapped first, or null
        bool move;
        float factor;
    };
    // The factor scales the vertical offset of 0.55 set by the fixture: crouched and moving aims
    // for 0.275, prone for -0.385. The other two rows show that crouching without moving, or
    // moving without crouching, gives no offset.
    const Case cases[] = {
        {"crouched and moving", "Crouch", true, 0.5f},
        {"crouched standing still", "Crouch", false, 0.0f},
        {"prone", "Prone", false, -0.7f},
        {"standing and moving", nullptr, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.press) input->scripted().tap(c.press);
        // 400 frames outlast the roughly 2.5 s that each case runs, so the player is still moving
        // at the last check.
        if (c.move) input->scripted().axis("Vertical", 1.0f, 400);
        seconds(0.5f);
        const float wanted = cam->offset.y * c.factor;
        EXPECT_FLOAT_EQ(state().stancePos(), wanted);
        const float before = state().stancePosAmt();
        frame();
        // The target switches at once, but the applied amount closes 4 * dt of the gap per frame,
        // one fifteenth at 60 steps a second. After the two seconds below, less than a thousandth
        // of the gap is left.
        EXPECT_NEAR(state().stancePosAmt(), math::lerp(before, wanted, kStep * 4.0f), 1e-5f);
        seconds(2.0f);
        EXPECT_NEAR(state().stancePosAmt(), wanted, 0.01f);
    }
}

TEST_F(CameraTest, BobAndRollOnlyInFirstPersonAndOnlyWhileMoving) {
    const auto tilt = [&] {
        return math::angle(rig.camera->transform().localRotation(), kQuatIdentity);
    };
    // The axis is held for 60 frames and the tilt is read after 0.8 s, while the player is still
    // strafing. The 2.5 s that follow cover the end of the movement and the return to rest.
    input->scripted().axis("Horizontal", 1.0f, 60);
    seconds(0.8f);
    EXPECT_GT(tilt(), 0.2f) << "strafing rolls and bobs the first-person view";
    seconds(2.5f);
    EXPECT_LT(tilt(), 0.05f) << "standing still the view returns to rest";

    enterThirdPerson();
    input->scripted().axis("Horizontal", 1.0f, 60);
    seconds(0.8f);
    // Without this, a player who had stopped would also show no tilt, and the third-person check
    // would pass for the wrong reason.
    ASSERT_TRUE(rig.walker->moving);
    EXPECT_LT(tilt(), 1e-3f) << "no bob or roll in third person";
}

TEST_F(CameraTest, OneLandingDipPerLandingHandedToTheSights) {
    int dips = 0;
    // Starts from the current value because the rig has already settled on the floor. Each later
    // change of the start time then counts as one new dip, so a restart during the same landing
    // would be counted too.
    float lastStart = state().landStartTime();
    float lowest = 0.0f;
    input->scripted().tap("Jump");
    // Two seconds cover the jump, the landing and the whole dip, so the gun must be back at
    // exactly zero when the loop ends.
    for (int i = 0; i < 120; ++i) {
        frame();
        if (state().landStartTime() != lastStart) ++dips;
        lastStart = state().landStartTime();
        lowest = std::min(lowest, sights->jumpAmt);
        ASSERT_FLOAT_EQ(sights->jumpAmt, state().gunDown());
        // The sights receive 0.3 of the view's dip. The bound of -0.03 below therefore needs a
        // view dip deeper than -0.1.
        ASSERT_FLOAT_EQ(state().gunDown(), state().landValue() * 0.3f);
    }
    EXPECT_EQ(dips, 1);
    EXPECT_LT(lowest, -0.03f) << "the gun goes down after the landing";
    EXPECT_FLOAT_EQ(sights->jumpAmt, 0.0f) << "and comes back once the dip is over";
}

TEST_F(CameraTest, APauseHoldsTheCameraAndTheDip) {
    input->scripted().tap("Jump");
    // Pauses in the middle of a dip, when the value is changing, so that a dip which kept running
    // would show up as a difference.
    ASSERT_TRUE(until([&] { return state().landValue() < -0.05f; }, 3.0f));
    const float dip = state().landValue();
    const Vec3 at = cameraPosition();
    const Quat turned = rig.camera->transform().rotation();
    Time::setTimeScale(0.0f);
    // The body is moved and the mouse and toggle are pressed while time stands still. Each would
    // change the view if the controller acted on it, by following, turning or switching.
    rig.player->transform().setPosition(rig.player->transform().position() +
                                        Vec3{3.0f, 0.0f, 0.0f});
    input->scripted().axis("Mouse X", 5.0f, 10);
    input->scripted().tap("CameraToggle");
    frames(10);
    EXPECT_FLOAT_EQ(state().landValue(), dip);
    EXPECT_FALSE(cam->thirdPersonActive);
    EXPECT_EQ(cameraPosition(), at);
    EXPECT_EQ(rig.camera->transform().rotation(), turned);
    // The checks made during the pause are EXPECTs, which do not leave the test, so the time scale
    // is put back even when one of them fails.
    Time::setTimeScale(1.0f);
}

// ---- the view toggle

TEST_F(CameraTest, APressEntersThirdPersonAndATapEasesBackToFirstPerson) {
    // Ten frames are about 0.17 s, short enough to count as a tap when released. The release must
    // be ignored because this same press entered third person.
    input->scripted().hold("CameraToggle", 10);
    frame();
    EXPECT_TRUE(cam->thirdPersonActive) << "on the press";
    seconds(1.5f);
    EXPECT_TRUE(cam->thirdPersonActive) << "releasing the press that entered does not switch back";
    EXPECT_FALSE(state().tpSwitching());
    EXPECT_FLOAT_EQ(cam->zoomDistance, cam->maxZoom * 0.65f);
    EXPECT_TRUE(rig.look->thirdPerson);
    EXPECT_FALSE(rig.weapons->getComponent<GunSway>()->enabled());

    input->scripted().tap("CameraToggle");
    frames(2);
    // A tap in third person only starts the switch. thirdPersonActive stays true while the camera
    // eases in, and turns false once the smoothed distance falls below the limit.
    ASSERT_TRUE(state().tpSwitching());
    const float limit = cam->tpModeSwitchZoomDist + 0.2f;
    bool completed = false;
    for (int i = 0; i < 300 && !completed; ++i) {
        frame();
        completed = !cam->thirdPersonActive;
        if (!completed) {
            // Checked while the view is still third person, so a switch that lagged behind the
            // limit by a frame would fail here. The loop's 300 frames cap the wait at about 5 s.
            ASSERT_GE(state().smoothedDistance(), limit) << "it completes once below " << limit;
        }
    }
    ASSERT_TRUE(completed);
    EXPECT_FALSE(state().tpSwitching());
    // All three distances are cleared on completion, so the next entry into third person does not
    // begin from leftovers of this one.
    EXPECT_FLOAT_EQ(state().smoothedDistance(), 0.0f);
    EXPECT_FLOAT_EQ(cam->zoomDistance, 0.0f);
    EXPECT_FLOAT_EQ(cam->currentDistance, 0.0f);
    frame();  // the first-person frame hands the view back to mouse look
    EXPECT_FALSE(state().tpState());
    EXPECT_FALSE(rig.look->thirdPerson);
    EXPECT_TRUE(rig.weapons->getComponent<GunSway>()->enabled());
    EXPECT_NEAR(math::distance(pivot().position(), cameraPosition()), 0.0f, 1e-4f);
}

TEST_F(CameraTest, WithoutAllowFirstPersonATapLeavesTheViewInThirdPerson) {
    // The tap is tried with one permission withdrawn at a time. Without first person there is
    // nowhere to switch to, so the easing must not even begin.
    cam->allowFirstPerson = false;
    enterThirdPerson(1.0f);
    input->scripted().tap("CameraToggle");
    seconds(2.0f);
    EXPECT_TRUE(cam->thirdPersonActive);
    EXPECT_FALSE(state().tpSwitching());

    cam->allowThirdPerson = false;
    cam->allowFirstPerson = true;
    input->scripted().tap("CameraToggle");
    seconds(2.0f);
    EXPECT_TRUE(cam->thirdPersonActive) << "the toggle is ignored without allowThirdPerson";
}

TEST_F(CameraTest, HoldingTheToggleOrbitsUntilReleaseUnlessAiming) {
    enterThirdPerson(1.0f);
    // The press lasts 30 frames and is sampled on both sides of the 0.2 s threshold: after 6
    // frames (0.1 s), after 18 (0.3 s), and after 32, when it has ended.
    input->scripted().hold("CameraToggle", 30);
    frames(6);
    EXPECT_FALSE(cam->rotating) << "not before 0.2 s";
    frames(12);
    EXPECT_TRUE(cam->rotating);
    frames(14);
    EXPECT_FALSE(cam->rotating) << "released";
    EXPECT_TRUE(cam->thirdPersonActive) << "a long hold is no tap";

    // Aim outlasts the toggle, and the check comes at 25 frames, about 0.42 s. That is well past
    // the orbit threshold, so only the aiming can be keeping the orbit off.
    input->scripted().hold("Aim", 60);
    input->scripted().hold("CameraToggle", 30);
    frames(25);
    EXPECT_FALSE(cam->rotating) << "aiming keeps the view on the aim";
}

TEST_F(CameraTest, EnteringThirdPersonStartsTheDistanceByTheSprint) {
    for (bool sprint : {false, true}) {
        SCOPED_TRACE(sprint ? "sprinting" : "walking");
        TearDown();
        SetUp();
        input->scripted().axis("Vertical", 1.0f, 200);
        if (sprint) input->scripted().hold("Sprint", 200);
        seconds(0.5f);
        ASSERT_EQ(rig.walker->sprintActive, sprint);
        input->scripted().tap("CameraToggle");
        frame();
        // A sprinting player starts the camera nearer by 0.15. The entry frame has already eased
        // once towards 0.65 of maxZoom by dt * 9, about 15 percent of the way, so the expected
        // value includes that one step.
        const float start = cam->tpModeSwitchZoomDist - (sprint ? 0.35f : 0.2f);
        EXPECT_NEAR(state().smoothedDistance(),
                    math::lerp(start, cam->maxZoom * 0.65f, Time::smoothDeltaTime() * 9.0f), 1e-5f);
        seconds(2.0f);
        EXPECT_NEAR(state().smoothedDistance(), cam->maxZoom * 0.65f, 0.01f);
    }
}

// ---- third person: line of sight, zoom, orbit

TEST_F(CameraTest, AWallBehindThePlayerPullsTheCameraInAtOnceAndItEasesBack) {
    enterThirdPerson();
    // currentDistance is a correction on top of the zoom: zero with a clear view, and more
    // negative the further the camera is pulled towards the player.
    ASSERT_NEAR(cam->currentDistance, 0.0f, 1e-4f);
    const Vec3 eye = rig.player->transform().position();
    const float open = math::distance(cameraPosition(), eye);
    ASSERT_GT(open, 5.0f);

    GameObject& wall = box("Wall", eye + Vec3{0.0f, 0.0f, -3.0f}, {6.0f, 4.0f, 0.4f});
    frame();
    EXPECT_LT(state().targetDistance(), -3.0f);
    // Both values are negative when blocked, so "at most" means pulled in at least this far, with
    // half a unit of slack. One frame has to be enough, since easing in would leave the camera
    // behind the wall meanwhile.
    EXPECT_LE(cam->currentDistance, state().targetDistance() + 0.5f + 1e-5f) << "at once";
    seconds(1.0f);
    EXPECT_LT(math::distance(cameraPosition(), eye), 3.0f)
        << "the camera stays in front of the wall";

    world->destroy(wall);
    frame();  // destroyed at the end of that frame
    // Position and velocity are sampled after the frame that removes the wall, so the reference
    // follows the same ease out from the next frame on.
    float d = cam->currentDistance, v = state().distanceVelocity();
    for (int i = 0; i < 20; ++i) {
        frame();
        d = referenceSmoothDamp(d, 0.0f, v, 0.15f, kStep);
        ASSERT_NEAR(cam->currentDistance, d, 1e-4f) << "eases back with 0.15 s, frame " << i;
    }
    seconds(1.0f);
    EXPECT_NEAR(math::distance(cameraPosition(), eye), open, 0.05f);
}

TEST_F(CameraTest, TheLineOfSightIgnoresTaggedPropsAndLayersOutsideTheMask) {
    struct Case {
        const char* tag;
        int layer;
        bool pulls;
    };
    // The first row is the control that must pull the camera in. The third uses the same layer
    // with another tag, so the tag decides it; the fourth uses the same tag on another layer, so
    // the mask decides it.
    const Case cases[] = {
        {"Untagged", kit::layers::kObstacle, true},
        {"Usable", kit::layers::kDefault, false},
        {"NoHitMark", kit::layers::kObstacle, false},
        {"Untagged", kit::layers::kNpcBody, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " on layer " + std::to_string(c.layer));
        TearDown();
        SetUp();
        enterThirdPerson(1.0f);
        box("Prop", rig.player->transform().position() + Vec3{0.0f, 0.0f, -2.5f},
            {4.0f, 4.0f, 0.4f}, c.layer, c.tag);
        seconds(0.5f);
        if (c.pulls) {
            EXPECT_LT(cam->currentDistance, -2.0f);
        } else {
            // A target of exactly zero shows that the prop was not counted as a hit at all, rather
            // than hit and then eased away.
            EXPECT_FLOAT_EQ(state().targetDistance(), 0.0f);
            EXPECT_NEAR(cam->currentDistance, 0.0f, 1e-4f);
        }
    }
}

TEST_F(CameraTest, AimingZoomsToMinZoomOnlyOnceTheWeaponIsReady) {
    enterThirdPerson();
    rig.guns[1]->readyTime = 0.5f;
    ASSERT_TRUE(rig.weapons->selectWeapon(1));
    const float switched = Time::time();
    input->scripted().hold("Aim", 90);
    frame();
    ASSERT_TRUE(rig.body->zoomed);
    // The aim state is entered, and the old distance saved, on the first aiming frame, even though
    // the zoom waits for the weapon. Saving it later, after the zoom, would make minZoom the
    // distance to return to.
    EXPECT_TRUE(state().zoomState());
    EXPECT_FLOAT_EQ(state().previousZoomDist(), cam->maxZoom * 0.65f);
    ASSERT_TRUE(until([&] { return cam->zoomDistance == cam->minZoom; }, 1.0f));
    EXPECT_GT(Time::time(), switched + 0.5f) << "not before the weapon is ready";
    // Aim is held for 90 frames in all, so this wait runs past its release and leaves time for the
    // saved distance to come back.
    seconds(1.5f);
    EXPECT_FALSE(rig.body->zoomed);
    EXPECT_FLOAT_EQ(cam->zoomDistance, cam->maxZoom * 0.65f)
        << "the distance from before aiming returns";
}

TEST_F(CameraTest, TheScrollAxisChangesTheDistanceOnlyWhileTheToggleIsHeld) {
    enterThirdPerson(1.0f);
    const float before = cam->zoomDistance;
    input->scripted().axis("Mouse Scroll Wheel", 0.2f, 10);
    frames(12);
    EXPECT_FLOAT_EQ(cam->zoomDistance, before);

    // 80 frames cover all the scroll steps below, about 33 frames in total, so the toggle is still
    // held at the last one.
    input->scripted().hold("CameraToggle", 80);
    frames(20);
    ASSERT_TRUE(cam->rotating);
    input->scripted().axis("Mouse Scroll Wheel", 0.2f, 4);
    frames(5);
    // Each frame takes 5 times the axis value off the distance: 4 frames at 0.2 make 4 units. The
    // next inputs ask for 15 units in and 45 units out, and end exactly on minZoom and maxZoom.
    EXPECT_NEAR(cam->zoomDistance, before - 4 * 5.0f * 0.2f, 1e-4f) << "positive brings it closer";
    input->scripted().axis("Mouse Scroll Wheel", 1.0f, 3);
    frames(4);
    EXPECT_FLOAT_EQ(cam->zoomDistance, cam->minZoom);
    input->scripted().axis("Mouse Scroll Wheel", -3.0f, 3);
    frames(4);
    EXPECT_FLOAT_EQ(cam->zoomDistance, cam->maxZoom);
}

TEST_F(CameraTest, TheInputStateChoosesOrbitOrAimMode) {
    struct Case {
        const char* name;
        std::function<void(ScriptedInput&, CameraControl&)> give;
        bool orbit;
    };
    const Case cases[] = {
        {"idle", [](ScriptedInput&, CameraControl&) {}, true},
        {"moving", [](ScriptedInput& in, CameraControl&) { in.axis("Vertical", 1.0f, 30); }, false},
        {"firing", [](ScriptedInput& in, CameraControl&) { in.hold("Fire", 30); }, false},
        {"holding a grenade", [](ScriptedInput& in, CameraControl&) { in.hold("Grenade", 30); },
         false},
        {"aiming", [](ScriptedInput& in, CameraControl&) { in.hold("Aim", 30); }, false},
        {"constantly looking", [](ScriptedInput&, CameraControl& c) { c.constantLooking = true; },
         false},
        {"moving with the toggle held",
         [](ScriptedInput& in, CameraControl&) {
             in.axis("Vertical", 1.0f, 30);
             in.hold("CameraToggle", 30);
         },
         true},
    };
    // Each row begins from an idle third-person view, which is orbit mode. The inputs last 30
    // frames and are checked after 20, so they are still active; in the last row the toggle has
    // also passed its 0.2 s threshold and wins over the movement.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        enterThirdPerson(1.0f);
        c.give(input->scripted(), *cam);
        frames(20);
        EXPECT_EQ(!state().angleState(), c.orbit);
        EXPECT_EQ(rig.look->idleOrbit, c.orbit);
        // Aim mode places the pivot with the camera on it (orbit places the camera alone).
        if (!c.orbit) {
            EXPECT_LT(math::distance(pivot().position(), cameraPosition()), 1e-4f);
        }
    }
}

TEST_F(CameraTest, ScopedWeaponsAimInFirstPersonAndReturnToThirdPerson) {
    enterThirdPerson(1.0f);
    rig.guns[4]->scopeAimFirstPerson = true;
    rig.guns[4]->readyTime = 0.3f;
    ASSERT_TRUE(rig.weapons->selectWeapon(4));
    input->scripted().hold("Aim", 60);
    // With a ready time of 0.3 s, 5 frames (0.08 s) are too early, while the next check at about
    // 0.58 s is late enough and still inside the 60 frames of aiming.
    frames(5);
    EXPECT_TRUE(cam->thirdPersonActive) << "not before the weapon is ready";
    seconds(0.5f);
    EXPECT_FALSE(cam->thirdPersonActive);
    // This flag records that first person was entered for the scope, which is what separates it
    // from a switch made by the player and brings third person back afterwards.
    EXPECT_TRUE(state().tpScopeState());
    seconds(1.0f);
    EXPECT_TRUE(cam->thirdPersonActive) << "back when aiming ends";
    EXPECT_FALSE(state().tpScopeState());
}

// ---- the kit's side

TEST_F(CameraTest, TheKitReadsAndWritesTheControllerThroughItsLink) {
    GameObject& character = world->createObject("Character", &rig.player->transform());
    GameObject& model = world->createObject("Model", &character.transform());
    // Hidden at the start, so that its appearance in third person has to come from the character
    // reading the controller's state.
    model.setActive(false);
    auto& pc = character.addComponent<PlayerCharacter>();
    pc.model = &model;
    GunSway* sway = rig.weapons->getComponent<GunSway>();
    // Cleared on purpose: the frame below has to fill it in again from the controller, which shows
    // that the link is made at run time and not only by the rig builder.
    sway->mouseLook = nullptr;
    frame();
    EXPECT_EQ(cam->PlayerCharacterComponent.get(), &pc);
    EXPECT_EQ(cam->PlayerCharacterObj.get(), &character);
    EXPECT_EQ(sway->mouseLook.get(), cam->MouseLookComponent.get());

    enterThirdPerson(1.0f);
    EXPECT_TRUE(model.activeSelf()) << "the body shows in third person";
    input->scripted().hold("Aim", 20);
    frames(3);
    EXPECT_TRUE(cam->constantLooking) << "written by the character model";
    frames(30);
    input->scripted().tap("CameraToggle");
    ASSERT_TRUE(until([&] { return !cam->thirdPersonActive; }));
    frame();
    EXPECT_FALSE(model.activeSelf()) << "and hides in first person";
    EXPECT_NEAR(pc.tpSwitchTime, Time::time(), 0.1f);

    // A water zone writes the view's state under water.
    GameObject& water =
        box("Water", rig.player->transform().position(), {10.0f, 4.0f, 10.0f}, kit::layers::kWater);
    water.getComponent<BoxCollider>()->setTrigger(true);
    auto& zone = water.addComponent<WaterZone>();
    // Set directly, so the test does not depend on the physics reporting that the player entered
    // the trigger.
    zone.playerInside = true;
    frame();
    EXPECT_TRUE(cam->viewUnderwater);
}

TEST_F(CameraTest, InThirdPersonShotsStartBesideThePlayerAndFreeOrbitHoldsFire) {
    SoldierParts enemy = makeSoldier({0.0f, 0.0f, 12.0f});
    enterThirdPerson();
    // A crate between the camera and the player that the camera looks through.
    box("Crate", rig.player->transform().position() + Vec3{0.0f, 0.3f, -2.0f}, {2.0f, 3.0f, 0.5f},
        kit::layers::kObstacle, "NoHitMark");
    frame();
    WeaponBehavior* gun = rig.weapons->current();
    ASSERT_NE(gun, nullptr);
    // Without spread the shot follows the aim exactly, so a miss can only come from where the shot
    // starts or what it meets.
    gun->spread = gun->aimSpread = 0.0f;
    for (int i = 0; i < 4; ++i) {  // the orbit moves the camera as it turns: aim again
        aimAt(enemy.chest->transform().position());
        frames(30);
    }
    const float hp = enemy.health->hitPoints;
    ASSERT_TRUE(gun->fire());
    EXPECT_LT(enemy.health->hitPoints, hp) << "the shot passed the crate behind the player";

    input->scripted().hold("CameraToggle", 40);
    // The toggle is held for 40 frames. Orbiting is confirmed at 20 and the shot is tried at 30,
    // while the hold is still on; the grenade tap follows directly after.
    frames(20);
    ASSERT_TRUE(cam->rotating);
    frames(10);
    EXPECT_FALSE(gun->fire()) << "no shots while orbiting freely";
    rig.grenade->ammo = 3;
    input->scripted().tap("Grenade");
    frames(2);
    EXPECT_EQ(rig.grenade->ammo, 3) << "nor throws";
}

TEST_F(CameraTest, InThirdPersonTheBodyKeepsStillWhileOrbitedAndReachesPastTheCamera) {
    enterThirdPerson();
    const auto bodyYaw = [&] { return rig.player->transform().eulerAngles().y; };
    const float before = bodyYaw();
    // The mouse turns the view during idle orbit. Yaws are compared through deltaAngle, so a step
    // across 360 degrees does not count as a turn.
    input->scripted().axis("Mouse X", 10.0f, 5);
    frames(6);
    EXPECT_NEAR(math::deltaAngle(before, bodyYaw()), 0.0f, 1e-3f) << "idle orbit leaves the body";
    // Moving changes orbit into aim mode, where the body takes over the yaw that the mouse gave to
    // the view.
    input->scripted().axis("Vertical", 1.0f, 20);
    frames(10);
    EXPECT_NEAR(math::deltaAngle(rig.look->yaw, bodyYaw()), 0.0f, 1e-3f)
        << "aiming turns it to the view";

    // No lean in third person.
    input->scripted().hold("LeanRight", 30);
    frames(30);
    EXPECT_FLOAT_EQ(rig.walker->leanAmt, 0.0f);

    // The use ray starts at the camera, behind the player: it reaches that much farther.
    frames(60);
    const Vec3 ahead =
        rig.player->transform().position() + rig.player->transform().forward() * 2.5f;
    box("Door", ahead, {1.0f, 3.0f, 1.0f});
    frame();
    EXPECT_TRUE(rig.body->use());
}

TEST_F(CameraTest, AutoFireSeesPastThePlayerInThirdPerson) {
    Prefs::SetInt("AutoFire", 1);
    SoldierParts enemy = makeSoldier({0.0f, 0.0f, 12.0f}, 180.0f, 1e6f);
    cam->offset = {0.0f, 0.3f};  // straight behind: the player stands in the crosshair's line
    enterThirdPerson();
    for (int i = 0; i < 4; ++i) {
        // Aiming turns the view and so moves the camera, which changes the line to the target.
        // Repeating the aim with half a second between lets the two converge before shots are
        // counted.
        aimAt(enemy.chest->transform().position());
        frames(30);
    }
    const int before = rig.body->autoFireShots;
    for (int i = 0; i < 30; ++i) {
        aimAt(enemy.chest->transform().position());
        frame();
    }
    EXPECT_GE(rig.body->autoFireShots, before + 3)
        << "the ray from the camera passes the player's own colliders";
}

TEST_F(CameraTest, ARigWithoutItsPartsLogsOnceAndLeavesTheCamera) {
    LogCapture log;
    GameObject& lone = world->createObject("Lone Camera");
    lone.addComponent<AnimatorComponent>();
    lone.addComponent<CameraControl>();
    lone.transform().setPosition({4.0f, 5.0f, 6.0f});
    frames(10);
    // Ten frames with a missing part must give one message, not one per frame, and the camera
    // keeps the position it was given.
    EXPECT_EQ(log.count("CameraControl on \"Lone Camera\": the rig lacks playerObj"), 1u);
    EXPECT_EQ(lone.transform().position(), (Vec3{4.0f, 5.0f, 6.0f}));

    // A part destroyed in play: told once, and the camera stays.
    world->destroy(*rig.pivot->getComponent<CameraAnims>());
    // The component goes away at the end of a frame, so a second frame is needed for the
    // controller to notice. The position is sampled only after that.
    frames(2);
    const Vec3 at = cameraPosition();
    frames(10);
    EXPECT_FALSE(cam->rigComplete());
    EXPECT_EQ(log.count("the rig lacks camera animations on the pivot"), 1u);
    EXPECT_EQ(cameraPosition(), at);
}

// ---- `sortie validate`

TEST(CameraSceneCheck, AGameplaySceneNeedsTheControllerWithItsPlayer) {
    registerTestTypes();
    // Puts the given text after the Camera component inside its list, so a non-empty argument must
    // begin with a comma. It returns the problems found by the camera check, one per line, and an
    // empty string when there are none.
    const auto check = [](const std::string& camera) {
        const std::string text = R"({"scene": "T", "objects": [
            {"name": "Scripts", "components": [{"type": "GameStat"}]},
            {"id": "player", "name": "FPS Player"},
            {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"})" +
                                 camera + R"(]}]})";
        AssetProblems parse;
        SceneDescription d = parseSceneText(text, "T.scene.json", parse);
        // Parsing problems are kept apart from those of the check, so a mistake in the scene text
        // shows up here. It is an EXPECT because a fatal assertion cannot be used in a lambda that
        // returns a string.
        EXPECT_TRUE(d.ok) << summarizeProblems(parse);
        AssetProblems found;
        game::checkCameraScene(d, found);
        std::string out;
        for (const AssetProblem& p : found) out += p.describe() + "\n";
        return out;
    };
    EXPECT_EQ(check(R"(, {"type": "CameraControl", "fields": {"playerObj": {"ref": "player"}}})"),
              "");
    // The failing scenes are matched by a part of the message that names the object and the
    // component or field, so further text in the report does not matter.
    EXPECT_NE(
        check("").find(
            "Main Camera: CameraControl: the main camera of a gameplay scene has no CameraControl"),
        std::string::npos);
    EXPECT_NE(check(R"(, {"type": "CameraControl"})")
                  .find("Main Camera: CameraControl.playerObj: CameraControl has no "
                        "playerObj"),
              std::string::npos);
}

}  // namespace
