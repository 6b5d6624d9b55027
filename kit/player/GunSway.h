#pragma once
// Gun sway on "FPS Weapons": the weapon turns a little behind the view when looking and leans
// with strafing. The camera controller switches it off in third person and zeroes localSide and
// localRaise when it hands the view back.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"
#include "kit/player/CameraLink.h"

namespace kit {

class MouseLook;
class InputControl;

class GunSway : public engine::Behaviour {
public:
    float swayAmount = 1.5f;     // degrees per unit of look delta
    float maxSway = 6.0f;
    float smoothSpeed = 8.0f;
    float strafeRoll = 3.0f;     // degrees at full strafe
    engine::Ref<MouseLook> mouseLook;  // empty: the camera controller's MouseLookComponent
    engine::Ref<InputControl> input;

    float localSide = 0.0f;      // current yaw sway, degrees
    float localRaise = 0.0f;     // current pitch sway, degrees
    float localRoll = 0.0f;

    void Update() override;
    void OnDisable() override;

private:
    CameraLinkHandle camera_;
};

}  // namespace kit
