#pragma once
// The smaller parts of the player rig that the camera controller reads or writes: the world
// recentre, the third-person character model and the player mover.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"
#include "kit/player/CameraLink.h"

namespace kit {

// On "FPS Player" (optional): when the player walks farther than `threshold` from the origin,
// shifts every root object back by the player's horizontal offset so that positions stay small,
// and records when it did.
class WorldRecenter : public engine::Behaviour {
public:
    float threshold = 4000.0f;
    float lastRecenterTime = -10.0f;
    int recenterCount = 0;

    void Update() override;
    void recenter();
};

// The third-person body (a child of the player): shows its model in third person, hides it in
// first person, and turns it towards where the player looks (while aiming or just after a shot)
// or walks. It tells the camera controller about itself at start (`PlayerCharacterComponent`,
// `PlayerCharacterObj`) and writes `constantLooking` every frame (true while it faces the view,
// so the camera does not orbit). The model appears `showDelay` after the view-toggle press, once
// the camera has backed out of the head, and snaps to its facing when the camera's follow point
// jumps (`lerpSpeedAmt` 0: the player was moved).
class PlayerCharacter : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> model;  // the visible body; this object when empty
    float turnSpeed = 720.0f;               // degrees per second
    float lookHoldTime = 1.0f;              // keeps facing the view this long after a shot
    float showDelay = 0.1f;

    float tpSwitchTime = -10.0f;  // when the view last went back to first person
    bool constantLooking = false;
    bool modelVisible = false;
    float facing = 0.0f;  // the model's world yaw, degrees

    void Start() override;
    void Update() override;

private:
    CameraLinkHandle camera_;
};

// Moves the player to `destination` (a teleport, a mission warp): by its operation "MovePlayer"
// or when the player enters its trigger. It writes the camera controller's `movingTime`, so the
// camera jumps with the player instead of sweeping across the level.
class PlayerMover : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> destination;
    bool onTrigger = true;
    engine::Ref<engine::GameObject> characterObj;  // read from the camera controller at start
    engine::Ref<PlayerCharacter> characterComponent;
    engine::Ref<engine::GameObject> weaponObj;

    float movedAt = -10.0f;

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void MovePlayer();

private:
    CameraLinkHandle camera_;
};

}  // namespace kit
