#pragma once
// The sights component on "FPS Player": where the weapon sits (hip or aimed), how much the view
// bobs and rolls, and the weapon's lag from looking (side and raise). The camera controller reads
// the bob and roll amounts and writes `jumpAmt` (the landing dip) and, in third person, side and
// raise.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"
#include "kit/player/CameraLink.h"

namespace kit {

class PlayerBody;
class PlayerWalker;
class InputControl;

class Ironsights : public engine::Behaviour {
public:
    // ---- view feel, read by the camera controller
    engine::Vec3 camPositionBobAmt{0.06f, 0.08f, 0.0f};  // scales the animated position (x, y)
    engine::Vec3 camAngleBobAmt{0.6f, 0.5f, 0.6f};       // scales the animated angles
    float walkStrafeRoll = 1.2f;
    float sprintStrafeRoll = 2.0f;
    float lookRoll = 0.06f;
    float slowMoLookRoll = 0.05f;
    float underwaterLookRoll = 0.1f;
    float rollReturnSpeed = 4.0f;
    float underwaterRollReturnSpeed = 2.0f;

    // ---- weapon placement
    engine::Ref<engine::GameObject> weaponObj;  // "FPS Weapons"
    engine::Vec3 hipPosition{0.18f, -0.16f, 0.35f};
    engine::Vec3 aimPosition{0.0f, -0.09f, 0.25f};
    engine::Vec3 sprintOffset{0.05f, -0.06f, -0.05f};
    float aimSpeed = 10.0f;
    float sideScale = 0.015f;   // metres of lag per unit of side
    float raiseScale = 0.015f;

    // ---- state
    float side = 0.0f;     // lateral lag from looking and strafing
    float raise = 0.0f;    // vertical lag from looking and jumping
    float jumpAmt = 0.0f;  // landing dip from the camera controller; negative lowers the gun
    float aimBlend = 0.0f; // 0 hip, 1 aimed

    void Update() override;

private:
    CameraLinkHandle camera_;  // in third person the camera places the weapon
};

}  // namespace kit
