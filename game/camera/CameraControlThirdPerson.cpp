// The third-person frame of CameraControl: set-up, the orbit's angles and distances, the line of
// sight, the aiming and scroll zoom, orbit versus aim mode, and the switch back to first person.

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/physics/Physics.h"
#include "game/camera/CameraControl.h"

namespace game {

using namespace engine;

namespace {
constexpr const char* kUsableTag = "Usable";
constexpr const char* kNoHitMarkTag = "NoHitMark";
}  // namespace

// Returns a correction that is added to the smoothed distance: 0 when the line is clear, otherwise
// a negative pull towards the player with the default padding. With zoomDistance 6.5, a hit at 4
// and padding -0.5 it gives 4 - 6.5 - 0.5 = -3, so the camera settles at 3.5, half a unit short of
// the hit.
float CameraControl::AdjustLineOfSight(const Vec3& target, const Vec3& dir) const {
    RayHit hit;
    const Vec3 unit = math::normalized(dir);
    if (zoomDistance <= 0.0f || unit == Vec3{0.0f}) return 0.0f;
    if (!Physics::sphereCast(target, sphereSizeTpCol, unit, hit, zoomDistance,
                             static_cast<std::uint32_t>(clipMask)))
        return 0.0f;
    const GameObject* go = hit.gameObject();
    // An object with either tag counts as a clear line, so it does not pull the camera in.
    if (go && (go->compareTag(kUsableTag) || go->compareTag(kNoHitMarkTag))) return 0.0f;
    return hit.distance - zoomDistance + rayTestPadding;
}

// Needs a complete rig, because the parts are dereferenced untested; the weapon, its object and
// the character body may be missing and are checked where used. Distances chosen in step 8 reach
// smoothedDistance in step 4 of the next frame.
void CameraControl::thirdPersonFrame() {
    const float now = Time::time();
    const float dt = Time::deltaTime();
    const float smoothDt = Time::smoothDeltaTime();
    kit::MouseLook& look = *MouseLookComponent;
    kit::PlayerBody& body = *FPSPlayerComponent;
    kit::PlayerWalker& walker = *FPSWalkerComponent;
    kit::InputControl& input = *InputComponent;
    kit::PlayerWeapons& weapons = *PlayerWeaponsComponent;
    const kit::WeaponBehavior* weapon = CurrentWeaponBehaviorComponent.get();
    const Transform& player = *playerObjTransform;
    Transform& pivot = *transform().parent();
    Transform& self = *myTransform;

    // 1. Set-up, on the first third-person frame after first person.
    if (!tpState) {
        look.lastMovedTime = now;
        look.yaw = pivot.eulerAngles().y;
        // Starts the slerp in step 6 from the pivot's present view, so the camera turns smoothly
        // out of first person.
        camRotation = pivot.rotation();
        currentDistance = 0.0f;
        zoomDistance = maxZoom * 0.65f;
        // Starts close to the head and eases out to zoomDistance: with the defaults 0.65 - 0.2 =
        // 0.45, or 0.3 when sprinting, growing towards 6.5.
        smoothedDistance = tpModeSwitchZoomDist - (walker.sprintActive ? 0.35f : 0.2f);
        GunSwayComponent->setEnabled(false);
        tpState = true;
    }

    // 2.
    if (weaponObj) weaponObj->transform().setRotation(mainCameraTransform->rotation());
    look.thirdPerson = true;

    // 3. Angles from mouse look, pitch clamped.
    horizontal = look.yaw;
    vertical = ClampAngle(look.pitch + look.recoilY, verticalMin, verticalMax);
    // ClampAngle takes the remainder by 360 first, so the yaw wraps rather than stops: 370 becomes
    // 10.
    horizontal = ClampAngle(horizontal, -360.0f, 360.0f);

    // 4.
    smoothedDistance = math::lerp(smoothedDistance, zoomDistance, smoothDt * 9.0f);

    // 5. Origin of the line-of-sight test.
    targetPos2 = camPos + player.up() * offsetAmt.y * 1.25f;

    // 6. The guard in Update keeps the time scale above 0 here.
    camRotation = math::slerp(camRotation, math::fromEuler(-vertical, horizontal, 0.0f),
                              smoothDt * 0.35f * 60.0f / Time::timeScale());

    // 7. Not normalised: the horizontal offset scales with the distance.
    if (smoothedDistance != 0.0f)
        direction = camRotation * Vec3{-offsetAmt.x / smoothedDistance, 0.0f, -1.0f};

    // 8. Distances.
    if (tpSwitching) {
        const float k = smoothDt * 6.0f;
        offsetAmt.x = math::lerp(offsetAmt.x, 0.0f, k);
        offsetAmt.y = math::lerp(offsetAmt.y, fpZoomHeadHeight, k);
        zoomDistance = tpModeSwitchZoomDist;
        currentDistance = math::smoothDamp(currentDistance, 0.0f, distanceVelocity, 0.075f, dt);
        // The lerp in step 4 only approaches 0.65, so the switch ends within a margin of 0.2, at
        // 0.85 with the defaults, instead of waiting for equality.
        if (smoothedDistance < tpModeSwitchZoomDist + 0.2f) {
            smoothedDistance = targetDistance = currentDistance = zoomDistance = 0.0f;
            if (PlayerCharacterComponent) PlayerCharacterComponent->tpSwitchTime = now;
            thirdPersonActive = false;
            tpSwitching = false;
        }
    } else {
        targetDistance = AdjustLineOfSight(targetPos2, direction);
        // The cap makes the pull inwards quick and the return slow. If the target drops from 0 to
        // -3, the distance is at most -2.5 in the same frame; when the line clears, the damping
        // alone eases it back to 0.
        currentDistance = std::min(
            targetDistance + 0.5f,
            math::smoothDamp(currentDistance, targetDistance, distanceVelocity, 0.15f, dt));
        const float k = smoothDt * 6.0f;
        offsetAmt.x = math::lerp(offsetAmt.x, offset.x, k);
        offsetAmt.y = math::lerp(offsetAmt.y, offset.y, k);
        if (body.zoomed) {
            // Saves the distance on the first aimed frame only; later frames would save minZoom
            // over it.
            if (!zoomState) {
                zoomState = true;
                previousZoomDist = zoomDistance;
            }
            // Tested on every aimed frame, so a weapon still being readied or swung zooms in as
            // soon as it is done.
            if (weapon && now > weapons.switchTime + weapon->readyTime &&
                weapon->meleeSwingDelay == 0.0f)
                zoomDistance = minZoom;
        } else {
            if (zoomState) {
                zoomState = false;
                zoomDistance = previousZoomDist;
            }
            if (rotating)
                zoomDistance = math::clamp(zoomDistance - 5.0f * input.scroll, minZoom, maxZoom);
        }
    }

    // 9. Orbit while idle (or while the toggle is held), else aim along the view.
    const bool moveInput = input.moveX != 0.0f || input.moveY != 0.0f;
    // Holds aim mode for 0.1 s after the weapon's release time.
    const bool recentRelease = weapon && weapon->releaseTime + 0.1f > now;
    const bool orbit =
        rotating ||
        (!moveInput && !input.fireHold && !input.grenadeHold && !input.meleePress &&
         !recentRelease && !weapons.offhandThrowActive && !constantLooking && !body.zoomed);
    Transform* placed = nullptr;
    if (orbit) {
        // On leaving aim mode the pivot takes over the camera's rotation. This comes before the
        // camera's own rotation is set, as turning the parent would carry the child with it.
        if (angleState) {
            pivot.setRotation(self.rotation());
            angleState = false;
        }
        idleRotating = true;
        if (rotating && moveInput) {
            rotated = true;
            idleRotating = false;
        }
        look.idleOrbit = true;
        self.setRotation(camRotation);
        placed = &self;
    } else {
        if (!angleState) {
            // If the player moved while holding the toggle, the orbit yaw is dropped for the
            // pivot's heading. Step 3 has already read the yaw, so this shows from the next frame.
            if (rotated) {
                look.yaw = pivot.eulerAngles().y;
                rotated = false;
            }
            // Puts the camera exactly on the pivot, so that placing the pivot below places the
            // view too.
            self.setPositionAndRotation(pivot.position(), pivot.rotation());
            angleState = true;
        }
        idleRotating = false;
        look.idleOrbit = false;
        pivot.setRotation(camRotation);
        placed = &pivot;
    }
    placed->setPosition(camPos + direction * (currentDistance + smoothedDistance) +
                        player.up() * offsetAmt.y);

    if (!walker.moving) {
        IronsightsComponent->side = 0.0f;
        IronsightsComponent->raise = 0.0f;
    }
}

}  // namespace game
