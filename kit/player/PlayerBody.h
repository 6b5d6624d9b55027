#pragma once
// The player body on "FPS Player": hit points (1000 is a full bar), damage from enemies,
// explosions and falls, the one-shot failure report, the aiming flag, auto fire, the use ray and
// what happens when the player goes down.
//
// Failure report: armed at start; in the first frame with hitPoints below 2 it disarms, finds the
// object "Scripts" (through the actor registry) and calls FailFunction on its mission controller
// (kit::MissionController). It never reports again in the run, whatever later heals or hits do.
//
// The body enrolls its object ("FPS Player") with the actor registry when it wakes.
//
// Auto fire, every frame: when the setting "AutoFire" reads exactly 1 and a ray from the main
// camera along its forward, up to 100 units, first hits a collider whose object is tagged
// "HitBox", the current weapon fires.
//
// In third person the camera sits behind the player (the controller's `zoomDistance` plus its
// line-of-sight correction `currentDistance`), so both rays reach that much farther.

#include <cstdint>

#include "engine/core/ActorRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"
#include "engine/physics/Physics.h"
#include "kit/player/CameraLink.h"

namespace kit {

class PlayerWalker;
class PlayerWeapons;
class InputControl;

class PlayerBody : public engine::Behaviour {
public:
    static constexpr float kFailBelow = 2.0f;
    static constexpr float kAutoFireRange = 100.0f;

    // ---- settings and state the game reads and writes
    float hitPoints = 1000.0f;
    float maxHitPoints = 1000.0f;
    engine::Ref<engine::GameObject> weaponObj;  // "FPS Weapons"
    bool zoomed = false;                        // aiming down the sights
    bool detachFromRoot = true;                 // at start, leave the rig root and become a root
    int gameType = 0;                           // the "Game Type" setting, read at start
    float useRange = 2.5f;
    int useMask = 0;                            // 0: the kit's default (world, NPCs, hit boxes)
    float fallDamageThreshold = 4.0f;           // metres fallen before landing hurts
    float fallDamagePerMetre = 60.0f;
    bool invulnerable = false;

    // ---- state
    bool dead = false;
    float lastDamageTime = -10.0f;
    engine::Vec3 lastDamageFrom{0.0f};  // where the last damage came from (the HUD points there)
    engine::Ref<engine::GameObject> useHitObject;  // what the last use ray hit
    engine::Vec3 useHitPoint{0.0f};
    int autoFireShots = 0;  // times auto fire pulled the trigger (tests, tuning)

    void Awake() override;
    void Start() override;
    void Update() override;

    // Damage from any source; ignored once dead or when invulnerable.
    void applyDamage(float amount, const engine::Vec3& from);
    void ApplyDamage(float amount) { applyDamage(amount, engine::Vec3{0.0f}); }
    void HealPlayer(float amount);
    // The use control: a ray from the camera; true when it hit something within useRange.
    bool use();

    bool failReportArmed() const { return failArmed_; }
    PlayerWalker* walker() const;
    PlayerWeapons* weapons() const;
    InputControl* input() const;

private:
    // A use ray on an NPC (or a body part) orders it; one on layer-0 ground sends the NPCs that
    // follow or hold a position there.
    void useNpcOrGround(const engine::RayHit& hit);
    void checkFailure();
    void autoFire();
    // How far the main camera sits behind the player's eyes (0 in first person).
    float cameraBehind();
    void goDown();
    bool failArmed_ = false;
    engine::ActorLink scripts_{"Scripts"};
    CameraLinkHandle camera_;
};

}  // namespace kit
