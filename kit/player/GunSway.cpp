/*
 * Turns the weapon's transform with the look movement and rolls it with strafing. Each Update
 * eases three angles towards targets taken from the look deltas and the strafe input, then writes
 * them as one local rotation.
 */
#include "kit/player/GunSway.h"

#include "engine/core/GameObject.h"
#include "engine//core/Time.h"
#include "engine/math/Math.h"
#include "kit/player/InputControl.h"
#include "kit/player/MouseLook.h"

namespace kit {

using namespace engine;

void GunSway::Update() {
    const float dt = Time::deltaTime();
    if (dt <= 0.0f) return;
    if (!mouseLook)
        if (const CameraLink::Fields* cam = camera_.get()) mouseLook = cam->MouseLookComponent;
    const float dx = mouseLook ? mouseLook->horizontalDelta : 0.0f;
    const float dy = mouseLook ? mouseLook->verticalDelta : 0.0f;
    const float strafe = input && input->isActiveAndEnabled() ? input->moveX : 0.0f;
    const float k = math::clamp01(smoothSpeed * dt);
    // With the defaults a delta of 10 asks for -15 degrees and is held at -6; at 0.02 s k is 0.16,
    // so the first step from 0 is -0.96.
    localSide = math::lerp(localSide, math::clamp(-dx * swayAmount, -maxSway, maxSway), k);
    localRaise = math::lerp(localRaise, math::clamp(dy * swayAmount, -maxSway, maxSway), k);
    localRoll = math::lerp(localRoll, -strafe * strafeRoll, k);
    transform().setLocalRotation(math::fromEuler(localRaise, localSide, localRoll));
}

// Only the transform is reset; the next Update continues from whatever the three angles then hold.
void GunSway::OnDisable() { transform().setLocalRotation(kQuatIdentity); }

}  // namespace kit
