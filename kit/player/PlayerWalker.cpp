/*
 * Moves the player's capsule and derives stance, lean, eye height, falls and footsteps from the
 * result. Each Update reads input, settles swimming and stance, then sprint and lean, then
 * velocity, and moves the capsule once. Ground contact from that move drives fall tracking and
 * sound in the same frame, and stance and jumping in the next. That order matters, because each
 * stage reads flags set by the one before.
 */
#include "kit/player/PlayerWalker.h"
#include "kit/KitLayers.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "kit/player/InputControl.h"
#include "kit/player/MouseLook.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/WaterZone.h"

namespace kit {

using namespace engine;

namespace {
// What blocks standing up and leaning: the world and other characters, not our own hit colliders.
constexpr std::uint32_t kBlockMask =
    layers::mask({layers::kDefault, layers::kObstacle, layers::kTerrain, layers::kNpcBody});
}

InputControl* PlayerWalker::input() const { return getComponent<InputControl>(); }

// A positive camDampSpeed overrides the camera's own smoothing speed; with neither available the
// result is 0.
float PlayerWalker::cameraDampSpeed() {
    if (camDampSpeed > 0.0f) return camDampSpeed;
    const CameraLink::Fields* cam = camera_.get();
    return cam ? cam->camSmoothSpeed : 0.0f;
}

void PlayerWalker::Awake() {
    if (!capsule) capsule = getComponent<CharacterController>();
    currentHeight_ = standHeight;
    midPos = standMidPos;
}

void PlayerWalker::Start() {
    applyHeight(standHeight);
    airStartY_ = transform().position().y;
    if (capsule) grounded = capsule->isGrounded();
    // Starting as grounded means spawning on the floor is not a landing, while spawning in the air
    // begins a fall at the first move.
    wasGrounded_ = true;
    AudioSource& steps = gameObject().addComponent<AudioSource>();
    steps.playOnAwake = false;
    steps.spatialBlend = 0.0f;
    steps.dopplerLevel = 0.0f;
    steps_ = &steps;
}

// Clips taken in turn, not at random: the steps leave the game's random sequence alone.
void PlayerWalker::playSteps(float dt, const Vec3& groundVelocity) {
    static constexpr std::array<const char*, 4> kSteps{
        "audio/footstep_1.wav", "audio/footstep_2.wav", "audio/footstep_3.wav",
        "audio/footstep_4.wav"};
    AudioSource* fx = steps_.get();
    if (!fx) return;
    auto step = [&](float volume) {
        fx->playOneShot(kSteps[nextStep_], volume);
        nextStep_ = (nextStep_ + 1) % kSteps.size();
    };
    if (landed) {
        // Two clips in a row stand for both feet, and the travel restarts so that no stride sound
        // follows at once.
        step(landVol);
        step(landVol);
        stepTravel_ = 0.0f;
        return;
    }
    if (!grounded || swimming || !moving) {
        stepTravel_ = stepDistance * 0.5f;  // the first step comes half a stride after starting
        return;
    }
    stepTravel_ += std::hypot(groundVelocity.x, groundVelocity.z) * dt;
    if (stepTravel_ < stepDistance) return;
    // Keeps the remainder so the rhythm does not drift: with a stepDistance of 2, a travel of 2.3
    // plays one step and carries 0.3 over.
    stepTravel_ = std::fmod(stepTravel_, stepDistance);
    step(crouched || prone ? footStepVol * 0.5f : footStepVol);
}

float PlayerWalker::capsuleHeight() const {
    return capsule ? capsule->height() : currentHeight_;
}

// Both colliders get the same height and centre. With standHeight 1.8, a height of 1.0 puts the
// centre at -0.4 and the bottom at -0.9, where the standing capsule's bottom also is.
void PlayerWalker::applyHeight(float height) {
    currentHeight_ = height;
    // The origin is the standing capsule's centre: shorter capsules keep their feet in place.
    const Vec3 center{0.0f, -(standHeight - height) * 0.5f, 0.0f};
    if (capsule) {
        capsule->setHeight(height);
        capsule->setCenter(center);
    }
    if (bodyCol) {
        bodyCol->setHeight(height);
        bodyCol->setCenter(center);
    }
}

// Sweeps a sphere up from the top cap of the present capsule through the height to be gained. The
// radius is cut to 90 percent so that walls touching the sides do not count as a ceiling.
// Shrinking needs no room and passes at once.
bool PlayerWalker::canStandTo(float height) const {
    if (height <= currentHeight_) return true;
    const float radius = capsule ? capsule->radius() : 0.4f;
    const Vec3 feet = transform().position() - Vec3{0.0f, standHeight * 0.5f, 0.0f};
    const Vec3 from = feet + Vec3{0.0f, currentHeight_ - radius, 0.0f};
    RayHit hit;
    return !Physics::sphereCast(from, radius * 0.9f, kVecUp, hit, height - currentHeight_ + 0.05f,
                                kBlockMask);
}

// Returns true only when a jump press was spent on leaving a low stance, so Update does not jump
// as well. Prone wins over crouch, and crouch over jump, when pressed together.
bool PlayerWalker::updateStance(bool crouchPress, bool pronePress, bool jumpPress) {
    if (swimming) {
        if (crouched || prone) {
            crouched = prone = false;
            applyHeight(standHeight);
        }
        return false;
    }
    auto stand = [&] {
        if (!canStandTo(standHeight)) return false;
        crouched = prone = false;
        applyHeight(standHeight);
        return true;
    };
    auto crouch = [&] {
        if (!canStandTo(crouchHeight)) return false;
        crouched = true;
        prone = false;
        applyHeight(crouchHeight);
        return true;
    };
    if (pronePress && grounded) {
        if (prone) {
            // Under a low ceiling the player rises only to a crouch, or stays prone if even that
            // does not fit.
            if (!stand()) crouch();
        } else {
            prone = true;
            crouched = false;
            applyHeight(proneHeight);
        }
    } else if (crouchPress) {
        if (crouched)
            stand();
        else
            crouch();
    } else if (jumpPress && (crouched || prone)) {
        // Jump from a low stance stands up instead of jumping.
        if (!stand() && prone) crouch();
        // The press is spent even when there was no room to rise.
        return true;
    }
    return false;
}

// Only records the zone; Update decides about swimming from the depth. The zone is not owned here.
void PlayerWalker::enterWater(WaterZone& zone) {
    water_ = &zone;
    inWater = true;
}

void PlayerWalker::leaveWater() {
    water_ = nullptr;
    inWater = false;
    swimming = false;
}

// Yaw 0 gives +Z and yaw 90 gives +X. Horizontal recoil is included, so walking follows the view
// as shown.
Vec3 PlayerWalker::flatForward() const {
    const float yaw = mouseLook ? mouseLook->yaw + mouseLook->recoilX : transform().eulerAngles().y;
    const float r = yaw * math::kDeg2Rad;
    return Vec3{std::sin(r), 0.0f, std::cos(r)};
}

void PlayerWalker::Update() {
    const float dt = Time::deltaTime();
    if (dt <= 0.0f) return;
    const float now = Time::time();
    // Locked input counts as no input, yet the rest of Update still runs, so a downed player keeps
    // falling and slows to a stop.
    InputControl* in = inputLocked ? nullptr : input();
    if (in) in->poll();
    const bool live = in && in->isActiveAndEnabled();
    inputX = live ? math::clamp(in->moveX, -1.0f, 1.0f) : 0.0f;
    inputY = live ? math::clamp(in->moveY, -1.0f, 1.0f) : 0.0f;
    PlayerBody* body = getComponent<PlayerBody>();
    const bool zoomed = body && body->zoomed;

    // Water: swimming while the chest is under the surface.
    if (water_) {
        // With the surface at 10, swimming starts once the origin is below 9.8.
        swimming = transform().position().y < water_->surfaceHeight() - 0.2f;
    } else {
        swimming = false;
    }

    const bool jumpUsed =
        updateStance(live && in->crouchPress, live && in->pronePress, live && in->jumpPress);

    // `grounded` still holds the result of the previous frame's move. The zoom flag is whatever
    // PlayerBody last stored.
    sprintActive = live && in->sprintHold && inputY > 0.1f && grounded && !swimming && !zoomed;
    if (sprintActive && (crouched || prone)) {
        if (canStandTo(standHeight)) {
            crouched = prone = false;
            applyHeight(standHeight);
        } else {
            // Without headroom the player stays low and moves at that stance's speed.
            sprintActive = false;
        }
    }

    // Leaning: only standing or crouched on the ground, not through walls, and only in first
    // person (the third-person camera already looks past the shoulder).
    const CameraLink::Fields* cam = camera_.get();
    const bool thirdPerson = cam && cam->thirdPersonActive;
    float leanTarget = 0.0f;
    if (live && grounded && !sprintActive && !swimming && !prone && !thirdPerson)
        leanTarget = (in->leanRightHold ? 1.0f : 0.0f) - (in->leanLeftHold ? 1.0f : 0.0f);
    leanAmt = math::moveTowards(leanAmt, leanTarget, leanSpeed * dt);
    // A wall met after 0.3 limits the sideways shift to 0.25. Only the offset is limited; leanAmt
    // and the roll taken from it still reach their full value.
    float leanLimit = leanDistance;
    if (std::fabs(leanAmt) > 0.01f) {
        const Vec3 eye = transform().position() + Vec3{0.0f, midPos, 0.0f};
        const Vec3 side =
            math::normalized(math::cross(kVecUp, flatForward())) * math::sign(leanAmt);
        RayHit hit;
        if (Physics::sphereCast(eye, 0.2f, side, hit, leanDistance, kBlockMask))
            leanLimit = std::max(0.0f, hit.distance - 0.05f);
    }
    leanPos = math::clamp(leanAmt * leanDistance, -leanLimit, leanLimit);

    // Eye height by stance; down on the ground when the player is down.
    float midTarget = prone ? proneMidPos : crouched ? crouchMidPos : standMidPos;
    // Later lines override earlier ones: swimming beats stance, and locked input beats both.
    if (swimming) midTarget = swimMidPos;
    if (inputLocked) midTarget = downMidPos;
    midPos = inputLocked ? math::moveTowards(midPos, midTarget, 1.5f * dt) : midTarget;
    if (leanObj) {
        leanObj->transform().setLocalPosition(Vec3{leanPos, midPos, 0.0f});
        leanObj->transform().setLocalRotation(math::fromEuler(0.0f, 0.0f, -leanAmt * 12.0f));
    }

    // Wanted horizontal velocity in the view's frame.
    const Vec3 fwd = flatForward();
    const Vec3 right = math::cross(kVecUp, fwd);
    // Limits diagonal input, whose length would be about 1.41, to 1 so that it is no faster than
    // straight walking.
    Vec3 wish = math::clampMagnitude(right * inputX + fwd * inputY, 1.0f);
    float speed = prone          ? proneSpeed
                  : crouched     ? crouchSpeed
                  : sprintActive ? sprintSpeed
                                 : walkSpeed;
    if (swimming) speed = swimSpeed;
    if (zoomed) speed *= aimSpeedMultiplier;
    const Vec3 wanted = wish * speed;
    Vec3 flat{velocity.x, 0.0f, velocity.z};
    // Reduced control in the air also governs slowing down, since releasing the keys only changes
    // the wanted velocity.
    const float accel = acceleration * (grounded || swimming ? 1.0f : airControl);
    flat = math::moveTowards(flat, wanted, accel * dt);
    velocity.x = flat.x;
    velocity.z = flat.z;

    // Vertical.
    if (swimming) {
        const float up = live && in->jumpHold ? 1.0f : 0.0f;
        // With swimSpeed 4, holding jump aims for a rise of 2.38 and letting go for a slow sink of
        // 0.42.
        velocity.y = math::moveTowards(velocity.y, (up - 0.15f) * swimSpeed * 0.7f, 8.0f * dt);
        jumping = false;
    } else if (grounded) {
        // jumpUsed is needed besides the stance flags, because standing up in this frame has
        // already cleared them.
        if (live && in->jumpPress && !jumpUsed && !crouched && !prone && capsule) {
            velocity.y = jumpSpeed;
            jumping = true;
        } else {
            velocity.y = -2.0f;  // keeps the capsule on slopes and steps down
        }
    } else {
        velocity.y = std::max(velocity.y - gravity * dt, -maxFallSpeed);
    }

    landed = false;
    if (capsule && capsule->isActiveAndEnabled()) {
        const CollisionFlags flags = capsule->move(velocity * dt);
        grounded = hasAny(flags, CollisionFlags::Below);
        // Hitting a ceiling ends the rise at once instead of holding the player against it until
        // gravity wins.
        if (hasAny(flags, CollisionFlags::Above) && velocity.y > 0.0f) velocity.y = 0.0f;
        const Vec3 actual = capsule->velocity();
        if (hasAny(flags, CollisionFlags::Sides)) {
            // Taking over the capsule's reported velocity stops speed from building up against a
            // wall.
            velocity.x = actual.x;
            velocity.z = actual.z;
        }
    }

    // Falling distance: how far below the highest point of this time in the air.
    const float y = transform().position().y;
    if (!grounded && !swimming) {
        // The start height resets on leaving the ground and then follows the peak: a jump from 2
        // that peaks at 3 and drops to -3 measures 6.
        if (wasGrounded_) airStartY_ = y;
        airStartY_ = std::max(airStartY_, y);
        fallingDistance = std::max(0.0f, airStartY_ - y);
        falling = velocity.y < 0.0f;
    } else {
        if (!wasGrounded_ && grounded) {
            landed = true;
            lastLandTime = now;
            // The distance is the one stored in the last airborne frame. With a threshold of 4 and
            // 60 per metre, a fall of 6 costs 120 hit points.
            if (body && fallingDistance > body->fallDamageThreshold)
                body->applyDamage(
                    (fallingDistance - body->fallDamageThreshold) * body->fallDamagePerMetre,
                    transform().position());
        }
        fallingDistance = 0.0f;
        falling = false;
        if (grounded) jumping = false;
        airStartY_ = y;
    }
    // Swimming counts as support, so water ends a fall without damage and leaving it for the air
    // starts a new one.
    wasGrounded_ = grounded || swimming;

    const Vec3 v = capsule ? capsule->velocity() : velocity;
    moving = (grounded || swimming) && std::hypot(v.x, v.z) > 0.5f;
    // Runs last because it reads `landed` and `moving` as settled in this frame.
    playSteps(dt, v);
}

}  // namespace kit
