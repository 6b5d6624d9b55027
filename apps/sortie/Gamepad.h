#pragma once
// Plays the game and drives its panels with a game controller. In play the sticks move and look
// and the buttons are the game's actions; over a panel (the view held, see PlayFlow) the pad
// turns into the keys that work panels: A presses, the d-pad moves, B and Start go back.
//
//   left stick   move ("Horizontal", "Vertical")     right stick  look ("Mouse X", "Mouse Y")
//   right trigger  Fire      left trigger  Aim        A  Jump       B  Crouch      X  Reload
//   Y  CameraToggle          right shoulder  Grenade  left shoulder  Use
//   left stick click  Sprint right stick click  Melee Start  pause (Esc)

#include <array>

#include "engine/input/InputSystem.h"
#include "engine/input/Key.h"
#include "engine/window/Window.h"

namespace sortie {

class GamepadInput {
public:
    static constexpr float kDeadZone = 0.2f;      // of a stick's travel
    static constexpr float kTriggerPress = 0.5f;  // a trigger is held past this
    // "Mouse X" at full tilt, per step: about 15 pixels of mouse motion.
    static constexpr float kLookSpeed = 1.5f;

    void onAxis(engine::PadAxis axis, float value);
    // A button for an action, held from press to release. Over a panel some buttons are keys
    // instead: the key to hand to the panel flow, Key::Unknown when the button is the game's.
    engine::Key onButton(engine::PadButton button, bool down, bool viewBlocked);
    // Lets go of everything (focus lost, controller removed).
    void releaseAll();

    // Gives this step's held actions and stick axes to the game's input; call before each step.
    // Nothing is given while the view is held, so the pad cannot fire behind a panel.
    void feed(engine::InputSystem& input, bool viewBlocked) const;

private:
    std::array<float, static_cast<std::size_t>(engine::PadAxis::Count)> axes_{};
    std::array<bool, static_cast<std::size_t>(engine::PadButton::Count)> held_{};
};

}  // namespace sortie
