/*
 * Moves and turns the player's rig in three separate components, two of which meet through the
 * camera controller's shared fields. The character model publishes itself there in Start, and the
 * mover copies those references in its own Start, so it gets only what has been published by then.
 * After a move the mover sets the model's facing directly and stamps the time for the camera.
 */
#include "kit/player/RigExtras.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "kit/player/InputControl.h"
#include "kit/player/KitLinks.h"
#include "kit/player/MouseLook.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/PlayerWalker.h"
#include "kit/player/PlayerWeapons.h"
#include "kit/player/WeaponBehavior.h"

namespace kit {

using namespace engine;

void WorldRecenter::Update() {
    const Vec3 p = transform().position();
    // Compares squares to avoid a root, and ignores height: with the threshold at 4000, x = z =
    // 3000 gives 18 million against 16 million and recentres.
    if (p.x * p.x + p.z * p.z > threshold * threshold) recenter();
}

void WorldRecenter::recenter() {
    const Vec3 p = transform().position();
    // Worked out before the loop, since the loop moves the player along with its root. Only roots
    // are shifted because children follow their parents.
    const Vec3 shift{-p.x, 0.0f, -p.z};
    for (GameObject* root : world().rootsInOrder())
        root->transform().setPosition(root->transform().position() + shift);
    lastRecenterTime = Time::time();
    ++recenterCount;
}

void PlayerCharacter::Start() {
    if (!model) model = &gameObject();
    facing = transform().eulerAngles().y;
    if (CameraLink::Fields* cam = camera_.get()) {
        cam->PlayerCharacterObj = &gameObject();
        cam->PlayerCharacterComponent = this;
    }
}

void PlayerCharacter::Update() {
    CameraLink::Fields* cam = camera_.get();
    const float now = Time::time();
    const bool third = cam && cam->thirdPersonActive;
    // Appear once the camera has backed out of the head; hide at once.
    const bool show = third && (modelVisible || now >= cam->tpPressTime + showDelay);
    // The component's own object is never switched off here, as that would also stop this Update.
    if (show != modelVisible && model.get() != &gameObject()) model->setActive(show);
    // Must run before modelVisible is overwritten, so the time is stamped only on the frame the
    // model disappears.
    if (!third && modelVisible) tpSwitchTime = now;
    modelVisible = show;

    PlayerBody* body = gameObject().getComponentInParent<PlayerBody>();
    PlayerWeapons* pw = body ? body->weapons() : nullptr;
    WeaponBehavior* w = pw ? pw->current() : nullptr;
    constantLooking = (body && body->zoomed) || (w && now < w->lastFireTime + lookHoldTime);
    if (cam) cam->constantLooking = constantLooking;
    // A shown model implies a camera link, so cam is used unchecked from here on.
    if (!show || !body) return;

    // Face the view while aiming or firing (not while orbiting freely), else the way it walks.
    PlayerWalker* walker = body->walker();
    float want = facing;
    if (constantLooking && !cam->rotating && walker && walker->mouseLook) {
        want = walker->mouseLook->yaw;
    } else if (walker && walker->moving) {
        const Vec3 v = walker->velocity;
        // x comes first because yaw 0 faces +z: a velocity along +x gives 90 degrees.
        want = std::atan2(v.x, v.z) * math::kRad2Deg;
    }
    const float dt = Time::deltaTime();
    // At 720 degrees per second and a 1/60 s frame the model turns at most 12 degrees, so a half
    // turn takes a quarter of a second.
    facing =
        cam->lerpSpeedAmt <= 0.0f ? want : math::moveTowardsAngle(facing, want, turnSpeed * dt);
    model->transform().setRotation(math::angleAxis(facing, kVecUp));
}

void PlayerMover::Start() {
    if (CameraLink::Fields* cam = camera_.get()) {
        characterObj = cam->PlayerCharacterObj;
        characterComponent = cam->PlayerCharacterComponent;
        weaponObj = cam->weaponObj;
    }
}

void PlayerMover::OnTriggerEnter(Collider& other) {
    if (onTrigger && other.gameObject().compareTag(kPlayerTag) &&
        other.gameObject().getComponent<PlayerWalker>())
        MovePlayer();
}

void PlayerMover::MovePlayer() {
    GameObject* player = world().find(kPlayerObject);
    if (!player || !destination) return;
    player->transform().setPosition(destination->position());
    if (auto* walker = player->getComponent<PlayerWalker>()) {
        // Drops the old speed so that a fall or sprint does not carry on at the destination.
        walker->velocity = Vec3{0.0f};
        if (walker->mouseLook) walker->mouseLook->yaw = destination->eulerAngles().y;
    }
    movedAt = Time::time();
    // The body turns with the player at once instead of sweeping round.
    if (characterComponent) characterComponent->facing = destination->eulerAngles().y;
    if (CameraLink::Fields* cam = camera_.get()) cam->movingTime = movedAt;
}

}  // namespace kit
