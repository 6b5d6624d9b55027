#pragma once
// Mouse look on the camera pivot: yaw and pitch from the look input times `sensitivity`
// (degrees per unit of "Mouse X"/"Mouse Y"), recoil that recovers over time, and the pivot's
// rotation in first person. In third person (`thirdPerson`, written by the camera controller) the
// controller places the pivot and this component only keeps the angles, turning the body to the
// yaw unless the camera orbits an idle player (`idleOrbit`).

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"

namespace kit {

class InputControl;

class MouseLook : public engine::Behaviour {
public:
    // ---- settings
    float sensitivity = 2.0f;      // degrees per unit of look input
    float minPitch = -85.0f;
    float maxPitch = 85.0f;
    float recoilRecovery = 8.0f;   // recoil falls back by this fraction per second
    engine::Ref<InputControl> input;         // the player's input controller
    engine::Ref<engine::GameObject> playerObj;  // turned to the yaw in first person

    // ---- state the camera controller reads and writes
    float yaw = 0.0f;              // degrees, positive turns right
    float pitch = 0.0f;            // degrees, positive looks up
    float horizontalDelta = 0.0f;  // yaw change this frame
    float verticalDelta = 0.0f;
    float recoilX = 0.0f;          // horizontal recoil, degrees
    float recoilY = 0.0f;          // vertical recoil, degrees (up)
    float lastMovedTime = -10.0f;  // game time the view last turned
    engine::Quat yawRotation{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Quat pitchRotation{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Quat originalRotation{1.0f, 0.0f, 0.0f, 0.0f};  // reference the angles add to
    bool thirdPerson = false;
    bool idleOrbit = false;

    void Start() override;
    void Update() override;

    // Adds a recoil kick (weapons call it per shot).
    void kick(float up, float side);
    // The view's rotation as this component would place the pivot.
    engine::Quat viewRotation() const;
};

}  // namespace kit
