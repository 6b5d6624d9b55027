/*
 * Feeds an InputSystem from its several sources (device events, scripted and autopilot requests,
 * virtual input) and checks what actions and axes read. Input given between frames is queued, and
 * beginFrame turns it into the state of the new frame, so the tests follow a feed, beginFrame,
 * query order. Pressed and released are edges between two frames, while held is the state itself.
 * Sources that drive the same axis are combined by largest magnitude.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "tests/support/TestSupport.h"

namespace engine {
namespace {

// Takes in warnings and above, so tests can compare the exact set of lines without being upset by
// lesser messages.
struct LogCapture : testsupport::LogLines {
    LogCapture() : LogLines(Options{.minimum = LogLevel::Warning}) {}
};

// One frame's view of an action, for comparing sequences.
struct ActionFrame {
    bool pressed, held, released;
    // Lets EXPECT_EQ compare whole vectors of frames in one go.
    bool operator==(const ActionFrame&) const = default;
};

// Placed in the type's own namespace so that GoogleTest finds it and prints readable frames on
// failure.
std::ostream& operator<<(std::ostream& os, const ActionFrame& f) {
    return os << "{pressed " << f.pressed << ", held " << f.held << ", released " << f.released
              << "}";
}

// The frame of a press already counts as held, while the frame of a release no longer does.
constexpr ActionFrame kPress{true, true, false};
constexpr ActionFrame kHeld{false, true, false};
constexpr ActionFrame kRelease{false, false, true};
constexpr ActionFrame kUp{false, false, false};

ActionFrame frameOf(const InputSystem& in, std::string_view action) {
    return {in.pressed(action), in.held(action), in.released(action)};
}

// Runs `frames` frames and records the action in each.
std::vector<ActionFrame> record(InputSystem& in, std::string_view action, int frames) {
    std::vector<ActionFrame> out;
    for (int i = 0; i < frames; ++i) {
        // The frame begins before the reading, so the first entry is the first frame after the
        // call. Frames carry on from the system's current state; nothing is reset.
        in.beginFrame();
        out.push_back(frameOf(in, action));
    }
    return out;
}

std::vector<float> recordAxis(InputSystem& in, std::string_view axis, int frames) {
    std::vector<float> out;
    for (int i = 0; i < frames; ++i) {
        in.beginFrame();
        out.push_back(in.axis(axis));
    }
    return out;
}

TEST(InputSystemTest, ScriptedTapIsPressedForExactlyOneFrame) {
    InputSystem in;
    in.beginFrame();
    ASSERT_TRUE(in.scripted().tap("Fire"));
    EXPECT_EQ(frameOf(in, "Fire"), kUp) << "queued input waits for the next frame";
    EXPECT_EQ(record(in, "Fire", 3), (std::vector<ActionFrame>{kPress, kRelease, kUp}));
    // A request stops counting as busy once its frames have been used up.
    EXPECT_FALSE(in.scripted().busy());
}

TEST(InputSystemTest, ScriptedHoldLastsItsFrames) {
    InputSystem in;
    // Three frames of hold give one press and two plain held frames; the release falls in the
    // fourth.
    in.scripted().hold("Sprint", 3);
    EXPECT_EQ(record(in, "Sprint", 5),
              (std::vector<ActionFrame>{kPress, kHeld, kHeld, kRelease, kUp}));

    // A tap during a hold extends nothing and adds no second press; a longer hold extends it.
    in.scripted().hold("Sprint", 2);
    in.beginFrame();
    in.scripted().tap("Sprint");
    in.beginFrame();
    EXPECT_EQ(frameOf(in, "Sprint"), kHeld);
    // The earlier hold of 2 is used up by now, and the tap in its middle added nothing. Asking
    // again before the next frame joins on without a gap: two more held frames, no new press, then
    // the release.
    in.scripted().hold("Sprint", 2);
    EXPECT_EQ(record(in, "Sprint", 3), (std::vector<ActionFrame>{kHeld, kHeld, kRelease}));

    // Two taps with a frame between are two presses.
    in.scripted().tap("Jump");
    in.beginFrame();
    EXPECT_TRUE(in.pressed("Jump"));
    // Jump is released in this frame. Without it the second tap would join the first and read as
    // held, not as a new press.
    in.beginFrame();
    in.scripted().tap("Jump");
    in.beginFrame();
    EXPECT_TRUE(in.pressed("Jump"));
}

TEST(InputSystemTest, ScriptedAxisHoldsItsValueThenReturnsToZero) {
    InputSystem in;
    in.scripted().axis("Vertical", 0.5f, 2);
    EXPECT_EQ(recordAxis(in, "Vertical", 4), (std::vector<float>{0.5f, 0.5f, 0.0f, 0.0f}));

    // A new request replaces the old one.
    in.scripted().axis("Horizontal", -1.0f, 5);
    in.beginFrame();
    // The old request still had 4 frames to run. It is thrown away rather than resumed: 0.25 for
    // one frame, then 0.
    in.scripted().axis("Horizontal", 0.25f, 1);
    EXPECT_EQ(recordAxis(in, "Horizontal", 2), (std::vector<float>{0.25f, 0.0f}));
}

TEST(InputSystemTest, ScriptedAndAutopilotChannelsAreIndependent) {
    InputSystem in;
    in.autopilot().hold("Fire", 3);
    in.scripted().hold("Aim", 3);
    in.beginFrame();
    EXPECT_TRUE(in.pressed("Fire"));
    EXPECT_TRUE(in.pressed("Aim"));
    // Clearing one channel ends its hold, so Aim shows a normal release in the next frame. The
    // autopilot's Fire is in its second frame of 3 and stays busy.
    in.scripted().clear();
    in.beginFrame();
    EXPECT_TRUE(in.held("Fire"));
    EXPECT_TRUE(in.released("Aim"));
    EXPECT_TRUE(in.autopilot().busy());
    EXPECT_FALSE(in.scripted().busy());
}

TEST(InputSystemTest, BadScriptedRequestsAreRefusedWithAWarning) {
    LogCapture log;
    InputSystem in;
    // Six requests here are refused: a misspelt action, a negative length, an unknown axis, a NaN
    // value, an action in the wrong case and an infinite value. They return false and log one
    // warning apiece.
    EXPECT_FALSE(in.scripted().tap("Fier"));
    EXPECT_FALSE(in.autopilot().hold("Fire", -1));
    EXPECT_FALSE(in.scripted().axis("Mouse Z", 1.0f, 1));
    EXPECT_FALSE(in.scripted().axis("Horizontal", std::numeric_limits<float>::quiet_NaN(), 1));
    EXPECT_FALSE(in.virtualInput().feedAction("fire"));
    EXPECT_FALSE(in.virtualInput().feedAxis("Horizontal", std::numeric_limits<float>::infinity()));
    // Zero frames is a valid request that does nothing: it returns true, logs no warning and
    // leaves the channel idle.
    EXPECT_TRUE(in.scripted().hold("Fire", 0));
    EXPECT_FALSE(in.scripted().busy());
    in.beginFrame();
    EXPECT_FALSE(in.held("Fire"));
    // The refused NaN must not have reached the axis.
    EXPECT_FALSE(std::isnan(in.axis("Horizontal")));
    ASSERT_EQ(log.lines.size(), 6u);
    EXPECT_EQ(log.lines[0], "scripted input: no action \"Fier\"");
    EXPECT_NE(log.lines[1].find("autopilot: hold \"Fire\" for -1 frames"), std::string::npos)
        << log.lines[1];
}

TEST(InputSystemTest, KeyboardDrivesActions) {
    InputSystem in;
    in.onKey(Key::R, true);
    in.beginFrame();
    EXPECT_EQ(frameOf(in, "Reload"), kPress);
    in.onKey(Key::R, true);  // key repeat
    in.beginFrame();
    EXPECT_EQ(frameOf(in, "Reload"), kHeld);
    in.onKey(Key::R, false);
    in.beginFrame();
    EXPECT_EQ(frameOf(in, "Reload"), kRelease);

    // Down and up between two frames still holds for one frame.
    in.onKey(Key::Space, true);
    in.onKey(Key::Space, false);
    EXPECT_EQ(record(in, "Jump", 3), (std::vector<ActionFrame>{kPress, kRelease, kUp}));

    // Either control of an action holds it; releasing one keeps it held.
    in.onKey(Key::T, true);
    in.beginFrame();
    in.onMouseButton(MouseButton::Middle, true);
    in.onKey(Key::T, false);
    in.beginFrame();
    // T went up and the middle button went down before the same frame, so Melee passes from one
    // control to the other without a release or a second press.
    EXPECT_EQ(frameOf(in, "Melee"), kHeld);
    in.onMouseButton(MouseButton::Middle, false);
    in.beginFrame();
    EXPECT_EQ(frameOf(in, "Melee"), kRelease);
}

TEST(InputSystemTest, KeyAxesFromOpposingKeys) {
    InputSystem in;
    struct Case {
        std::vector<Key> down;
        float horizontal, vertical;
    };
    // Opposing keys add up to 0 on their axis and leave the other axis alone: W, S and A together
    // give vertical 0 and horizontal -1.
    const std::vector<Case> cases = {
        {{}, 0, 0},
        {{Key::A}, -1, 0},
        {{Key::D}, 1, 0},
        {{Key::A, Key::D}, 0, 0},
        {{Key::W}, 0, 1},
        {{Key::S, Key::D}, 1, -1},
        {{Key::W, Key::S, Key::A}, -1, 0},
        {{Key::Right}, 1, 0},
        {{Key::Down}, 0, -1},
    };
    for (const Case& c : cases) {
        for (Key k : c.down) in.onKey(k, true);
        in.beginFrame();
        // Lists the keys of the case so that a failure message shows which one broke.
        std::string keys;
        for (Key k : c.down) keys += std::string(keyName(k)) + " ";
        EXPECT_EQ(in.axis("Horizontal"), c.horizontal) << keys;
        EXPECT_EQ(in.axis("Vertical"), c.vertical) << keys;
        // These releases are read by the next case's beginFrame, together with its own key
        // presses, so no key leaks from one case into the next.
        for (Key k : c.down) in.onKey(k, false);
    }
}

TEST(InputSystemTest, MouseMotionAndWheelAreThisFramesDeltas) {
    InputSystem in;
    // Motion events within a frame add up: x is 3 + 1 = 4 and y is 4 - 2 = 2. The axes scale this
    // by 0.1 and flip y, giving 0.4 and -0.2, while mouseDelta keeps the raw window values (4, 2).
    in.onMouseMotion(3.0f, 4.0f);
    in.onMouseMotion(1.0f, -2.0f);
    in.onMouseWheel(1.0f);
    in.beginFrame();
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 0.4f);
    EXPECT_FLOAT_EQ(in.axis("Mouse Y"), -0.2f) << "window y runs down; Mouse Y runs up";
    EXPECT_FLOAT_EQ(in.axis("Mouse Scroll Wheel"), 0.1f);
    EXPECT_EQ(in.mouseDelta(), Vec2(4.0f, 2.0f));

    // A frame without new events reads zero; deltas do not carry over.
    in.beginFrame();
    EXPECT_EQ(in.axis("Mouse X"), 0.0f);
    EXPECT_EQ(in.axis("Mouse Y"), 0.0f);
    EXPECT_EQ(in.axis("Mouse Scroll Wheel"), 0.0f);

    in.onMouseWheel(-2.0f);
    // The valid y of this event goes too, and the wheel event beside it still counts.
    in.onMouseMotion(std::numeric_limits<float>::quiet_NaN(), 1.0f);
    in.beginFrame();
    EXPECT_FLOAT_EQ(in.axis("Mouse Scroll Wheel"), -0.2f);
    EXPECT_EQ(in.axis("Mouse X"), 0.0f) << "a broken motion event is dropped";
}

TEST(InputSystemTest, MouseButtonsDriveFireAndAim) {
    InputSystem in;
    in.onMouseButton(MouseButton::Left, true);
    in.onMouseButton(MouseButton::Right, true);
    in.beginFrame();
    EXPECT_TRUE(in.pressed("Fire"));
    EXPECT_TRUE(in.pressed("Aim"));
    // Letting go of one button must not disturb the action on the other.
    in.onMouseButton(MouseButton::Left, false);
    in.beginFrame();
    EXPECT_TRUE(in.released("Fire"));
    EXPECT_TRUE(in.held("Aim"));
}

TEST(InputSystemTest, VirtualInputLastsOneFrameAndCombinesByLargestMagnitude) {
    InputSystem in;
    // Fed values count for the next frame alone, so a touch control has to feed again for each
    // frame it is in use.
    in.virtualInput().feedAxis("Horizontal", -0.4f);
    in.virtualInput().feedAction("Fire");
    in.beginFrame();
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), -0.4f);
    EXPECT_EQ(frameOf(in, "Fire"), kPress);

    // Fed again with the D key held: the key's 1 outweighs the stick's -0.4.
    in.virtualInput().feedAxis("Horizontal", -0.4f);
    in.virtualInput().feedAction("Fire");
    in.onKey(Key::D, true);
    in.beginFrame();
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 1.0f);
    // Feeding Fire in two frames running reads as one continuous hold.
    EXPECT_EQ(frameOf(in, "Fire"), kHeld);

    // Not fed: the stick is gone, the action is released; the key still counts.
    in.beginFrame();
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 1.0f);
    EXPECT_EQ(frameOf(in, "Fire"), kRelease);
    in.onKey(Key::D, false);
    in.beginFrame();
    EXPECT_EQ(in.axis("Horizontal"), 0.0f);

    // The pinch zoom and the wheel on the same axis; several feeds keep the largest.
    in.virtualInput().feedAxis("Mouse Scroll Wheel", 0.05f);
    in.virtualInput().feedAxis("Mouse Scroll Wheel", -0.3f);
    in.virtualInput().feedAxis("Mouse Scroll Wheel", 0.2f);
    in.onMouseWheel(1.0f);
    in.beginFrame();
    // The wheel step is worth 0.1 and the feeds are 0.05, -0.3 and 0.2. The largest magnitude wins
    // with its sign kept; nothing is added up.
    EXPECT_FLOAT_EQ(in.axis("Mouse Scroll Wheel"), -0.3f);

    // Scripted values take part the same way.
    in.virtualInput().feedAxis("Vertical", 0.3f);
    in.scripted().axis("Vertical", -0.6f, 1);
    in.beginFrame();
    // -0.6 outweighs 0.3; a sum would have given -0.3.
    EXPECT_FLOAT_EQ(in.axis("Vertical"), -0.6f);
}

TEST(InputSystemTest, FocusLossReleasesEverything) {
    InputSystem in;
    in.onKey(Key::W, true);
    in.onMouseButton(MouseButton::Left, true);
    in.beginFrame();
    ASSERT_TRUE(in.held("Fire"));
    // No key-up or button-up event follows here, so the system itself has to let go. The next
    // frame still shows a proper release edge, which lets code waiting for released() finish.
    in.onFocusLost();
    in.beginFrame();
    EXPECT_TRUE(in.released("Fire"));
    EXPECT_EQ(in.axis("Vertical"), 0.0f);
    EXPECT_FALSE(in.keyHeld(Key::W));
}

TEST(InputSystemTest, DefaultBindingsGiveEveryActionItsOwnControl) {
    InputSystem in;
    // Melee is listed twice because two controls drive it; the weapon keys are sampled at 1, 5 and
    // 9.
    const std::vector<std::pair<const char*, ActionControl>> expected = {
        {"Fire", ActionControl::ofButton(MouseButton::Left)},
        {"Aim", ActionControl::ofButton(MouseButton::Right)},
        {"Reload", ActionControl::ofKey(Key::R)},
        {"Use", ActionControl::ofKey(Key::F)},
        {"Jump", ActionControl::ofKey(Key::Space)},
        {"Crouch", ActionControl::ofKey(Key::C)},
        {"Prone", ActionControl::ofKey(Key::Z)},
        {"Sprint", ActionControl::ofKey(Key::LeftShift)},
        {"LeanLeft", ActionControl::ofKey(Key::Q)},
        {"LeanRight", ActionControl::ofKey(Key::E)},
        {"CameraToggle", ActionControl::ofKey(Key::V)},
        {"Grenade", ActionControl::ofKey(Key::G)},
        {"Melee", ActionControl::ofKey(Key::T)},
        {"Melee", ActionControl::ofButton(MouseButton::Middle)},
        {"Pause", ActionControl::ofKey(Key::Escape)},
        {"Weapon1", ActionControl::ofKey(Key::Num1)},
        {"Weapon5", ActionControl::ofKey(Key::Num5)},
        {"Weapon9", ActionControl::ofKey(Key::Num9)},
    };
    // Sends the event through the handler that fits the kind of control, so keys and buttons can
    // share one table.
    auto press = [&](const ActionControl& c, bool down) {
        if (c.type == ActionControl::Type::Key)
            in.onKey(c.key, down);
        else
            in.onMouseButton(c.button, down);
    };
    for (const auto& [action, control] : expected) {
        press(control, true);
        in.beginFrame();
        // Checks pressed, not held, so the control must have been up in the frame before.
        EXPECT_TRUE(in.pressed(action)) << action << " on " << actionControlName(control);
        // Exactly one action answers each control.
        for (const ActionBinding& other : in.bindings().actions) {
            if (other.action != action) {
                EXPECT_FALSE(in.held(other.action))
                    << actionControlName(control) << " also holds " << other.action;
            }
        }
        // The release needs a frame of its own. Melee fills two rows in succession, and without
        // the gap the middle button would continue T's hold and show no press.
        press(control, false);
        in.beginFrame();
    }
    for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse Scroll Wheel"})
        EXPECT_TRUE(in.hasAxis(axis)) << axis;
}

TEST(InputSystemTest, BindingsCanBeReplacedAndNamesDeclared) {
    InputSystem in;
    // Starts from a copy of the defaults because setBindings replaces the whole set; actions
    // missing from the new one would lose their controls.
    InputBindings custom = defaultInputBindings();
    for (ActionBinding& b : custom.actions)
        if (b.action == "Jump") b.control = ActionControl::ofKey(Key::J);
    in.setBindings(custom);
    in.onKey(Key::Space, true);
    in.beginFrame();
    // Space drove Jump by default, so this shows that the old binding is gone and not merely
    // joined by J.
    EXPECT_FALSE(in.held("Jump"));
    in.onKey(Key::J, true);
    in.beginFrame();
    EXPECT_TRUE(in.pressed("Jump"));

    // A name no device drives, fed by a touch control.
    EXPECT_FALSE(in.hasAction("ThrowFlare"));
    // Virtual input refuses names the system does not know, so a name without a binding has to be
    // declared before it is fed.
    in.declareAction("ThrowFlare");
    in.declareAxis("Look Stick");
    EXPECT_TRUE(in.virtualInput().feedAction("ThrowFlare"));
    EXPECT_TRUE(in.virtualInput().feedAxis("Look Stick", 0.7f));
    in.beginFrame();
    EXPECT_TRUE(in.pressed("ThrowFlare"));
    EXPECT_FLOAT_EQ(in.axis("Look Stick"), 0.7f);
}

TEST(InputSystemTest, UnknownQueriesWarnOnceAndReadNothing) {
    LogCapture log;
    InputSystem in;
    in.beginFrame();
    // Three rounds with three queries leave two log lines: a warning is given once per name, and
    // held and pressed share it. The queries return false or 0 and do not fail.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(in.held("fire"));
        EXPECT_FALSE(in.pressed("fire"));
        EXPECT_EQ(in.axis("Mouse Scrollwheel"), 0.0f);
    }
    EXPECT_EQ(log.lines, (std::vector<std::string>{"input: no action \"fire\"",
                                                   "input: no axis \"Mouse Scrollwheel\""}));
}

TEST(InputSystemTest, KeyNamesRoundTrip) {
    std::set<std::string> seen;
    // Starts at 1, so the key with value 0 is not part of the round trip.
    for (std::size_t i = 1; i < kKeyCount; ++i) {
        const Key key = static_cast<Key>(i);
        const std::string name = keyName(key);
        // insert reports false for a name seen before. Names must be unique, or keyFromName could
        // not lead back to the same key.
        EXPECT_TRUE(seen.insert(name).second) << "duplicate name " << name;
        EXPECT_EQ(keyFromName(name), key) << name;
    }
    EXPECT_STREQ(keyName(Key::Num7), "7");
    EXPECT_STREQ(keyName(Key::LeftShift), "LeftShift");
    // Names must match in case, and a name that stands for no key gives nullopt.
    EXPECT_EQ(keyFromName("space"), std::nullopt);
    EXPECT_EQ(keyFromName("Unknown"), std::nullopt);
    for (std::size_t i = 0; i < kMouseButtonCount; ++i) {
        const auto b = static_cast<MouseButton>(i);
        EXPECT_EQ(mouseButtonFromName(mouseButtonName(b)), b);
    }
    EXPECT_EQ(actionControlName(ActionControl::ofKey(Key::R)), "Key R");
}

TEST(InputSystemTest, FrameCountAndRawKeyState) {
    InputSystem in;
    // The count is 0 until the first beginFrame and rises by one with each call.
    EXPECT_EQ(in.frame(), 0u);
    in.onKey(Key::G, true);
    EXPECT_FALSE(in.keyHeld(Key::G)) << "events count from the next frame";
    in.beginFrame();
    EXPECT_TRUE(in.keyPressed(Key::G));
    in.beginFrame();
    EXPECT_TRUE(in.keyHeld(Key::G));
    EXPECT_FALSE(in.keyPressed(Key::G));
    EXPECT_EQ(in.frame(), 2u);
    // Values that stand for no real key may arrive from a device; they must be taken without harm
    // and leave nothing held.
    in.onKey(Key::Unknown, true);
    in.onKey(Key::Count, true);
    in.beginFrame();
    EXPECT_FALSE(in.keyHeld(Key::Unknown));
}

TEST(InputSystemTest, IdsReadWhatNamesReadAndStayGoodAcrossNewBindings) {
    InputSystem in;
    // Ids are looked up once and then used in place of names.
    const InputSystem::ActionId fire = in.actionId("Fire");
    const InputSystem::AxisId vertical = in.axisId("Vertical");
    in.scripted().hold("Fire", 2);
    in.scripted().axis("Vertical", 0.5f, 1);
    // Four frames cover the whole course of a 2-frame hold: press, held, release, up. The axis
    // covers 0.5 and its return to 0.
    for (int frame = 0; frame < 4; ++frame) {
        in.beginFrame();
        EXPECT_EQ(in.pressed(fire), in.pressed("Fire")) << frame;
        EXPECT_EQ(in.held(fire), in.held("Fire")) << frame;
        EXPECT_EQ(in.released(fire), in.released("Fire")) << frame;
        EXPECT_EQ(in.axis(vertical), in.axis("Vertical")) << frame;
    }

    // A name nobody declared reads as rest, quietly; once declared, a new look-up finds it.
    LogCapture log;
    // Looking up an unknown name by id logs nothing, unlike asking for its state by name, which
    // warns.
    const InputSystem::ActionId dance = in.actionId("Dance");
    EXPECT_FALSE(in.held(dance));
    EXPECT_EQ(in.axis(in.axisId("Nothing")), 0.0f);
    EXPECT_TRUE(log.lines.empty());
    const std::size_t names = in.nameCount();
    InputBindings bindings = in.bindings();
    bindings.actions.push_back({"Dance", ActionControl::ofKey(Key::K)});
    // A binding declares its action name as well, so the name count grows. Names already known
    // keep their index, which is what keeps stored ids good.
    in.setBindings(bindings);
    EXPECT_GT(in.nameCount(), names);
    EXPECT_EQ(in.actionId("Fire").index, fire.index);
    in.onKey(Key::K, true);
    in.beginFrame();
    EXPECT_TRUE(in.held(in.actionId("Dance")));
}

}  // namespace
}  // namespace engine
