/*
 * Turns finger presses on a button, or its toggle state, into one action that Update feeds to
 * virtual input on every frame it is held.
 */
#include "kit/touch/TouchButton.h"

#include <algorithm>

#include "engine/input/VirtualInput.h"

namespace kit {

bool TouchButton::fingerDown(std::int64_t finger, engine::Vec2 /*point*/, float /*pixelsPerUnit*/) {
    if (toggle) {
        on_ = !on_;
        return true;  // owned so that it does not fall through to anything else
    }
    fingers_.push_back(finger);
    tapPending_ = true;
    return true;
}

void TouchButton::fingerMove(std::int64_t /*finger*/, engine::Vec2 /*point*/) {}

void TouchButton::fingerUp(std::int64_t finger) {
    std::erase(fingers_, finger);
}

void TouchButton::releaseFingers() {
    fingers_.clear();
    tapPending_ = false;
    on_ = false;
}

void TouchButton::Update() {
    // Read before the flag is cleared: a finger that landed and lifted since the last Update has
    // already left fingers_, and only tapPending_ still holds the action for this frame.
    const bool held = isHeld();
    tapPending_ = false;
    if (!held) return;
    if (engine::VirtualInput* in = virtualInput()) in->feedAction(action);
}

void TouchButton::describe(engine::TypeBuilder<TouchButton>& b) {
    b.field("action", &TouchButton::action)
        .field("toggle", &TouchButton::toggle)
        .op("SetOn", &TouchButton::setOn);
}

}  // namespace kit
