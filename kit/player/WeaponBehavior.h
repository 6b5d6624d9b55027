#pragma once
// One weapon of the player's weapons controller: a gun with a clip and a reserve, hit-scan shots
// with spread and recoil, reload and a melee swing; or, when its object is named exactly
// "Frag Grenade", the off-hand grenade whose count is `ammo`.
//
// Shots go from the main camera along its forward (the crosshair), through hit boxes to the
// enemy's health. A hit on a hit box with a multiplier of exactly 10 (a head) switches that
// collider off and copies its headshot template once, so one head gives one headshot.
//
// In third person the crosshair is still the camera's, but shots and throws start where the view
// line passes the player, so nothing between the camera and the player is hit; while the camera
// orbits freely (the view toggle held) the weapon does not fire.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"
#include "engine/physics/Collider.h"  // RayHit::collider() needs the complete type
#include "engine/physics/Physics.h"
#include "kit/player/CameraLink.h"

namespace kit {

class PlayerWeapons;

class WeaponBehavior : public engine::Behaviour {
public:
    static constexpr const char* kGrenadeName = "Frag Grenade";
    static constexpr float kHeadMultiplier = 10.0f;

    // ---- settings (per gun; the prefab gives each of the twelve its stats)
    std::string category = "Assault";  // "Assault", "Sniper", "Pistol", "MiniGun"
    bool haveWeapon = false;           // owned this run
    float damage = 30.0f;              // per pellet, before the hit box multiplier
    float fireRate = 0.1f;             // seconds between shots
    bool automatic = true;             // holding fire keeps firing
    int projectileCount = 1;           // pellets per shot
    int bulletsPerClip = 30;
    int bulletsLeft = 30;              // in the clip
    int ammo = 120;                    // reserve; for the grenade, grenades left
    float reloadTime = 2.0f;
    float spread = 2.0f;               // hip cone half-angle, degrees
    float aimSpread = 0.3f;            // while aiming
    float moveSpreadMultiplier = 1.8f; // while moving or airborne
    float range = 300.0f;
    float recoilPitch = 0.8f;          // degrees of view kick per shot
    float recoilYaw = 0.3f;            // random sideways kick, ± degrees
    float readyTime = 0.5f;            // after a switch, before the first shot
    bool scopeAimFirstPerson = false;  // aiming in third person goes to first person (scopes)
    bool silentShots = false;          // shots that enemies do not hear
    float meleeDamage = 60.0f;
    float meleeRange = 1.6f;
    float meleeDuration = 0.5f;
    int hitMask = 0;                   // layers shots hit; 0 means the kit's default
    engine::Ref<engine::GameObject> muzzleFlash;  // template copied at the muzzle per shot
    engine::Ref<engine::GameObject> impactEffect; // template copied at each world hit
    engine::Ref<engine::GameObject> hitEffect;    // template copied where a shot hurts someone
    engine::Ref<engine::GameObject> projectile;   // grenade: the thrown template
    std::string fireSound;    // clip asset played at each shot ("audio/rifle_shot.wav")
    std::string reloadSound;  // ... when a reload starts
    std::string emptySound;   // ... when the trigger is pulled with nothing left
    float throwSpeed = 16.0f;                     // grenade: launch speed

    // ---- state that other components read
    float shootStartTime = -10.0f;  // when the player last began firing
    float releaseTime = -10.0f;     // when fire was last released (the "release timer")
    float lastFireTime = -10.0f;
    float meleeSwingDelay = 0.0f;   // time left of a melee swing, 0 when none
    bool reloading = false;
    float reloadEndTime = 0.0f;
    int shotsFired = 0;             // shots this run (tests, the autopilot)
    int hitsLanded = 0;

    void Awake() override;
    void Update() override;
    void OnDisable() override;

    // The fire operation: one shot (or one throw) when the weapon is ready; true if it fired.
    // Auto fire and scripted input call it as "Fire".
    bool fire();
    void Fire() { fire(); }
    // Starts a reload when the clip is not full and there is reserve.
    void Reload();
    // A melee swing; damage lands halfway through.
    void Melee();

    bool isGrenade() const;
    // Ready: not reloading or swinging, and the switch-in time has passed.
    bool isReady() const;
    // The controller that holds this weapon (in the parents).
    PlayerWeapons* controller() const;

    // The default mask of shots: world, hit boxes, obstacles, terrain.
    std::uint32_t shotMask() const;

private:
    void shoot();
    void playSound(const std::string& clip, float volume);
    void throwGrenade();
    void finishReload();
    void meleeHit();
    // Applies one pellet along `dir` from `origin`; true on a hit.
    bool pellet(const engine::Vec3& origin, const engine::Vec3& dir);
    // The shot's origin and direction: the crosshair of the main camera, or the weapon itself.
    void aim(engine::Vec3& origin, engine::Quat& rotation);
    bool meleePending_ = false;
    CameraLinkHandle camera_;
};

// Applies a player's weapon hit to what the ray hit: a hit box of an enemy (with the headshot
// rule), an enemy's health, or else the first enabled behaviour with a float "ApplyDamage"
// operation in the hit object's parents (other characters' damage components; an ownerless hit
// box scales the damage by its multiplier first).
// Returns true when something took damage.
bool applyPlayerHit(const engine::RayHit& hit, float damage, const engine::Vec3& from);

}  // namespace kit
