/*
 * Moves the camera with the player. CameraAnims turns the walker's movement into a looping bob of
 * position and angle offsets, and fades them out when the walker stops or leaves the ground.
 * CameraFollow puts its own transform at the walker's eyes and, if the main camera is its direct
 * child, applies the position bob scaled by the sights, plus a roll for leaning.
 */
#include "kit/player/CameraAnims.h"

#include <cmath>

#include "engine/core/ActorRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "kit/player/Ironsights.h"
#include "kit/player/KitLinks.h"
#include "kit/player/PlayerWalker.h"

namespace kit {

using namespace engine;

void CameraAnims::Update() {
    const float dt = Time::deltaTime();
    if (dt <= 0.0f) return;
    const bool bobbing = walker && walker->moving && walker->grounded;
    if (bobbing) {
        const float speed = walker->sprintActive                       ? sprintBobSpeed
                            : (walker->crouched || walker->prone)      ? crouchBobSpeed
                                                                       : walkBobSpeed;
        // Wrapping at a full turn shows no jump, because the sine of the phase and the cosine of
        // twice the phase both repeat there.
        bobPhase = std::fmod(bobPhase + speed * dt, 2.0f * math::kPi);
        const float s = std::sin(bobPhase);
        const float c = std::cos(bobPhase * 2.0f);
        const float amount = walker->sprintActive ? 1.4f : 1.0f;
        // At a quarter turn s is 1 and c is -1, giving position (1, -1, 0) and angles (0.4, 0.6,
        // 0.5) before the sprint factor; the dip comes twice per cycle.
        animPosition = Vec3{s, -0.5f * (1.0f - c), 0.0f} * amount;
        animAngles = Vec3{s * 0.4f, (1.0f - c) * 0.3f, s * 0.5f} * amount;
    } else {
        // The clamp keeps a long frame from overshooting the rest pose; a speed of 6 at 0.02 s
        // covers 12 percent of the way.
        const float k = math::clamp01(bobReturnSpeed * dt);
        animPosition = math::lerp(animPosition, Vec3{0.0f}, k);
        animAngles = math::lerp(animAngles, Vec3{0.0f}, k);
    }
    // Added after the pose is set: at rest it fades through the branch above, while bobbing
    // overwrites it on the next frame.
    if (walker && walker->landed) animAngles.y += landKick;
}

void CameraFollow::Start() {
    if (!walker)
        if (GameObject* p = ActorRegistry::of(world()).find(kPlayerObject))
            walker = p->getComponent<PlayerWalker>();
    if (walker) eyeHeight = walker->midPos;
}

void CameraFollow::LateUpdate() {
    // The camera controller places the rig when the scene has one.
    if (!walker || controller_.get()) return;
    const float dt = Time::smoothDeltaTime() > 0.0f ? Time::smoothDeltaTime() : Time::deltaTime();
    const Transform& p = walker->transform();
    const float smoothing = walker->camDampSpeed > 0.0f ? walker->camDampSpeed : eyeSmoothing;
    if (dt > 0.0f) eyeHeight = math::smoothDamp(eyeHeight, walker->midPos, eyeVelocity, smoothing, dt);
    transform().setPosition(p.position() + p.right() * walker->leanPos + Vec3{0.0f, eyeHeight, 0.0f});

    // Head bob and lean roll on the camera itself.
    GameObject* cam = mainCamera();
    // The offsets below are local, so they fit only a camera parented directly to this rig.
    if (!cam || cam->transform().parent() != &transform()) return;
    Vec3 bob{0.0f};
    if (auto* anims = getComponent<CameraAnims>())
        if (auto* sights = walker->getComponent<Ironsights>())
            bob = Vec3{anims->animPosition.x * sights->camPositionBobAmt.x,
                       anims->animPosition.y * sights->camPositionBobAmt.y, 0.0f};
    cam->transform().setLocalPosition(bob);
    cam->transform().setLocalRotation(math::fromEuler(0.0f, 0.0f, -walker->leanAmt * 8.0f));
}

}  // namespace kit
