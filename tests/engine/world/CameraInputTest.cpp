// Camera::main and the static input and listener fallbacks that read the current world.

#include <gtest/gtest.h>

#include "engine/audio/AudioService.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/PoseInterpolator.h"
#include "tests/engine/world/WorldTestFixture.h"

namespace engine::worldtest {
namespace {

// Checks lookups that go through static calls but answer for the fixture's world. The main camera
// is searched for again on each call, so it changes as tagged cameras are switched off and on, and
// the audio listener falls back to its position. Scripted input is queued on the input system, and
// a step turns it into what the static calls read. The pose interpolator is driven by hand:
// remember the poses, move the transforms, then blend between the two.
TEST_F(WorldTest, MainCameraIsTheFirstEnabledTaggedOne) {
    EXPECT_EQ(Camera::main(), nullptr);
    object("Overlay").addComponent<Camera>();
    GameObject& eye = object("Eye", {0, 5, 0});
    eye.setTag("MainCamera");
    Camera& first = eye.addComponent<Camera>();
    GameObject& spare = object("Spare");
    spare.setTag("MainCamera");
    Camera& second = spare.addComponent<Camera>();
    EXPECT_EQ(Camera::main(), &first);

    // Disabling the component and deactivating its object both take a camera out of the search.
    // Overlay stays enabled throughout but has no tag, so null is still the answer.
    first.setEnabled(false);
    EXPECT_EQ(Camera::main(), &second);
    spare.setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    first.setEnabled(true);
    EXPECT_EQ(Camera::main(), &first);

    // With no listener component the sound follows the main camera.
    step();
    EXPECT_EQ(AudioService::of(world())->system().listenerPosition(), Vec3(0, 5, 0));
}

TEST_F(WorldTest, InputReadsTheCurrentWorldsFrame) {
    InputSystem& input = *world().service<InputSystem>();
    // Both entries wait for a step. The tap reads as pressed and held after the first step and as
    // released after the second; the axis value lasts one step.
    ASSERT_TRUE(input.scripted().tap("Fire"));
    ASSERT_TRUE(input.scripted().axis("Mouse Scroll Wheel", 0.3f, 1));
    step();
    EXPECT_TRUE(Input::pressed("Fire"));
    EXPECT_TRUE(Input::held("Fire"));
    EXPECT_FLOAT_EQ(Input::axis("Mouse Scroll Wheel"), 0.3f);
    step();
    EXPECT_TRUE(Input::released("Fire"));
    EXPECT_FLOAT_EQ(Input::axis("Mouse Scroll Wheel"), 0.0f);
}

TEST_F(WorldTest, DrawnPosesBlendFromTheLastStepToThisOne) {
    GameObject& parent = object("Crate", {0, 0, 0});
    parent.transform().setLocalScale(Vec3(2.0f));
    GameObject& lid = object("Lid", {0, 1, 0});
    // Passing false keeps the local offset, so the parent's scale of 2 puts the lid at y 2, the
    // height expected at blend 0.
    lid.transform().setParent(&parent.transform(), false);
    GameObject& newcomer = object("Newcomer", {3, 0, 0});

    PoseInterpolator poses;
    poses.remember(parent.transform());
    poses.remember(lid.transform());
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setRotation(math::fromEuler(0, 90, 0));

    EXPECT_NEAR(glm::distance(poses.position(parent.transform(), 0.5f), Vec3(5, 0, 0)), 0, 1e-4);
    EXPECT_NEAR(math::toEuler(poses.rotation(parent.transform(), 0.5f)).y, 45.0f, 1e-3);
    // At either end the blend is the step's own matrix, parents' scale included.
    const Mat4 now = lid.transform().localToWorld();
    const Mat4 end = poses.localToWorld(lid.transform(), 1.0f);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(glm::distance(end[c], now[c]), 0.0f, 1e-4) << "column " << c;
    EXPECT_NEAR(glm::distance(Vec3(poses.localToWorld(lid.transform(), 0.0f)[3]), Vec3(0, 2, 0)),
                0, 1e-4);
    // Something not remembered (made since the last step) draws where it is.
    EXPECT_EQ(poses.position(newcomer.transform(), 0.25f), Vec3(3, 0, 0));
}

}  // namespace
}  // namespace engine::worldtest
