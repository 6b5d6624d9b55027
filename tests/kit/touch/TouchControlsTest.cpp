// The touch controls driven by scripted touches: each widget's values through the input
// system, finger ownership, touches reaching ordinary UI widgets, and the shipped prefab.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Rect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTypes.h"
#include "kit/touch/TouchButton.h"
#include "kit/touch/TouchControls.h"
#include "kit/touch/TouchLookArea.h"
#include "kit/touch/TouchStick.h"
#include "kit/touch/TouchTypes.h"

namespace {

using namespace engine;
using kit::TouchButton;
using kit::TouchControls;
using kit::TouchLookArea;
using kit::TouchStick;

constexpr float kStep = 1.0f / 60.0f;

// A world as the game sets it up: an input system read at the start of each frame and a
// 1280×720 screen (canvas scale 1, so canvas units are pixels).
class TouchTest : public ::testing::Test {
protected:
    TouchTest() {
        registerUiTypes();
        kit::registerTouchTypes();
        world.addStageHook(FrameStage::Input, [this] { input.beginFrame(); });
        canvas.addComponent<Canvas>();
        ui.layout({1280, 720});
    }

    // A widget's object: a fixed-size rect at `min` (pixels from the bottom-left) with an Image
    // that takes touches.
    GameObject& box(const std::string& name, Vec2 min, Vec2 size, GameObject* parent = nullptr) {
        GameObject& go = world.createObject(name, &(parent ? *parent : canvas).transform());
        Rect& r = go.addComponent<Rect>();
        r.setAnchorMin({0, 0});
        r.setAnchorMax({0, 0});
        r.setPivot({0, 0});
        r.setAnchoredPosition(min);
        r.setSizeDelta(size);
        go.addComponent<Image>();
        return go;
    }
    TouchButton& button(const std::string& action, Vec2 min, bool toggle = false) {
        TouchButton& b = box(action + "Button", min, {100, 100}).addComponent<TouchButton>();
        b.action = action;
        b.toggle = toggle;
        return b;
    }

    void frame() { world.step(kStep); }
    // One frame for the widgets to feed and one for the input system to read what they fed.
    void settle() {
        frame();
        frame();
    }

    World world;
    InputSystem& input = world.setService(std::make_shared<InputSystem>());
    UiSystem& ui = UiSystem::of(world);
    GameObject& canvas = world.createObject("Canvas");
    TouchControls& touch = canvas.addComponent<TouchControls>();
};

TEST_F(TouchTest, StickDrivesTheMoveAxesByOffsetHeldToTheCircleWithADeadZone) {
    GameObject& stickObject = box("Stick", {0, 0}, {400, 400});
    TouchStick& stick = stickObject.addComponent<TouchStick>();
    stick.radius = 100;
    stick.deadZone = 0.2f;
    GameObject& knobObject = world.createObject("Knob", &stickObject.transform());
    stick.knob = &knobObject.addComponent<Rect>();

    struct Case {
        const char* what;
        bool floating;
        Vec2 down, to;
        Vec2 expected;
    };
    // Past the dead zone the value rises from 0: (length − 0.2) / 0.8 along the offset.
    const Case cases[] = {
        {"half right", true, {100, 100}, {150, 100}, {0.375f, 0}},
        {"inside the dead zone", true, {100, 100}, {110, 110}, {0, 0}},
        {"far right is held to 1", true, {100, 100}, {400, 100}, {1, 0}},
        {"full down", true, {100, 100}, {100, 0}, {0, -1}},
        {"diagonal on the rim", true, {100, 100}, {160, 180}, {0.6f, 0.8f}},
        {"diagonal past the rim keeps its direction", true, {100, 100}, {400, 500}, {0.6f, 0.8f}},
        // Floating, this would be 100 from the touch start (1); fixed, it is 50 from the centre.
        {"fixed origin: from the centre, not the touch start", false, {150, 200}, {250, 200}, {0.375f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stick.floating = c.floating;
        touch.touchDown(1, c.down);
        touch.touchMove(1, c.to);
        settle();
        EXPECT_NEAR(input.axis("Horizontal"), c.expected.x, 1e-5f);
        EXPECT_NEAR(input.axis("Vertical"), c.expected.y, 1e-5f);

        touch.touchUp(1);
        settle();
        EXPECT_EQ(input.axis("Horizontal"), 0.0f);
        EXPECT_EQ(input.axis("Vertical"), 0.0f);
        EXPECT_EQ(knobObject.getComponent<Rect>()->anchoredPosition(), Vec2(0, 0));
    }

    // The knob follows the finger from the stick's centre, held to the radius.
    stick.floating = true;
    touch.touchDown(1, {250, 200});  // 50 right of the centre
    touch.touchMove(1, {250, 500});  // 300 up: shown 100 up
    frame();
    EXPECT_EQ(knobObject.getComponent<Rect>()->anchoredPosition(), Vec2(50, 100));
}

TEST_F(TouchTest, ButtonHoldsItsActionWhileAFingerIsDownAndATapIsNeverLost) {
    button("Fire", {800, 100});
    const auto held = [&] { return input.held("Fire"); };

    touch.touchDown(1, {850, 150});
    frame();  // the button feeds
    frame();  // the input system reads it
    EXPECT_TRUE(input.pressed("Fire"));
    for (int i = 0; i < 5; ++i) {
        frame();
        EXPECT_TRUE(held()) << "frame " << i;
        EXPECT_FALSE(input.pressed("Fire"));
    }
    touch.touchMove(1, {100, 600});  // a drifting thumb keeps firing
    frame();
    EXPECT_TRUE(held());
    touch.touchUp(1);
    frame();
    EXPECT_TRUE(held());  // fed during the last frame it was down
    frame();
    EXPECT_TRUE(input.released("Fire"));
    frame();
    EXPECT_FALSE(held());

    // Down and up between two frames: held for exactly one frame.
    touch.touchDown(2, {850, 150});
    touch.touchUp(2);
    std::vector<bool> frames;
    for (int i = 0; i < 4; ++i) {
        frame();
        frames.push_back(held());
    }
    EXPECT_EQ(frames, (std::vector<bool>{false, true, false, false}));
}

TEST_F(TouchTest, ToggleButtonFlipsOnEachTapAndForgetsWhenHidden) {
    TouchButton& aim = button("Aim", {800, 100}, /*toggle=*/true);
    const auto tap = [&] {
        touch.touchDown(1, {850, 150});
        touch.touchUp(1);
    };
    tap();
    settle();
    for (int i = 0; i < 3; ++i, frame()) EXPECT_TRUE(input.held("Aim")) << "frame " << i;
    tap();
    settle();
    EXPECT_FALSE(input.held("Aim"));

    tap();
    settle();
    EXPECT_TRUE(input.held("Aim"));
    aim.gameObject().setActive(false);
    settle();
    EXPECT_FALSE(input.held("Aim"));
    aim.gameObject().setActive(true);
    settle();
    EXPECT_FALSE(input.held("Aim"));
}

TEST_F(TouchTest, HidingAButtonMidTouchReleasesItsAction) {
    // Auto fire hides the fire button while a thumb may be on it.
    TouchButton& fire = button("Fire", {800, 100});
    touch.touchDown(1, {850, 150});
    settle();
    ASSERT_TRUE(input.held("Fire"));
    fire.gameObject().setActive(false);
    settle();
    EXPECT_FALSE(input.held("Fire"));
    fire.gameObject().setActive(true);  // the same finger still down: it was let go
    settle();
    EXPECT_FALSE(input.held("Fire"));
    touch.touchUp(1);
}

TEST_F(TouchTest, LookAreaFeedsMouseAxesPerCanvasUnitDragged) {
    TouchLookArea& look = box("Look", {640, 0}, {640, 720}).addComponent<TouchLookArea>();
    look.sensitivity = 0.1f;

    touch.touchDown(1, {900, 300});
    touch.touchMove(1, {920, 300});
    touch.touchMove(1, {930, 280});  // 30 right, 20 down in this frame
    settle();
    EXPECT_FLOAT_EQ(input.axis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(input.axis("Mouse Y"), -2.0f);
    settle();  // a finger that rests feeds nothing
    EXPECT_EQ(input.axis("Mouse X"), 0.0f);
    EXPECT_EQ(input.axis("Mouse Y"), 0.0f);
    touch.touchUp(1);

    // Twice the pixels per canvas unit: the same drag in canvas units reads the same.
    ui.layout({2560, 1440});
    touch.touchDown(2, {1800, 600});
    touch.touchMove(2, {1860, 640});
    settle();
    EXPECT_FLOAT_EQ(input.axis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(input.axis("Mouse Y"), 2.0f);
    touch.touchUp(2);
}

TEST_F(TouchTest, TwoFingersInTheLookAreaZoomInsteadOfLooking) {
    // Fingers apart (or both up) is positive, as the wheel turned away: the camera zooms in.
    TouchLookArea& look = box("Look", {640, 0}, {640, 720}).addComponent<TouchLookArea>();
    look.zoomSensitivity = 0.005f;
    const auto zoom = [&] { return input.axis("Mouse Scroll Wheel"); };

    touch.touchDown(1, {900, 360});
    touch.touchDown(2, {1000, 360});
    touch.touchMove(2, {1100, 360});  // spread by 100
    settle();
    EXPECT_FLOAT_EQ(zoom(), 0.5f);
    EXPECT_EQ(input.axis("Mouse X"), 0.0f);

    touch.touchMove(1, {975, 360});
    touch.touchMove(2, {1050, 360});  // pinched from 200 apart to 75
    settle();
    EXPECT_FLOAT_EQ(zoom(), -0.625f);

    touch.touchMove(1, {975, 400});
    touch.touchMove(2, {1050, 400});  // both dragged up by 40
    settle();
    EXPECT_NEAR(zoom(), 0.2f, 1e-5f);

    // One lifts: the other looks again, from where it is (no jump).
    touch.touchUp(2);
    touch.touchMove(1, {985, 400});
    settle();
    EXPECT_EQ(zoom(), 0.0f);
    EXPECT_FLOAT_EQ(input.axis("Mouse X"), 1.0f);
    touch.touchUp(1);
}

TEST_F(TouchTest, AFingerKeepsTheWidgetItLandedOnAndTwoFingersMoveAndFireTogether) {
    TouchStick& stick = box("Stick", {0, 0}, {400, 400}).addComponent<TouchStick>();
    stick.deadZone = 0;
    TouchButton& fire = button("Fire", {800, 100});

    // The stick's finger slides over the fire button: it still drives the stick, fires nothing.
    touch.touchDown(1, {200, 200});
    touch.touchMove(1, {850, 150});
    settle();
    EXPECT_EQ(touch.ownerOf(1), &stick);
    EXPECT_NEAR(input.axis("Horizontal"), 0.997f, 1e-3f);
    EXPECT_FALSE(input.held("Fire"));

    // A second finger lands on fire: both act in the same frames.
    touch.touchMove(1, {200, 300});
    touch.touchDown(2, {850, 150});
    settle();
    EXPECT_EQ(touch.ownerOf(2), &fire);
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 1.0f);
    EXPECT_TRUE(input.held("Fire"));

    // A third finger on the held stick is refused and ignored, not handed to anything else.
    touch.touchDown(3, {100, 100});
    touch.touchMove(3, {100, 0});
    settle();
    EXPECT_EQ(touch.ownerOf(3), nullptr);
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 1.0f);

    // Fire lifts; the stick goes on.
    touch.touchUp(2);
    settle();
    EXPECT_FALSE(input.held("Fire"));
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 1.0f);
    touch.touchUp(1);
    touch.touchUp(3);
    settle();
    EXPECT_EQ(input.axis("Vertical"), 0.0f);
    EXPECT_EQ(touch.fingerCount(), 0);
}

TEST_F(TouchTest, TouchesOperateOrdinaryUiButtons) {
    // A button drawn on the look area takes the touch; the look area under it doesn't.
    GameObject& look = box("Look", {640, 0}, {640, 720});
    look.addComponent<TouchLookArea>();
    GameObject& okObject = box("Ok", {260, 300}, {200, 100}, &look);  // (900, 300) on screen
    int clicks = 0;
    okObject.addComponent<Button>().onClick().addListener([&](const Value&) { ++clicks; });

    touch.touchDown(4, {950, 350});
    touch.touchMove(4, {960, 340});
    touch.touchUp(4, {960, 340});
    EXPECT_EQ(clicks, 1);
    settle();
    EXPECT_EQ(input.axis("Mouse X"), 0.0f);

    // Released away from the button: no click, as with the mouse.
    touch.touchDown(4, {950, 350});
    touch.touchUp(4, {300, 100});
    EXPECT_EQ(clicks, 1);

    // A press dropped by releaseAll (the controls disabled mid-touch) clicks nothing.
    touch.touchDown(5, {950, 350});
    touch.setEnabled(false);
    touch.setEnabled(true);
    touch.touchUp(5, {950, 350});
    EXPECT_EQ(clicks, 1);
}

TEST_F(TouchTest, WindowFingerEventsAreFractionsFromTheTopLeft) {
    GameObject& okObject = box("Ok", {0, 600}, {200, 120});  // top-left corner
    int clicks = 0;
    okObject.addComponent<Button>().onClick().addListener([&](const Value&) { ++clicks; });
    button("Jump", {1180, 0});                                 // bottom-right corner

    EXPECT_EQ(kit::fingerToScreen(0.25f, 0.25f, {1280, 720}), Vec2(320, 540));
    kit::routeFingerEvent(world, kit::FingerPhase::Down, 7, 0.05f, 0.05f);
    kit::routeFingerEvent(world, kit::FingerPhase::Up, 7, 0.05f, 0.05f);
    EXPECT_EQ(clicks, 1);
    kit::routeFingerEvent(world, kit::FingerPhase::Down, 8, 0.97f, 0.95f);
    settle();
    EXPECT_TRUE(input.held("Jump"));
    kit::routeFingerEvent(world, kit::FingerPhase::Up, 8, 0.97f, 0.95f);

    // A scene without touch controls (the menus): fingers still press buttons.
    world.destroyImmediate(canvas.getComponent<TouchControls>()->gameObject());
    GameObject& menu = world.createObject("Menu");
    menu.addComponent<Canvas>();
    GameObject& play = box("Play", {0, 600}, {200, 120}, &menu);
    int plays = 0;
    play.addComponent<Button>().onClick().addListener([&](const Value&) { ++plays; });
    kit::routeFingerEvent(world, kit::FingerPhase::Down, 9, 0.05f, 0.05f);
    kit::routeFingerEvent(world, kit::FingerPhase::Up, 9, 0.05f, 0.05f);
    EXPECT_EQ(plays, 1);
}

TEST_F(TouchTest, ThePrefabHasEveryControlAndTheyWork) {
    world.destroyImmediate(canvas);
    AssetProblems problems;
    GameObject* root = instantiatePrefabFile(world, SORTIE_SOURCE_DIR "/assets",
                                             "prefabs/kit/TouchControls.prefab.json", problems);
    ASSERT_NE(root, nullptr) << summarizeProblems(problems);
    TouchControls& controls = *root->getComponent<TouchControls>();
    // Hidden from mouse players until a first touch, which also acts.
    ui.layout({1280, 720});
    GameObject* fireObject = world.findPath("TouchControls/FireButton");
    ASSERT_NE(fireObject, nullptr);
    EXPECT_EQ(ui.elementOf(*fireObject), nullptr);
    controls.touchDown(1, {1140, 150});
    controls.touchUp(1);
    settle();
    EXPECT_TRUE(input.held("Fire"));
    ui.layout({1280, 720});

    const auto centreOf = [&](const char* path) {
        GameObject* go = world.findPath(std::string("TouchControls/") + path);
        EXPECT_NE(go, nullptr) << path;
        return go ? ui.elementOf(*go)->rect.center() : Vec2(-1);
    };
    struct Control {
        const char* object;
        const char* action;
    };
    const Control buttons[] = {
        {"FireButton", "Fire"},       {"AimButton", "Aim"},       {"ReloadButton", "Reload"},
        {"JumpButton", "Jump"},       {"CrouchButton", "Crouch"}, {"GrenadeButton", "Grenade"},
        {"UseButton", "Use"},         {"CameraButton", "CameraToggle"},
        {"PauseButton", "Pause"},
    };
    for (const Control& b : buttons) {
        SCOPED_TRACE(b.object);
        const Vec2 at = centreOf(b.object);
        EXPECT_GT(at.x, 640.0f);  // on the right
        controls.touchDown(1, at);
        controls.touchUp(1);
        settle();
        EXPECT_TRUE(input.held(b.action));
        controls.touchDown(1, at);  // toggles (aim) back off
        controls.touchUp(1);
        settle();
    }
    const Vec2 pause = centreOf("PauseButton");
    EXPECT_GT(pause.y, 620.0f);  // top-right
    EXPECT_GT(pause.x, 1180.0f);

    // The stick bottom-left, the look area over the rest of the right half.
    const Vec2 stick = centreOf("MoveStick");
    EXPECT_LT(stick.x, 640.0f);
    EXPECT_LT(stick.y, 360.0f);
    controls.touchDown(1, stick);
    controls.touchMove(1, stick + Vec2(0, 100));
    controls.touchDown(2, {700, 600});
    controls.touchMove(2, {720, 600});
    settle();
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 1.0f);
    EXPECT_FLOAT_EQ(input.axis("Mouse X"), 2.0f);
    controls.touchUp(1);
    controls.touchUp(2);
}

}  // namespace
