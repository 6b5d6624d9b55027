/*
 * Stateless front for game code: each query looks up the current world's input service afresh and
 * forwards to it, so a change of world takes effect at the next call.
 */
#include "engine/input/Input.h"

#include "engine/core/World.h"
#include "engine/input/InputSystem.h"

namespace engine {

InputSystem* Input::system() {
    World* w = World::current();
    return w ? w->service<InputSystem>() : nullptr;
}

// The null test short-circuits, so the service is not touched when there is none.
bool Input::pressed(std::string_view action) {
    InputSystem* s = system();
    return s && s->pressed(action);
}

bool Input::held(std::string_view action) {
    InputSystem* s = system();
    return s && s->held(action);
}

bool Input::released(std::string_view action) {
    InputSystem* s = system();
    return s && s->released(action);
}

float Input::axis(std::string_view axis) {
    InputSystem* s = system();
    return s ? s->axis(axis) : 0.0f;
}

Vec2 Input::mouseDelta() {
    InputSystem* s = system();
    return s ? s->mouseDelta() : Vec2(0.0f);
}

float Input::wheelDelta() {
    InputSystem* s = system();
    return s ? s->wheelDelta() : 0.0f;
}

}  // namespace engine
