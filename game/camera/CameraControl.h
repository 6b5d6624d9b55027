#pragma once
// The player's camera controller, on the main camera of every gameplay scene.
//
// Every frame it follows the player body with a smoothed follow point, adds stance offsets, head
// bob and roll in first person, switches between first and third person on the view toggle and
// runs the third-person orbit (CameraControlThirdPerson.cpp): a smoothed distance behind and
// beside the player, pulled in when scenery blocks the line of sight, zoomed for aiming and by
// the scroll axis, orbiting while the player is idle or the toggle is held. It also works out the
// landing dip, a short gun-lowering curve after the player lands, for the sights.
//
// The rig it expects: this object carries the controller and an animator; its parent (the camera
// pivot) carries the kit's mouse look and camera animations; `playerObj` carries the player body,
// walker, sights and input controller (and may carry a world recentre); the weapon object that the
// player body names carries the weapons controller and gun sway.
//
// Fields keep their declared names and order (the NPC agents read `playerObj` and `weaponObj`;
// the kit reaches the ones listed in kit/player/CameraLink.h through that interface). Angles are
// degrees, distances world units, times seconds of game time.

#include "engine/anim/AnimatorComponent.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/Types.h"
#include "kit/player/CameraAnims.h"
#include "kit/player/CameraLink.h"
#include "kit/player/GunSway.h"
#include "kit/player/InputControl.h"
#include "kit/player/Ironsights.h"
#include "kit/player/MouseLook.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/PlayerWalker.h"
#include "kit/player/PlayerWeapons.h"
#include "kit/player/RigExtras.h"
#include "kit/player/WeaponBehavior.h"

namespace game {

class CameraControl final : public engine::Behaviour, public kit::CameraLink {
public:
    engine::Ref<engine::GameObject> playerObj;  // setting: the player object
    engine::Ref<engine::GameObject> weaponObj;  // taken from the player body at start

private:
    engine::Ref<engine::Transform> myTransform;

public:
    engine::Ref<kit::PlayerWalker> FPSWalkerComponent;

private:
    engine::Ref<kit::Ironsights> IronsightsComponent;

public:
    engine::Ref<kit::MouseLook> MouseLookComponent;

private:
    engine::Ref<kit::WorldRecenter> WorldRecenterComponent;  // optional
    engine::Ref<kit::PlayerBody> FPSPlayerComponent;
    engine::Ref<kit::InputControl> InputComponent;

public:
    engine::Ref<kit::GunSway> GunSwayComponent;
    engine::Ref<kit::CameraAnims> CamAndWeapAnimsComponent;

private:
    engine::Ref<engine::AnimatorComponent> AnimatorComponent;
    engine::Ref<kit::PlayerWeapons> PlayerWeaponsComponent;
    engine::Ref<kit::WeaponBehavior> CurrentWeaponBehaviorComponent;  // refreshed every frame

public:
    engine::Ref<engine::GameObject> PlayerCharacterObj;          // filled by the character model
    engine::Ref<kit::PlayerCharacter> PlayerCharacterComponent;  // optional third-person body
    bool constantLooking = false;         // written by the character model; blocks orbit mode
    engine::Vec3 CameraAnglesAnim{0.0f};  // animated first-person angle offset

private:
    engine::Quat tempCamAngles{0.0f, 0.0f, 0.0f, 0.0f};  // (w, x, y, z): all zero
    float deltaAmt = 0.0f;
    float returnSpeedAmt = 0.0f;
    bool landState = false;  // the player has been on the ground since the last landing
    float landStartTime = 0.0f;
    float landTime = 0.35f;
    float landAmt = 1.0f;
    float landValue = 0.0f;
    float gunDown = 0.0f;

public:
    bool allowThirdPerson = true;
    bool allowFirstPerson = true;
    bool thirdPersonActive = false;

private:
    engine::Vec3 dampVel{0.0f};

public:
    float camSmoothSpeed = 0.075f;
    float lerpSpeedAmt = 0.0f;

private:
    engine::Ref<engine::Transform> playerObjTransform;

public:
    engine::Ref<engine::Transform> mainCameraTransform;
    float movingTime = 0.0f;  // written by the player mover
    engine::Vec3 targetPos{1.0f};

private:
    engine::Vec3 targetPos2{0.0f};

public:
    engine::Vec3 camPos{0.0f};
    engine::Vec3 tempLerpPos{1.0f};

private:
    float rollAmt = 0.0f;
    float lookRollAmt = 0.0f;

public:
    engine::Vec2 offset{0.0f};  // setting: third-person offset (horizontal, vertical)

private:
    engine::Vec2 offsetAmt{0.0f};

public:
    float minZoom = 1.45f;
    float maxZoom = 10.0f;

private:
    float vertical = 0.0f;
    float horizontal = 0.0f;

public:
    float verticalMin = -25.0f;
    float verticalMax = 85.0f;

private:
    bool angleState = false;  // aim mode: the pivot, not the camera, is placed
    bool tpState = false;     // third-person set-up is in force

public:
    float tpPressTime = 0.0f;

private:
    bool tpPressState = true;  // the last press has been consumed

public:
    bool rotating = false;  // the view toggle is held: free orbit

private:
    bool idleRotating = false;
    bool rotated = false;

public:
    float zoomDistance = 0.0f;

private:
    float previousZoomDist = 0.0f;
    bool zoomState = false;

public:
    float sphereSizeTpCol = 0.3f;
    float rayTestPadding = -0.5f;

private:
    float smoothedDistance = 0.0f;
    float targetDistance = 0.0f;

public:
    float currentDistance = 0.0f;

private:
    engine::Vec3 direction{0.0f};
    engine::Quat camRotation{0.0f, 0.0f, 0.0f, 0.0f};
    bool tpSwitching = false;
    bool tpScopeState = false;

public:
    float fpZoomHeadHeight = 1.27f;
    float tpModeSwitchZoomDist = 0.65f;

private:
    float distanceVelocity = 0.0f;
    float dampVelocity = 0.0f;
    float dampOrg = 0.0f;  // smoothed first-person eye height
    float stancePos = 0.0f;
    float stancePosAmt = 0.0f;

public:
    bool viewUnderwater = false;  // written by the kit's water zones
    int clipMask = 0;             // setting: layers the third-person camera collides with

    CameraControl();

    void Awake() override;
    void Start() override;
    void Update() override;

    // The angle's remainder by 360 (sign of the angle), clamped to min..max.
    static float ClampAngle(float angle, float min, float max);

    Fields& cameraFields() override { return fields_; }

    // True while every part of the rig it needs is there.
    bool rigComplete() const { return rigComplete_; }

    static void describe(engine::TypeBuilder<CameraControl>& b);

private:
    friend struct CameraControlInspector;  // tests read the working state

    // Every part the frame needs is there; logs what is missing (once: the controller then idles).
    bool checkRig();
    void firstPersonFrame();
    void thirdPersonFrame();
    void landingDip();
    float AdjustLineOfSight(const engine::Vec3& target, const engine::Vec3& dir) const;

    Fields fields_;
    bool rigComplete_ = false;
};

}  // namespace game
