/*
 * Turns look input into yaw and pitch, lays decaying recoil over them, and writes the resulting
 * rotations to the pivot and the player body. Start takes the initial yaw from the player's
 * facing, so it has to run before the first Update.
 */
#include "kit/player/MouseLook.h"

#include <cmath>

#include "engine/core/ActorRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "kit/player/InputControl.h"
#include "kit/player/KitLinks.h"

namespace kit {

using namespace engine;

void MouseLook::Start() {
    if (!playerObj) playerObj = ActorRegistry::of(world()).find(kPlayerObject);
    if (!input && playerObj) input = playerObj->getComponent<InputControl>();
    // Face where the player was placed (the mission's spawn point).
    const Transform& facing = playerObj ? playerObj->transform() : transform();
    yaw = math::deltaAngle(0.0f, facing.eulerAngles().y);
    originalRotation = kQuatIdentity;
}

Quat MouseLook::viewRotation() const {
    return originalRotation * yawRotation * pitchRotation;
}

void MouseLook::kick(float up, float side) {
    recoilY += up;
    recoilX += side;
}

void MouseLook::Update() {
    const float dt = Time::deltaTime();
    float dx = 0.0f, dy = 0.0f;
    if (dt > 0.0f && input && input->isActiveAndEnabled()) {
        input->poll();
        dx = input->lookX * sensitivity;
        dy = input->lookY * sensitivity;
    }
    horizontalDelta = dx;
    verticalDelta = dy;
    if (dx != 0.0f || dy != 0.0f) lastMovedTime = Time::time();
    // fmod keeps the sign, so yaw stays between -360 and 360: 350 plus 20 becomes 10.
    yaw = std::fmod(yaw + dx, 360.0f);
    pitch = math::clamp(pitch + dy, minPitch, maxPitch);

    if (dt > 0.0f) {
        // With recoilRecovery 8, a 0.025 s frame keeps 80 percent of the recoil. The clamp makes
        // frames over 0.125 s end at zero instead of reversing it.
        const float keep = 1.0f - math::clamp01(recoilRecovery * dt);
        recoilX *= keep;
        recoilY *= keep;
    }
    // Recoil is never added to pitch itself, so the view returns to the aimed angle as it fades.
    const float shownPitch = math::clamp(pitch + recoilY, minPitch, maxPitch);
    yawRotation = math::angleAxis(yaw + recoilX, kVecUp);
    // Positive engine pitch looks down; ours looks up.
    pitchRotation = math::angleAxis(-shownPitch, kVecRight);
    if (!thirdPerson) transform().setRotation(viewRotation());
    // The body faces where the view looks, except while the camera orbits it.
    if (playerObj && !(thirdPerson && idleOrbit))
        playerObj->transform().setRotation(math::angleAxis(yaw, kVecUp));
}

}  // namespace kit
