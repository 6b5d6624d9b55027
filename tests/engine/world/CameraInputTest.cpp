// Camera::main and the static input and listener fallbacks that read the current world.

#include <gtest/gtest.h>

#include "engine/audio/AudioService.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Camera.h"
#include "tests/engine/world/WorldTestFixture.h"

namespace engine::worldtest {
namespace {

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

}  // namespace
}  // namespace engine::worldtest
