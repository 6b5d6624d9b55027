#pragma once
// The player walker on "FPS Player": a capsule on the character controller that walks, sprints,
// crouches, goes prone, jumps, falls, leans and swims, and publishes the movement state that the
// camera, the weapons and the enemies read.
//
// The object's origin is the capsule's centre at standing height; crouching and going prone
// shorten the capsule and keep its feet where they are. `midPos` is the eye height above the
// origin, eased by the camera at `camDampSpeed`.

#include <cstddef>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"
#include "kit/player/CameraLink.h"

namespace engine {
class AudioSource;
class CharacterController;
class Collider;
class CapsuleCollider;
}  // namespace engine

namespace kit {

class MouseLook;
class InputControl;
class WaterZone;

class PlayerWalker : public engine::Behaviour {
public:
    // ---- settings
    float walkSpeed = 4.5f;
    float sprintSpeed = 7.5f;
    float crouchSpeed = 2.2f;
    float proneSpeed = 1.0f;
    float swimSpeed = 3.0f;
    float aimSpeedMultiplier = 0.6f;
    float acceleration = 40.0f;      // m/s² towards the wanted ground velocity
    float airControl = 0.3f;
    float jumpSpeed = 5.0f;
    float gravity = 18.0f;
    float maxFallSpeed = 40.0f;
    float standHeight = 1.8f;
    float crouchHeight = 1.15f;
    float proneHeight = 0.6f;
    float standMidPos = 0.7f;
    float crouchMidPos = 0.15f;
    float proneMidPos = -0.45f;
    float swimMidPos = 0.45f;
    float downMidPos = -0.65f;       // where the view settles when the player is down
    float camDampSpeed = 0.1f;       // smoothing time of the eye height; 0: the camera's follow
    float leanDistance = 0.45f;      // sideways eye offset at full lean
    float leanSpeed = 6.0f;
    engine::Ref<engine::GameObject> mainObj;           // the rig root the player hangs under
    engine::Ref<engine::CharacterController> capsule;  // the player capsule
    engine::Ref<engine::GameObject> leanObj;           // follows the leaning head
    engine::Ref<engine::Collider> leanCol;             // the lean object's collider
    engine::Ref<engine::CapsuleCollider> bodyCol;      // the body's hit collider, sized with stance
    engine::Ref<MouseLook> mouseLook;                  // the camera pivot's look
    // The player's own steps: a footstep every `stepDistance` metres walked on the ground (half
    // as loud crouched or prone), both feet on landing; a flat source of its own plays them.
    float footStepVol = 0.3f;
    float stepDistance = 2.2f;
    float landVol = 0.5f;

    // ---- state
    bool grounded = false;
    bool jumping = false;
    bool falling = false;
    float fallingDistance = 0.0f;  // fallen in the current fall, 0 on the ground
    bool landed = false;           // this frame
    float lastLandTime = -10.0f;
    bool crouched = false;
    bool prone = false;
    bool sprintActive = false;     // the sprint flag
    bool swimming = false;
    bool inWater = false;
    bool moving = false;
    float inputX = 0.0f;           // sideways input this frame, −1..1
    float inputY = 0.0f;
    float leanAmt = 0.0f;          // signed, −1 left .. 1 right, 0 upright
    float leanPos = 0.0f;          // sideways eye offset, metres
    float midPos = 0.7f;           // eye height above the origin
    float dropTime = -10.0f;       // when the player last let go of a carried object
    engine::Vec3 velocity{0.0f};
    bool inputLocked = false;      // the player is down

    void Awake() override;
    void Start() override;
    void Update() override;

    // Smoothing time of the eye height: camDampSpeed, or the camera controller's follow smoothing
    // (`camSmoothSpeed`) when the rig sets none, so eye and follow point settle together.
    float cameraDampSpeed();
    // The height the capsule has now.
    float capsuleHeight() const;
    // Enters or leaves a water volume (water zones call these).
    void enterWater(WaterZone& zone);
    void leaveWater();
    InputControl* input() const;
    engine::Vec3 flatForward() const;

private:
    // True when a jump press was used to stand up.
    bool updateStance(bool crouchPress, bool pronePress, bool jumpPress);
    bool canStandTo(float height) const;
    void applyHeight(float height);
    engine::Ref<WaterZone> water_;
    CameraLinkHandle camera_;
    float airStartY_ = 0.0f;
    float currentHeight_ = 1.8f;
    bool wasGrounded_ = true;
    void playSteps(float dt, const engine::Vec3& groundVelocity);
    engine::Ref<engine::AudioSource> steps_;
    float stepTravel_ = 0.0f;
    std::size_t nextStep_ = 0;
};

}  // namespace kit
