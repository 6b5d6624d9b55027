#pragma once
// Input as game code reads it: this frame's actions and axes of the current world's
// InputSystem, without reaching for the service.
//
//   if (Input::pressed("Fire")) ...        held in this frame, not in the last
//   float zoom = Input::axis("Mouse Scroll Wheel");
//
// Names are the InputSystem's (see InputBindings.h for the defaults). Without a current world
// or an input service every query reads as not held / 0.

#include <string_view>

#include "engine/math/Types.h"

namespace engine {

class InputSystem;

class Input {
public:
    static bool pressed(std::string_view action);
    static bool held(std::string_view action);
    static bool released(std::string_view action);
    static float axis(std::string_view axis);
    // Raw mouse motion of this frame in pixels (y down) and wheel notches.
    static Vec2 mouseDelta();
    static float wheelDelta();

    // The current world's input service, or null.
    static InputSystem* system();
};

}  // namespace engine
