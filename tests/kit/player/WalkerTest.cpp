// The walker's movement state under scripted input, as the camera, weapons and enemies read it.

#include <filesystem>
#include <set>

#include "engine/audio/AudioService.h"
#include "kit/player/WaterZone.h"
#include "tests/kit/KitTestWorld.h"

namespace kittest {
namespace {

// Feeds scripted keys and axes to a rig on a flat floor and reads the walker's public fields after
// a number of frames. Stance, jumping, falling, leaning, looking and water each get a test, some
// of which place boxes as ceiling, wall or pool. A second fixture adds a recording audio backend
// and checks footsteps and landings from its log. Both let ten frames pass first, so the player is
// at rest on the ground when a test begins.
class WalkerTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        floor();
        makeRig();
        frames(10);
    }
    float z() const { return rig.player->transform().position().z; }
};

TEST_F(WalkerTest, WalksAndSprintsForwardOnTheGround) {
    EXPECT_TRUE(rig.walker->grounded);
    EXPECT_FALSE(rig.walker->moving);
    // The last number is how many frames the input lasts, so 60 covers the one second stepped
    // below.
    input->scripted().axis("Vertical", 1.0f, 60);
    const float start = z();
    seconds(1.0f);
    EXPECT_TRUE(rig.walker->moving);
    EXPECT_TRUE(rig.walker->grounded);
    EXPECT_FALSE(rig.walker->sprintActive);
    const float walked = z() - start;
    // In one second the distance equals the speed, less a little for getting up to it, hence the
    // tolerance.
    EXPECT_NEAR(walked, rig.walker->walkSpeed, 0.6f);

    input->scripted().axis("Vertical", 1.0f, 60);
    input->scripted().hold("Sprint", 60);
    const float mid = z();
    seconds(1.0f);
    EXPECT_TRUE(rig.walker->sprintActive);
    EXPECT_GT(z() - mid, walked * 1.4f);
    seconds(0.5f);  // input over
    EXPECT_FALSE(rig.walker->sprintActive);
    EXPECT_FALSE(rig.walker->moving);
}

TEST_F(WalkerTest, SidewaysInputIsPublishedAndMovesAlongTheViewsRight) {
    rig.look->yaw = 90.0f;  // facing +x: right is −z
    input->scripted().axis("Horizontal", 1.0f, 30);
    // Stops after 20 of the 30 frames, so the input is still held when inputX is read.
    frames(20);
    EXPECT_FLOAT_EQ(rig.walker->inputX, 1.0f);
    EXPECT_FLOAT_EQ(rig.walker->inputY, 0.0f);
    EXPECT_LT(z(), -0.5f);
    EXPECT_NEAR(rig.player->transform().position().x, 0.0f, 0.05f);
}

TEST_F(WalkerTest, CrouchAndProneShortenTheCapsuleAndLowerTheEyes) {
    struct Step {
        const char* action;
        bool crouched, prone;
        float height, mid;
    };
    const PlayerWalker& w = *rig.walker;
    const Step steps[] = {
        {"Crouch", true, false, w.crouchHeight, w.crouchMidPos},
        {"Crouch", false, false, w.standHeight, w.standMidPos},
        {"Prone", false, true, w.proneHeight, w.proneMidPos},
        {"Crouch", true, false, w.crouchHeight, w.crouchMidPos},
        {"Prone", false, true, w.proneHeight, w.proneMidPos},
        {"Jump", false, false, w.standHeight, w.standMidPos},  // a jump stands up first
    };
    // The steps run one after another on the same walker with no reset, so each starts from the
    // stance the last one left. Reordering the table changes what is tested: the second Crouch
    // stands up only because the first one crouched.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action);
        input->scripted().tap(s.action);
        frames(3);
        EXPECT_EQ(rig.walker->crouched, s.crouched);
        EXPECT_EQ(rig.walker->prone, s.prone);
        EXPECT_FLOAT_EQ(rig.walker->capsuleHeight(), s.height);
        EXPECT_FLOAT_EQ(rig.walker->midPos, s.mid);
        // Holds for the Jump row too: from prone the key is spent on standing up, and the feet
        // stay on the ground.
        EXPECT_TRUE(rig.walker->grounded);
    }
}

TEST_F(WalkerTest, CannotStandUpUnderALowCeiling) {
    input->scripted().tap("Crouch");
    frames(3);
    ASSERT_TRUE(rig.walker->crouched);
    // The underside is at 1.35, so there is room for the crouched capsule but not for the standing
    // one. The box is added only after crouching, so it never overlaps a standing player.
    box("Ceiling", {0.0f, 1.45f, 0.0f}, {4.0f, 0.2f, 4.0f});
    input->scripted().tap("Crouch");
    frames(3);
    EXPECT_TRUE(rig.walker->crouched);
    EXPECT_FLOAT_EQ(rig.walker->capsuleHeight(), rig.walker->crouchHeight);
}

TEST_F(WalkerTest, JumpLeavesTheGroundAndLandsAgain) {
    input->scripted().tap("Jump");
    frames(3);
    EXPECT_TRUE(rig.walker->jumping);
    EXPECT_FALSE(rig.walker->grounded);
    // The player's position is the middle of the capsule, about 0.95 when standing, so a value
    // above 1 means it has really risen.
    EXPECT_GT(rig.player->transform().position().y, 1.0f);
    bool landed = false;
    // Checks after every frame because landed is true for just one. The limit of 90 frames, or 1.5
    // s, ends the loop if the player never comes down.
    for (int i = 0; i < 90 && !landed; ++i) {
        frame();
        landed = rig.walker->landed;
    }
    EXPECT_TRUE(landed);
    EXPECT_TRUE(rig.walker->grounded);
    EXPECT_FALSE(rig.walker->jumping);
    EXPECT_FLOAT_EQ(rig.walker->fallingDistance, 0.0f);
    frame();
    EXPECT_FALSE(rig.walker->landed);  // a landing is one frame
}

TEST_F(WalkerTest, FallingDistanceGrowsInTheAirAndAHighFallHurts) {
    rig.player->transform().setPosition({0.0f, 12.0f, 0.0f});
    float most = 0.0f;
    bool landed = false;
    for (int i = 0; i < 180 && !landed; ++i) {
        frame();
        // The distance goes back to 0 on landing, so the largest value has to be collected on the
        // way down.
        most = std::max(most, rig.walker->fallingDistance);
        if (!rig.walker->grounded) {
            // Falling may lag behind leaving the ground, but only while the distance is still
            // under 0.1.
            EXPECT_TRUE(rig.walker->falling || rig.walker->fallingDistance < 0.1f);
        }
        landed = rig.walker->landed;
    }
    EXPECT_TRUE(landed);
    EXPECT_GT(most, 10.0f);
    EXPECT_FLOAT_EQ(rig.walker->fallingDistance, 0.0f);
    EXPECT_LT(rig.body->hitPoints, 1000.0f);  // fell farther than the threshold
}

TEST_F(WalkerTest, LeaningMovesTheLeanObjectAndStopsAtWalls) {
    input->scripted().hold("LeanRight", 40);
    // The key is held for 40 frames and checked after 30, while the lean is complete and still
    // held. The second stepped later runs past the release and back to upright.
    frames(30);
    EXPECT_FLOAT_EQ(rig.walker->leanAmt, 1.0f);
    EXPECT_FLOAT_EQ(rig.walker->leanPos, rig.walker->leanDistance);
    EXPECT_FLOAT_EQ(rig.walker->leanObj->transform().localPosition().x, rig.walker->leanDistance);
    seconds(1.0f);
    EXPECT_FLOAT_EQ(rig.walker->leanAmt, 0.0f);
    // A wall close on the left keeps the head out of it.
    box("Wall", {-0.6f, 1.5f, 0.0f}, {0.2f, 3.0f, 3.0f});
    input->scripted().hold("LeanLeft", 40);
    frames(30);
    EXPECT_FLOAT_EQ(rig.walker->leanAmt, -1.0f);
    // The wall's near face is at x -0.5, so the head has to stop at least 0.2 short of it. leanAmt
    // still reads -1 because it follows the key, while leanPos is what the wall limits.
    EXPECT_GT(rig.walker->leanPos, -0.3f);
}

TEST_F(WalkerTest, MouseLookTurnsByInputTimesSensitivityAndTheBodyFollowsTheYaw) {
    rig.look->sensitivity = 3.0f;
    input->scripted().axis("Mouse X", 2.0f, 1);
    input->scripted().axis("Mouse Y", -1.0f, 1);
    frame();
    // Degrees are input times sensitivity: 2 × 3 gives a yaw of 6, and -1 × 3 gives a pitch of -3.
    EXPECT_FLOAT_EQ(rig.look->yaw, 6.0f);
    EXPECT_FLOAT_EQ(rig.look->pitch, -3.0f);
    EXPECT_FLOAT_EQ(rig.look->horizontalDelta, 6.0f);
    EXPECT_FLOAT_EQ(rig.look->lastMovedTime, Time::time());
    EXPECT_NEAR(rig.player->transform().eulerAngles().y, 6.0f, 1e-3f);
    const Vec3 f = rig.pivot->transform().forward();
    EXPECT_GT(f.x, 0.0f);
    EXPECT_LT(f.y, 0.0f);  // looking down
    frame();
    // The axis lasted a single frame, so the delta must drop to 0 in the next one instead of
    // keeping its last value.
    EXPECT_FLOAT_EQ(rig.look->horizontalDelta, 0.0f);
}

TEST_F(WalkerTest, AWaterZoneTakesThePlayerInAndLetsGoOnceThePlayerIsOut) {
    GameObject& water = box("Pool", {0.0f, 1.0f, 6.0f}, {6.0f, 2.0f, 4.0f}, layers::kWater);
    // As a trigger the box reports overlaps without blocking, so the player can walk into it.
    water.getComponent<BoxCollider>()->setTrigger(true);
    auto& zone = water.addComponent<WaterZone>();
    // Waded into from the side: the capsule touches the water before its centre is in.
    input->scripted().axis("Vertical", 1.0f, 150);
    bool touched = false;
    for (int i = 0; i < 150 && !touched; ++i) {
        frame();
        // The pool begins at z 4 (centre 6 less half of 4). Less 0.4 for the capsule's radius, the
        // first contact comes at z 3.6, while the centre is still on dry land.
        touched = rig.player->transform().position().z > 4.0f - 0.4f;
    }
    // The zone gets a few frames to notice the contact before its flag is read.
    frames(3);
    EXPECT_TRUE(zone.playerInside);
    EXPECT_TRUE(rig.walker->inWater);
    seconds(1.0f);  // deeper in
    EXPECT_TRUE(rig.walker->inWater);
    // Put back on dry land: the zone, following "FPS Player" every frame, lets go.
    rig.player->transform().setPosition({0.0f, 0.91f, -6.0f});
    frames(2);
    EXPECT_FALSE(zone.playerInside);
    EXPECT_FALSE(rig.walker->inWater);
    EXPECT_FALSE(rig.walker->swimming);
}

// The player's own steps, as the recording backend logs them: none while standing, about one per
// stride while walking (half as loud crouched), both feet at once on landing.
class WalkerSoundTest : public KitTest {
protected:
    // Borrowed from the service installed in the test's world, and set again by SetUp for each
    // test.
    AudioService* audio = nullptr;
    void SetUp() override {
        KitTest::SetUp();
        AudioSystemConfig config;
        config.backend = AudioBackend::Recording;
        // Without this the log that steps() reads would have no plays to return.
        config.recordPlays = true;
        audio = &AudioService::install(*world, config,
                                       std::filesystem::path(SORTIE_SOURCE_DIR) / "assets");
        floor();
        makeRig();
        frames(10);
        // Drops anything heard while the rig settled, so the tests count only their own sounds.
        audio->system().clearPlays();
    }
    // Returns copies, so the list stays usable after clearPlays empties the log.
    std::vector<PlayRecord> steps() const {
        std::vector<PlayRecord> out;
        for (const PlayRecord& p : audio->system().plays())
            if (p.clip.starts_with("footstep")) out.push_back(p);
        return out;
    }
};

TEST_F(WalkerSoundTest, StepsFollowTheDistanceWalked) {
    seconds(1.0f);
    EXPECT_TRUE(steps().empty());  // standing still

    const PlayerWalker& w = *rig.walker;
    const float start = rig.player->transform().position().z;
    input->scripted().axis("Vertical", 1.0f, 120);
    seconds(2.0f);
    const float walked = rig.player->transform().position().z - start;
    const std::vector<PlayRecord> walking = steps();
    // One step either way allows for the unfinished stride at the start or end of the walk.
    EXPECT_NEAR(static_cast<float>(walking.size()), walked / w.stepDistance, 1.0f);
    std::set<std::string> clips;
    for (const PlayRecord& p : walking) {
        clips.insert(p.clip);
        EXPECT_TRUE(p.oneShot);
        EXPECT_FLOAT_EQ(p.volumeScale, w.footStepVol);
        EXPECT_FLOAT_EQ(p.spatialBlend, 0.0f);  // the player's own: flat, never panned away
    }
    EXPECT_GT(clips.size(), 1u);  // the clips take turns

    // The walking steps were at full volume and would fail the half-volume check below if they
    // stayed in the log.
    audio->system().clearPlays();
    input->scripted().tap("Crouch");
    input->scripted().axis("Vertical", 1.0f, 120);
    seconds(2.0f);
    // Needed because the loop after it would pass without checking anything if no step had been
    // logged.
    ASSERT_FALSE(steps().empty());
    for (const PlayRecord& p : steps()) EXPECT_FLOAT_EQ(p.volumeScale, w.footStepVol * 0.5f);
}

TEST_F(WalkerSoundTest, LandingPlaysBothFeetOnce) {
    rig.player->transform().setPosition({0.0f, 3.0f, 0.0f});
    bool landed = false;
    double landedAt = 0.0;
    for (int i = 0; i < 120 && !landed; ++i) {
        frame();
        landed = rig.walker->landed;
        // Updated on each pass, so when the loop ends it holds the audio clock of the landing
        // frame.
        landedAt = audio->system().time();
    }
    ASSERT_TRUE(landed);
    // The extra half second gives a repeated landing sound time to appear, so the count of two
    // also shows that it played once.
    frames(30);
    const std::vector<PlayRecord> s = steps();
    ASSERT_EQ(s.size(), 2u);
    for (const PlayRecord& p : s) {
        // One and a half frames, or 0.025 s, of tolerance: both feet must sound within a frame of
        // touching down.
        EXPECT_NEAR(p.startTime, landedAt, 1.5 / 60.0);
        EXPECT_FLOAT_EQ(p.volumeScale, rig.walker->landVol);
    }
}

}  // namespace
}  // namespace kittest
