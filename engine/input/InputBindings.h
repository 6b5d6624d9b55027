#pragma once
// Which physical controls drive which named actions and axes. Plain data: the defaults below are
// a table in code; a settings screen may build its own set and hand it to the input system.
//
// Default keyboard and mouse set (defaultInputBindings()):
//
//   action         control             action         control
//   Fire           MouseLeft           LeanLeft       Q
//   Aim            MouseRight          LeanRight      E
//   Reload         R                   CameraToggle   V
//   Use            F                   Grenade        G
//   Jump           Space               Melee          T, MouseMiddle
//   Crouch         C                   Pause          Escape
//   Prone          Z                   Weapon1..9     1..9 (top row)
//   Sprint         LeftShift
//
//   axis                 source                                     range
//   Horizontal           A −1 / D +1, Left −1 / Right +1            −1..1
//   Vertical             S −1 / W +1, Down −1 / Up +1               −1..1
//   Mouse X              mouse motion x × 0.1 per pixel, right +    unbounded
//   Mouse Y              mouse motion y × 0.1 per pixel, up +       unbounded
//   Mouse Scroll Wheel   wheel × 0.1 per notch, away from user +    unbounded
//
// The mouse wheel is the third-person zoom axis, so weapons are chosen with the number keys.
// Key axes are raw (no smoothing): a key axis reads −1, 0 or +1 in the frame its keys change,
// and 0 while both of its keys are held.

#include <string>
#include <vector>

#include "engine/input/Key.h"

namespace engine {

// One physical control that can hold an action down.
struct ActionControl {
    enum class Type : std::uint8_t { Key, MouseButton };
    Type type = Type::Key;
    Key key = Key::Unknown;
    MouseButton button = MouseButton::Left;

    static ActionControl ofKey(Key k) { return {Type::Key, k, MouseButton::Left}; }
    static ActionControl ofButton(MouseButton b) { return {Type::MouseButton, Key::Unknown, b}; }
    bool operator==(const ActionControl&) const = default;
};

struct ActionBinding {
    std::string action;  // several bindings may name the same action
    ActionControl control;
};

enum class AxisSource : std::uint8_t {
    Keys,        // positive key − negative key
    MouseX,      // this frame's horizontal mouse motion in pixels, right positive
    MouseY,      // this frame's vertical mouse motion in pixels, up positive
    MouseWheel,  // this frame's wheel notches, away from the user positive
};

struct AxisBinding {
    std::string axis;  // several bindings may name the same axis
    AxisSource source = AxisSource::Keys;
    Key negative = Key::Unknown;  // Keys only
    Key positive = Key::Unknown;  // Keys only
    float scale = 1.0f;           // multiplies the source's value
};

struct InputBindings {
    std::vector<ActionBinding> actions;
    std::vector<AxisBinding> axes;
};

// Scale of the mouse axes per pixel and of the wheel per notch.
inline constexpr float kMouseAxisScale = 0.1f;
inline constexpr float kMouseWheelScale = 0.1f;

// The table above.
InputBindings defaultInputBindings();

// "Key R", "MouseLeft": for binding screens and messages.
std::string actionControlName(const ActionControl& control);

}  // namespace engine
