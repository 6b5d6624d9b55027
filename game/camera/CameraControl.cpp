#include "game/camera/CameraControl.h"

#include <cmath>
#include <string>

#include "engine/core/ActorRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "kit/player/KitLinks.h"

namespace game {

using namespace engine;

namespace {
constexpr float kTapFrames = 30.0f;        // a release within this many frame steps is a tap
constexpr float kOrbitHoldTime = 0.2f;     // holding the toggle longer orbits freely
constexpr float kMoveSnapTime = 0.75f;     // after an instant move the follow point jumps
constexpr float kLoadReturnSpeed = 32.0f;  // camera return speed during the first second
}  // namespace

CameraControl::CameraControl()
    : fields_{thirdPersonActive,  rotating,
              zoomDistance,       currentDistance,
              camSmoothSpeed,     lerpSpeedAmt,
              tpPressTime,        weaponObj,
              MouseLookComponent, PlayerCharacterComponent,
              PlayerCharacterObj, constantLooking,
              movingTime,         viewUnderwater} {}

float CameraControl::ClampAngle(float angle, float min, float max) {
    return math::clamp(std::fmod(angle, 360.0f), min, max);
}

bool CameraControl::checkRig() {
    std::string missing;
    const auto need = [&missing](bool present, const char* what) {
        if (present) return;
        if (!missing.empty()) missing += ", ";
        missing += what;
    };
    Transform* pivot = transform().parent();
    need(static_cast<bool>(playerObj), "playerObj");
    need(pivot != nullptr, "a parent (the camera pivot)");
    need(static_cast<bool>(FPSPlayerComponent), "the player body on playerObj");
    need(static_cast<bool>(weaponObj), "the player body's weapon object");
    need(static_cast<bool>(MouseLookComponent), "mouse look on the pivot");
    need(static_cast<bool>(CamAndWeapAnimsComponent), "camera animations on the pivot");
    need(static_cast<bool>(GunSwayComponent), "gun sway on the weapon object");
    need(static_cast<bool>(PlayerWeaponsComponent), "the weapons controller on the weapon object");
    need(static_cast<bool>(FPSWalkerComponent), "the player walker on playerObj");
    need(static_cast<bool>(IronsightsComponent), "the sights on playerObj");
    need(static_cast<bool>(InputComponent), "the input controller on playerObj");
    need(static_cast<bool>(AnimatorComponent), "an animator on the camera");
    need(static_cast<bool>(mainCameraTransform), "the main camera");
    if (missing.empty()) return true;
    // One line, then the camera stays where the scene put it: better than a crash every frame.
    Log::error("CameraControl on \"" + gameObject().name() + "\": the rig lacks " + missing);
    return false;
}

void CameraControl::Awake() {
    // The kit's components and the NPC agents find the rig through the registry.
    ActorRegistry::of(world()).enroll(gameObject(), kit::kCameraRigRole);
}

void CameraControl::Start() {
    // 1. Transforms.
    myTransform = &transform();
    playerObjTransform = playerObj ? &playerObj->transform() : nullptr;
    if (Camera* main = Camera::main())
        mainCameraTransform = &main->transform();
    else if (GameObject* tagged = kit::mainCamera())
        mainCameraTransform = &tagged->transform();
    else
        mainCameraTransform = &transform();
    // 2. The player body and the weapon object it names.
    FPSPlayerComponent = playerObj ? playerObj->getComponent<kit::PlayerBody>() : nullptr;
    weaponObj = FPSPlayerComponent ? FPSPlayerComponent->weaponObj : Ref<GameObject>{};
    // 3. The rig's kit components.
    Transform* pivot = transform().parent();
    MouseLookComponent = pivot ? pivot->gameObject().getComponent<kit::MouseLook>() : nullptr;
    GunSwayComponent = weaponObj ? weaponObj->getComponent<kit::GunSway>() : nullptr;
    FPSWalkerComponent = playerObj ? playerObj->getComponent<kit::PlayerWalker>() : nullptr;
    IronsightsComponent = playerObj ? playerObj->getComponent<kit::Ironsights>() : nullptr;
    CamAndWeapAnimsComponent =
        pivot ? pivot->gameObject().getComponent<kit::CameraAnims>() : nullptr;
    PlayerWeaponsComponent = weaponObj ? weaponObj->getComponent<kit::PlayerWeapons>() : nullptr;
    InputComponent = playerObj ? playerObj->getComponent<kit::InputControl>() : nullptr;
    // 4. Optional world recentre.
    WorldRecenterComponent = playerObj ? playerObj->getComponent<kit::WorldRecenter>() : nullptr;
    // 5.
    AnimatorComponent = getComponent<engine::AnimatorComponent>();
    zoomDistance = 0.0f;
    currentDistance = 0.0f;
    offsetAmt = offset;
    rigComplete_ = checkRig();
}

void CameraControl::Update() {
    const float now = Time::time();
    const float dt = Time::deltaTime();
    const float smoothDt = Time::smoothDeltaTime();
    const float timeScale = Time::timeScale();
    // A part of the rig destroyed in play is told once, like one missing at start.
    if (!rigComplete_ || !(rigComplete_ = checkRig())) return;
    // Paused or the very first frame: the camera stays where it is, only the dip goes on.
    if (!(timeScale > 0.0f && dt > 0.0f && smoothDt > 0.0f && now > 0.0f)) {
        landingDip();
        return;
    }
    kit::PlayerBody& body = *FPSPlayerComponent;
    kit::PlayerWalker& walker = *FPSWalkerComponent;
    kit::InputControl& input = *InputComponent;
    kit::PlayerWeapons& weapons = *PlayerWeaponsComponent;
    const Transform& player = *playerObjTransform;
    input.poll();

    // 1. The current weapon.
    CurrentWeaponBehaviorComponent = weapons.current();
    kit::WeaponBehavior* weapon = CurrentWeaponBehaviorComponent.get();

    // 2. View toggle: a press enters third person at once; a tap that began in third person
    // starts the switch back; holding it orbits freely.
    if (allowThirdPerson) {
        if (input.toggleCameraPress) {
            tpPressTime = now;
            tpPressState = false;
            if (!thirdPersonActive) {
                tpPressState = true;
                thirdPersonActive = true;
            }
        }
        if (!input.toggleCameraHold) {
            if (now < tpPressTime + kTapFrames * dt && !tpPressState) {
                if (!thirdPersonActive)
                    thirdPersonActive = true;
                else if (allowFirstPerson && !tpSwitching)
                    tpSwitching = true;
            }
            rotating = false;
            if (idleRotating) rotated = false;
            tpPressState = true;
        } else if (now > tpPressTime + kOrbitHoldTime && !body.zoomed) {
            rotating = true;
        }
    }

    // 3. Scoped weapons aim in first person, and go back to third person when aiming ends.
    if (weapon && weapon->scopeAimFirstPerson) {
        if (body.zoomed && thirdPersonActive && now > weapons.switchTime + weapon->readyTime) {
            thirdPersonActive = false;
            tpScopeState = true;
        }
        if (tpScopeState && !body.zoomed) {
            tpScopeState = false;
            thirdPersonActive = true;
        }
    } else {
        tpScopeState = false;
    }

    // 4. An angle animation that has played through leaves no offset behind.
    if (AnimatorComponent && AnimatorComponent->normalizedTime() > 0.99f)
        CameraAnglesAnim = Vec3{0.0f};

    // 5. Follow target.
    targetPos =
        thirdPersonActive ? player.position() : player.position() + player.right() * walker.leanPos;

    // 6. Follow smoothing: jump with recentring and instant moves, settle otherwise.
    float smoothing = lerpSpeedAmt;
    if (WorldRecenterComponent &&
        now < WorldRecenterComponent->lastRecenterTime + 0.1f * timeScale) {
        tempLerpPos = player.position();
    } else if (now < movingTime + kMoveSnapTime) {
        smoothing = 0.0f;
        lerpSpeedAmt = 0.0f;
    } else {
        const Transform* parent = player.parent();
        const bool placed = body.detachFromRoot
                                ? parent == nullptr
                                : (walker.mainObj && parent == &walker.mainObj->transform());
        const float settle = placed ? camSmoothSpeed : 0.01f;
        lerpSpeedAmt = math::moveTowards(lerpSpeedAmt, settle, dt);
        smoothing = lerpSpeedAmt;
    }
    tempLerpPos = math::smoothDamp(tempLerpPos, targetPos, dampVel, smoothing, smoothDt);

    // 7. Eye height.
    dampOrg =
        math::smoothDamp(dampOrg, walker.midPos, dampVelocity, walker.cameraDampSpeed(), smoothDt);

    // 8. Stance offset.
    float factor = 0.0f;
    if (walker.crouched && walker.moving)
        factor = 0.5f;
    else if (walker.prone)
        factor = -0.7f;
    else if (walker.swimming && body.zoomed)
        factor = -0.3f;
    stancePos = offsetAmt.y * factor;
    stancePosAmt = math::lerp(stancePosAmt, stancePos, dt * 4.0f);

    // 9. Camera position and view.
    if (thirdPersonActive) {
        camPos = tempLerpPos + player.up() * stancePosAmt;
        thirdPersonFrame();
    } else {
        const kit::CameraAnims& anims = *CamAndWeapAnimsComponent;
        const kit::Ironsights& sights = *IronsightsComponent;
        camPos = tempLerpPos +
                 player.right() * (anims.animPosition.x * sights.camPositionBobAmt.x) +
                 Vec3{0.0f, dampOrg + anims.animPosition.y * sights.camPositionBobAmt.y, 0.0f};
        firstPersonFrame();
    }

    // 10.
    landingDip();
}

void CameraControl::firstPersonFrame() {
    const float now = Time::time();
    const float dt = Time::deltaTime();
    const float timeScale = Time::timeScale();
    kit::MouseLook& look = *MouseLookComponent;
    kit::PlayerWalker& walker = *FPSWalkerComponent;
    const kit::Ironsights& sights = *IronsightsComponent;
    Transform& pivot = *transform().parent();
    Transform& self = *myTransform;

    // 1. Back from third person: mouse look takes the view where the orbit left it.
    if (tpState) {
        look.lastMovedTime = now;
        look.setEnabled(false);
        pivot.setRotation(math::fromEuler(-vertical, horizontal, 0.0f));
        self.setRotation(pivot.rotation());
        look.setEnabled(true);
        look.yaw = horizontal;
        look.pitch = vertical;
        look.horizontalDelta = 0.0f;
        look.recoilY = 0.0f;
        look.recoilX = 0.0f;
        look.yawRotation = kQuatIdentity;
        look.pitchRotation = kQuatIdentity;
        look.originalRotation = kQuatIdentity;
        kit::GunSway& sway = *GunSwayComponent;
        sway.setEnabled(true);
        sway.localRaise = 0.0f;
        sway.localSide = 0.0f;
        tpState = false;
    }

    // 2.
    pivot.setPosition(camPos);
    self.setPosition(camPos);
    look.thirdPerson = false;

    // 3. Return speed of the camera's local rotation.
    if (Time::timeSinceLevelLoad() < 1.0f)
        returnSpeedAmt = kLoadReturnSpeed;
    else
        returnSpeedAmt = viewUnderwater ? sights.underwaterRollReturnSpeed : sights.rollReturnSpeed;

    // 4. Roll factors.
    if (walker.sprintActive) {
        rollAmt = sights.sprintStrafeRoll;
        lookRollAmt = (1.0f - timeScale) * -1000.0f * sights.slowMoLookRoll;
    } else {
        rollAmt = sights.walkStrafeRoll;
        if (viewUnderwater)
            lookRollAmt = sights.underwaterLookRoll * -100.0f;
        else if (timeScale < 1.0f)
            lookRollAmt = (1.0f - timeScale) * -500.0f * sights.slowMoLookRoll;
        else
            lookRollAmt = sights.lookRoll * -100.0f;
    }

    // 5. The camera eases back to rest.
    self.setLocalRotation(math::slerp(self.localRotation(), kQuatIdentity, dt * returnSpeedAmt));

    // 6.
    deltaAmt = math::clamp01(dt) * 75.0f;

    // 7. Bob, animation and roll offsets on top of that rest.
    const Vec3 e = mainCameraTransform->localEulerAngles();
    const Vec3& a = CamAndWeapAnimsComponent->animAngles;
    const Vec3& b = sights.camAngleBobAmt;
    const Vec3& c = CameraAnglesAnim;
    const float d = deltaAmt;
    const float ts = dt * returnSpeedAmt;
    const float pitch = e.x - a.y * b.y * d + d * c.x;
    const float yaw = e.y - a.x * b.x * d + d * c.y;
    const float roll = e.z - a.z * b.z * d + d * c.z - 3.0f * walker.leanAmt * ts -
                       walker.inputX * rollAmt * ts - sights.side * lookRollAmt * ts;
    tempCamAngles = math::fromEuler(pitch, yaw, roll);
    self.setLocalRotation(tempCamAngles);
}

void CameraControl::landingDip() {
    const float now = Time::time();
    const float dt = Time::deltaTime();
    const kit::PlayerWalker& walker = *FPSWalkerComponent;
    const kit::PlayerBody& body = *FPSPlayerComponent;

    // 1. The latch follows the ground contact.
    if (walker.fallingDistance < 1.25f && !walker.jumping) {
        if (!landState) {
            landStartTime = now;
            landState = true;
        }
    } else if (landState && landStartTime + landTime < now) {
        landState = false;
    }

    // 2. Down in the first half of the window, back up in the second.
    if (now < landStartTime + landTime) {
        const float step = landAmt * std::min(0.1f, dt);
        landValue += now > landStartTime + landTime * 0.5f ? step : -step;
    } else {
        landValue = 0.0f;
    }

    // 3, 4.
    gunDown = landValue * (body.zoomed ? 0.1f : 0.3f);
    IronsightsComponent->jumpAmt = movingTime + kMoveSnapTime < now ? gunDown : 0.0f;
}

}  // namespace game
