/*
 * Turns controller events into per-step game input. Axis and button events only update the stored
 * state, and feed() later turns that state into actions and axes once per step, so a held button
 * repeats its action without new events. Panel keys take another path: onButton returns them at
 * once to its caller. Both paths depend on viewBlocked, which the caller passes in each time.
 */
#include "apps/sortie/Gamepad.h"

#include <cmath>

namespace sortie {

using namespace engine;

namespace {

// The action of a button in play, or null.
const char* actionOf(PadButton b) {
    switch (b) {
        case PadButton::A:
            return "Jump";
        case PadButton::B:
            return "Crouch";
        case PadButton::X:
            return "Reload";
        case PadButton::Y:
            return "CameraToggle";
        case PadButton::RightShoulder:
            return "Grenade";
        case PadButton::LeftShoulder:
            return "Use";
        case PadButton::LeftStick:
            return "Sprint";
        case PadButton::RightStick:
            return "Melee";
        // Start and the d-pad have no action in play, so feed() skips them even while held.
        default:
            return nullptr;
    }
}

// A stick past its dead zone, rescaled so the edge of the zone is 0 and full tilt 1, squared
// for fine aim near the centre.
float shaped(float v) {
    // With a dead zone of 0.2, a tilt of -0.6 gives t = 0.5 and returns -0.25; the sign is put
    // back last because squaring loses it. Values beyond 1 count as full tilt.
    const float a = std::fabs(v);
    if (a <= GamepadInput::kDeadZone) return 0.0f;
    const float t =
        (std::fmin(a, 1.0f) - GamepadInput::kDeadZone) / (1.0f - GamepadInput::kDeadZone);
    return std::copysign(t * t, v);
}

}  // namespace

void GamepadInput::onAxis(PadAxis axis, float value) {
    // Count is the array's size, not a valid index. A NaN or infinite reading is dropped and the
    // previous value stays.
    if (axis == PadAxis::Count || !std::isfinite(value)) return;
    axes_[static_cast<std::size_t>(axis)] = value;
}

Key GamepadInput::onButton(PadButton button, bool down, bool viewBlocked) {
    if (button == PadButton::Count) return Key::Unknown;
    // Recorded before the view is considered, so a release over a panel is not missed and the
    // button does not stay held when play resumes.
    held_[static_cast<std::size_t>(button)] = down;
    // The key is returned for release as well as press, so the caller must look at `down` itself.
    if (button == PadButton::Start) return Key::Escape;
    if (!viewBlocked) return Key::Unknown;
    switch (button) {
        case PadButton::A:
            return Key::Enter;
        case PadButton::B:
            return Key::Escape;
        case PadButton::DpadUp:
            return Key::Up;
        case PadButton::DpadDown:
            return Key::Down;
        case PadButton::DpadLeft:
            return Key::Left;
        case PadButton::DpadRight:
            return Key::Right;
        default:
            return Key::Unknown;
    }
}

void GamepadInput::releaseAll() {
    axes_.fill(0.0f);
    held_.fill(false);
}

void GamepadInput::feed(InputSystem& input, bool viewBlocked) const {
    if (viewBlocked) return;
    VirtualInput& v = input.virtualInput();
    for (std::size_t i = 0; i < held_.size(); ++i)
        if (held_[i])
            if (const char* action = actionOf(static_cast<PadButton>(i))) v.feedAction(action);
    auto axis = [&](PadAxis a) { return axes_[static_cast<std::size_t>(a)]; };
    if (axis(PadAxis::RightTrigger) > kTriggerPress) v.feedAction("Fire");
    if (axis(PadAxis::LeftTrigger) > kTriggerPress) v.feedAction("Aim");
    // Pads report y down; the game's axes are y up.
    if (const float x = shaped(axis(PadAxis::LeftX)); x != 0.0f) v.feedAxis("Horizontal", x);
    if (const float y = shaped(axis(PadAxis::LeftY)); y != 0.0f) v.feedAxis("Vertical", -y);
    // Look speed scales the shaped value: a tilt of 0.6 becomes 0.25, then 0.375.
    if (const float x = shaped(axis(PadAxis::RightX)); x != 0.0f)
        v.feedAxis("Mouse X", x * kLookSpeed);
    if (const float y = shaped(axis(PadAxis::RightY)); y != 0.0f)
        v.feedAxis("Mouse Y", -y * kLookSpeed);
}

}  // namespace sortie
