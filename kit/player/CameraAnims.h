#pragma once
// Camera animations on the camera pivot: the head bob of walking and sprinting, as animated
// position offsets (x sideways, y up) and angle offsets (x, y, z), which the camera controller
// scales by the sights' bob amounts. Also a short kick on landing.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"
#include "kit/player/CameraLink.h"

namespace kit {

class PlayerWalker;

class CameraAnims : public engine::Behaviour {
public:
    float walkBobSpeed = 9.0f;     // radians of bob phase per second
    float sprintBobSpeed = 13.0f;
    float crouchBobSpeed = 6.0f;
    float bobReturnSpeed = 6.0f;
    float landKick = 2.5f;         // degrees of pitch on landing
    engine::Ref<PlayerWalker> walker;

    engine::Vec3 animPosition{0.0f};  // animated position offsets
    engine::Vec3 animAngles{0.0f};    // animated angle offsets
    float bobPhase = 0.0f;

    void Update() override;
};

// A plain follow of the player by the camera rig, for scenes without the camera controller: the
// pivot sits at the player's eyes (eased eye height, lean offset). Does nothing once a camera
// controller is on the main camera.
class CameraFollow : public engine::Behaviour {
public:
    engine::Ref<PlayerWalker> walker;
    float eyeSmoothing = 0.1f;  // overrides the walker's damping speed when > 0 and none given

    float eyeHeight = 0.0f;  // eased
    float eyeVelocity = 0.0f;

    void Start() override;
    void LateUpdate() override;

private:
    CameraLinkHandle controller_;
};

}  // namespace kit
