/*
 * Eases the weapon between its hip and aimed positions and adds sway from looking, strafing and
 * vertical speed. Update refreshes the blend and sway first, then writes the weapon's local
 * position unless the third-person camera is active.
 */
#include "kit/player/Ironsights.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "kit/player/InputControl.h"
#include "kit/player/KitLinks.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/PlayerWalker.h"

namespace kit {

using namespace engine;

void Ironsights::Update() {
    const float dt = Time::deltaTime();
    if (dt <= 0.0f) return;
    auto* body = getComponent<PlayerBody>();
    auto* walker = getComponent<PlayerWalker>();
    auto* in = getComponent<InputControl>();
    if (!weaponObj && body) weaponObj = body->weaponObj;

    // The blend moves linearly: with aimSpeed 10 and a 0.02 s frame it gains 0.2, so raising the
    // sights takes five frames.
    aimBlend = math::moveTowards(aimBlend, body && body->zoomed ? 1.0f : 0.0f, aimSpeed * dt);
    float lookX = 0.0f, lookY = 0.0f, moveX = 0.0f;
    if (in && in->isActiveAndEnabled()) {
        lookX = in->lookX;
        lookY = in->lookY;
        moveX = in->moveX;
    }
    float airLift = 0.0f;
    // Falling at 5 units per second lifts the weapon by 0.5; from 10 upward the lift stays at 1.
    if (walker && !walker->grounded) airLift = math::clamp(-walker->velocity.y * 0.1f, -1.0f, 1.0f);
    // The clamp keeps a long frame from overshooting the target.
    const float k = math::clamp01(dt * 6.0f);
    side = math::lerp(side, math::clamp(-lookX * 0.5f - moveX * 0.6f, -2.0f, 2.0f), k);
    raise = math::lerp(raise, math::clamp(-lookY * 0.5f + airLift, -2.0f, 2.0f), k);

    if (!weaponObj) return;
    if (const CameraLink::Fields* cam = camera_.get(); cam && cam->thirdPersonActive) return;
    const float sprint = walker && walker->sprintActive ? 1.0f : 0.0f;
    const float lag = 1.0f - aimBlend * 0.8f;  // aimed weapons sway less
    const Vec3 pos = math::lerp(hipPosition, aimPosition, aimBlend) + sprintOffset * sprint +
                     Vec3{side * sideScale * lag, raise * raiseScale * lag + jumpAmt, 0.0f};
    weaponObj->transform().setLocalPosition(pos);
}

}  // namespace kit
