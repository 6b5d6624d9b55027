/*
 * Builds the default binding table and formats a control as text. Each entry ties one name to one
 * source, so a name with two controls, such as Melee or Vertical, simply appears twice.
 */
#include "engine/input/InputBindings.h"

namespace engine {

InputBindings defaultInputBindings() {
    using C = ActionControl;
    InputBindings b;
    b.actions = {
        {"Fire", C::ofButton(MouseButton::Left)},
        {"Aim", C::ofButton(MouseButton::Right)},
        {"Reload", C::ofKey(Key::R)},
        {"Use", C::ofKey(Key::F)},
        {"Jump", C::ofKey(Key::Space)},
        {"Crouch", C::ofKey(Key::C)},
        {"Prone", C::ofKey(Key::Z)},
        {"Sprint", C::ofKey(Key::LeftShift)},
        {"LeanLeft", C::ofKey(Key::Q)},
        {"LeanRight", C::ofKey(Key::E)},
        {"CameraToggle", C::ofKey(Key::V)},
        {"Grenade", C::ofKey(Key::G)},
        {"Melee", C::ofKey(Key::T)},
        {"Melee", C::ofButton(MouseButton::Middle)},
        {"Pause", C::ofKey(Key::Escape)},
    };
    // Relies on Num0 to Num9 being consecutive in Key: i = 3 gives Num3 and the action Weapon3.
    // Starting at 1 leaves Num0 unbound.
    for (int i = 1; i <= 9; ++i) {
        const auto key = static_cast<Key>(static_cast<int>(Key::Num0) + i);
        b.actions.push_back({"Weapon" + std::to_string(i), C::ofKey(key)});
    }
    // The negative key comes before the positive one: swapping A and D would reverse Horizontal.
    b.axes = {
        {"Horizontal", AxisSource::Keys, Key::A, Key::D, 1.0f},
        {"Horizontal", AxisSource::Keys, Key::Left, Key::Right, 1.0f},
        {"Vertical", AxisSource::Keys, Key::S, Key::W, 1.0f},
        {"Vertical", AxisSource::Keys, Key::Down, Key::Up, 1.0f},
        {"Mouse X", AxisSource::MouseX, Key::Unknown, Key::Unknown, kMouseAxisScale},
        {"Mouse Y", AxisSource::MouseY, Key::Unknown, Key::Unknown, kMouseAxisScale},
        {"Mouse Scroll Wheel", AxisSource::MouseWheel, Key::Unknown, Key::Unknown,
         kMouseWheelScale},
    };
    return b;
}

// Only key names get a prefix, since button names already begin with "Mouse".
std::string actionControlName(const ActionControl& control) {
    if (control.type == ActionControl::Type::MouseButton) return mouseButtonName(control.button);
    return std::string("Key ") + keyName(control.key);
}

}  // namespace engine
