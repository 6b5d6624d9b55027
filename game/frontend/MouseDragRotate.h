#pragma once
// Turns its object while the player drags a pointer that went down on the object's collider
// (the store's gun preview): each frame of the drag by the pointer's horizontal motion ("Mouse
// X") times rotationSpeed degrees, about the object's own downward axis, so dragging right turns
// the front of the model to the right.

#include "engine/core/Component.h"

namespace game {

class MouseDragRotate : public engine::Behaviour {
public:
    // ---- scene settings
    float rotationSpeed = 4.0f;  // degrees per unit of "Mouse X"

    void Update() override;

    bool dragging() const { return dragging_; }

private:
    bool pressHitsMe() const;
    bool dragging_ = false;
    unsigned pressSeen_ = 0;  // the serial of the last world press looked at
};

}  // namespace game
