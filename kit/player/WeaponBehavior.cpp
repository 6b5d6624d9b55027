#include "kit/player/WeaponBehavior.h"
#include "kit/KitLayers.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/ActorRegistry.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Prefs.h"
#include "kit/enemy/EnemyHealth.h"
#include "kit/npc/CharacterDamage.h"
#include "kit/npc/NPCRegistry.h"
#include "kit/npc/NpcAgent.h"
#include "kit/player/Effects.h"
#include "kit/player/KitLinks.h"
#include "kit/player/MouseLook.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/PlayerWalker.h"
#include "kit/player/PlayerWeapons.h"

namespace kit {

using namespace engine;

namespace {

// The player's own rig, whose colliders shots and use rays pass through.
Transform* playerRoot(const WeaponBehavior& w) {
    if (PlayerWeapons* c = w.controller())
        if (PlayerBody* b = c->body()) return &b->transform();
    GameObject* p = ActorRegistry::of(w.world()).find(kPlayerObject);
    return p ? &p->transform() : nullptr;
}

// The nearest hit that is not part of the player's rig.
bool firstHit(const Vec3& origin, const Vec3& dir, float range, std::uint32_t mask,
              const Transform* skip, RayHit& out) {
    for (const RayHit& h : Physics::raycastAll(origin, dir, range, mask)) {
        const Transform* t = h.transform();
        if (!t) continue;
        if (skip && belongsTo(*t, *skip)) continue;
        out = h;
        return true;
    }
    return false;
}

// A direction inside a cone of `halfAngle` degrees around the rotation's forward.
Vec3 coneDirection(const Quat& rotation, float halfAngle) {
    if (halfAngle <= 0.0f) return math::forward(rotation);
    // Uniform over the disc of the cone's base (sqrt of the radius).
    const float r = halfAngle * std::sqrt(Random::value());
    const float a = Random::range(0.0f, 2.0f * math::kPi);
    const Quat offset = math::fromEuler(r * std::sin(a), r * std::cos(a), 0.0f);
    return math::forward(rotation * offset);
}

}  // namespace

void WeaponBehavior::aim(Vec3& origin, Quat& rotation) {
    GameObject* cam = mainCamera();
    if (!cam) {
        origin = transform().position();
        rotation = transform().rotation();
        return;
    }
    origin = cam->transform().position();
    rotation = cam->transform().rotation();
    const CameraLink::Fields* link = camera_.get();
    if (!link || !link->thirdPersonActive) return;
    if (const Transform* player = playerRoot(*this)) {
        const Vec3 fwd = math::forward(rotation);
        origin += fwd * std::max(0.0f, math::dot(player->position() - origin, fwd));
    }
}

bool applyPlayerHit(const RayHit& hit, float damage, const Vec3& from) {
    GameObject* go = hit.gameObject();
    if (!go) return false;
    float amount = damage;
    if (auto* box = go->getComponent<HitBox>(); box && box->resolveOwner()) {
        box->takeDamage(damage, from);
        // A head: the collider goes off so the head is hit once, and its template makes the
        // headshot (the mission counts it).
        if (box->damageMultiplier == WeaponBehavior::kHeadMultiplier) {
            if (Collider* c = hit.collider()) c->setEnabled(false);
            if (box->headshotTemplate) instantiate(*box->headshotTemplate, hit.point, kQuatIdentity);
        }
        return true;
    } else if (box) {
        amount *= box->damageMultiplier;  // a hit box of some other owner: pass it on scaled
    }
    if (auto* health = go->getComponentInParent<EnemyHealth>()) {
        health->applyDamage(amount, from);
        return true;
    }
    // An NPC takes the player's hits only while its agent is enabled (alive and acting).
    if (auto* npcDamage = go->getComponentInParent<CharacterDamage>()) {
        NpcAgent* npc = npcDamage->getComponent<NpcAgent>();
        if (npc && !npc->isActiveAndEnabled()) return false;
        NPCRegistry* registry = npcRegistry();
        npcDamage->applyDamage(amount, registry
                                           ? registry->player()
                                           : ActorRegistry::of(World::get()).find(kPlayerObject));
        return true;
    }
    // Anything else that takes damage by name (the NPC agents' damage component).
    for (Transform* t = &go->transform(); t; t = t->parent()) {
        for (const auto& c : t->gameObject().components()) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            const TypeInfo* info = b ? b->typeInfo() : nullptr;
            const OperationInfo* op = info ? info->operation("ApplyDamage") : nullptr;
            if (op && op->arg == ArgKind::Float && b->isActiveAndEnabled()) {
                b->callOperation("ApplyDamage", Value{amount});
                return true;
            }
        }
    }
    return false;
}

bool WeaponBehavior::isGrenade() const { return gameObject().name() == kGrenadeName; }

void WeaponBehavior::Awake() {
    // The grenade count is the stored one at every mission start; throws never write it back.
    if (isGrenade()) ammo = Prefs::GetInt("Grenades");
}

PlayerWeapons* WeaponBehavior::controller() const {
    return gameObject().getComponentInParent<PlayerWeapons>();
}

std::uint32_t WeaponBehavior::shotMask() const {
    if (hitMask != 0) return static_cast<std::uint32_t>(hitMask);
    // Characters are shot through their hit boxes, never their movement capsules.
    return layers::mask({layers::kDefault, layers::kHitBox, layers::kObstacle, layers::kTerrain});
}

bool WeaponBehavior::isReady() const {
    if (reloading || meleeSwingDelay > 0.0f) return false;
    if (PlayerWeapons* c = controller())
        if (Time::time() < c->switchTime + readyTime) return false;
    return true;
}

bool WeaponBehavior::fire() {
    const float now = Time::time();
    // A small tolerance keeps a fixed frame step from skipping a frame at the fire rate.
    if (now + 1e-4f < lastFireTime + fireRate) return false;
    if (isGrenade()) {
        if (ammo <= 0) return false;
        --ammo;
        lastFireTime = now;
        shootStartTime = now;
        ++shotsFired;
        throwGrenade();
        return true;
    }
    if (!haveWeapon || !isActiveAndEnabled() || !isReady()) return false;
    if (const CameraLink::Fields* cam = camera_.get();
        cam && cam->thirdPersonActive && cam->rotating)
        return false;
    if (bulletsLeft <= 0) {
        if (ammo <= 0) playSound(emptySound, 1.0f);
        Reload();
        return false;
    }
    const float dt = Time::deltaTime();
    if (now - lastFireTime > fireRate * 1.5f + dt) shootStartTime = now;
    // A held trigger keeps the gun's own rhythm: a shot that fell due during the last frame
    // counts from when it was due, not from this frame, and shots due since then follow at
    // once, so each gun fires at its own rate at any frame rate.
    const float due = lastFireTime + fireRate;
    const bool onRhythm = fireRate > 0.0f && now - due <= dt + 1e-4f;
    float shotTime = onRhythm ? due : now;
    do {
        lastFireTime = shotTime;
        --bulletsLeft;
        ++shotsFired;
        shoot();
        shotTime += fireRate;
    } while (onRhythm && bulletsLeft > 0 && shotTime <= now + 1e-4f);
    if (bulletsLeft == 0) Reload();
    return true;
}

void WeaponBehavior::shoot() {
    Vec3 origin;
    Quat rotation;
    aim(origin, rotation);
    PlayerWeapons* c = controller();
    PlayerBody* body = c ? c->body() : nullptr;
    PlayerWalker* walker = body ? body->walker() : nullptr;

    float cone = body && body->zoomed ? aimSpread : spread;
    if (walker && (walker->moving || !walker->grounded)) cone *= moveSpreadMultiplier;

    bool hitSomething = false;
    for (int i = 0; i < std::max(1, projectileCount); ++i)
        hitSomething = pellet(origin, coneDirection(rotation, cone)) || hitSomething;
    if (hitSomething) ++hitsLanded;

    if (walker && walker->mouseLook) {
        const float aimScale = body && body->zoomed ? 0.6f : 1.0f;
        walker->mouseLook->kick(recoilPitch * aimScale, Random::range(-recoilYaw, recoilYaw) * aimScale);
    }
    if (muzzleFlash)
        instantiate(*muzzleFlash, transform().position() + transform().forward() * 0.6f,
                    transform().rotation());
    // A silenced weapon is quieter to the player too, not only to the enemies' ears.
    playSound(fireSound, silentShots ? 0.35f : 1.0f);
}

void WeaponBehavior::playSound(const std::string& clip, float volume) {
    if (clip.empty()) return;
    if (AudioSource* source = gameObject().getComponentInParent<AudioSource>()) source->playOneShot(clip, volume);
}

bool WeaponBehavior::pellet(const Vec3& origin, const Vec3& dir) {
    RayHit hit;
    if (!firstHit(origin, dir, range, shotMask(), playerRoot(*this), hit)) return false;
    const bool damaged = applyPlayerHit(hit, damage, origin);
    if (!damaged && impactEffect)
        instantiate(*impactEffect, hit.point + hit.normal * 0.02f, math::lookRotation(hit.normal));
    if (damaged && hitEffect)  // a puff of cloth and dust, facing back along the shot
        instantiate(*hitEffect, hit.point, math::lookRotation(-dir));
    return damaged;
}

void WeaponBehavior::throwGrenade() {
    Vec3 origin;
    Quat rotation;
    aim(origin, rotation);
    const Vec3 dir = math::forward(rotation);
    const Vec3 start = origin + dir * 0.6f;
    GameObject& g = projectile ? instantiate(*projectile, start, rotation)
                               : World::get().createObject("Thrown Grenade");
    if (!projectile) {
        g.transform().setPosition(start);
        g.addComponent<ThrownGrenade>();
    }
    if (auto* t = g.getComponent<ThrownGrenade>()) {
        Vec3 carry{0.0f};
        if (PlayerWeapons* c = controller())
            if (PlayerBody* b = c->body())
                if (PlayerWalker* w = b->walker()) carry = w->velocity;
        t->velocity = dir * throwSpeed + Vec3{0.0f, 2.5f, 0.0f} + carry;
    }
}

void WeaponBehavior::Reload() {
    if (isGrenade() || reloading || bulletsLeft >= bulletsPerClip || ammo <= 0) return;
    if (meleeSwingDelay > 0.0f) return;
    reloading = true;
    reloadEndTime = Time::time() + reloadTime;
    playSound(reloadSound, 1.0f);
}

void WeaponBehavior::finishReload() {
    reloading = false;
    const int take = std::min(ammo, bulletsPerClip - bulletsLeft);
    ammo -= take;
    bulletsLeft += take;
}

void WeaponBehavior::Melee() {
    if (isGrenade() || meleeSwingDelay > 0.0f || reloading) return;
    meleeSwingDelay = meleeDuration;
    meleePending_ = true;
}

void WeaponBehavior::meleeHit() {
    meleePending_ = false;
    Vec3 origin;
    Quat rotation;
    aim(origin, rotation);
    RayHit hit;
    if (firstHit(origin, math::forward(rotation), meleeRange, shotMask(), playerRoot(*this), hit))
        applyPlayerHit(hit, meleeDamage, origin);
}

void WeaponBehavior::Update() {
    const float now = Time::time();
    if (reloading && now >= reloadEndTime) finishReload();
    if (meleeSwingDelay > 0.0f) {
        meleeSwingDelay = std::max(0.0f, meleeSwingDelay - Time::deltaTime());
        if (meleePending_ && meleeSwingDelay <= meleeDuration * 0.5f) meleeHit();
    }
}

void WeaponBehavior::OnDisable() {
    // Switching away cancels a reload or a swing.
    reloading = false;
    meleeSwingDelay = 0.0f;
    meleePending_ = false;
}

}  // namespace kit
