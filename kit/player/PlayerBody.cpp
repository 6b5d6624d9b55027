/*
 * Runs the player's health, aiming flag, automatic fire and use action. Damage only lowers the hit
 * points; the next Update notices the low value, reports the failure and puts the player down.
 * While the player lives, Update then samples input, works out whether the sights are up and casts
 * rays from the main camera to fire or to give orders to NPCs.
 */
#include "kit/player/PlayerBody.h"
#include "kit/KitLayers.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "kit/GameLinks.h"
#include "kit/npc/NPCRegistry.h"
#include "kit/npc/NpcAgent.h"
#include "kit/player/InputControl.h"
#include "kit/player/KitLinks.h"
#include "kit/player/PlayerWalker.h"
#include "kit/player/PlayerWeapons.h"
#include "kit/player/WeaponBehavior.h"

namespace kit {

using namespace engine;

PlayerWalker* PlayerBody::walker() const { return getComponent<PlayerWalker>(); }
InputControl* PlayerBody::input() const { return getComponent<InputControl>(); }

PlayerWeapons* PlayerBody::weapons() const {
    return weaponObj ? weaponObj->getComponentInChildren<PlayerWeapons>(true) : nullptr;
}

void PlayerBody::Awake() {
    ActorRegistry::of(world()).enroll(gameObject());
}

void PlayerBody::Start() {
    failArmed_ = true;
    gameType = Prefs::GetInt("Game Type");
    if (!weaponObj) weaponObj = ActorRegistry::of(world()).find(kWeaponsObject);
    if (detachFromRoot && transform().parent()) transform().setParent(nullptr, true);
    // The capsule must not collide with the player's own hit colliders.
    if (auto* capsule = getComponent<CharacterController>())
        for (Collider* c : gameObject().getComponentsInChildren<Collider>(true))
            if (c != capsule) Physics::ignoreCollision(*capsule, *c);
}

// The failure check comes before the early return for a dead player, so the report does not depend
// on how the player went down.
void PlayerBody::Update() {
    checkFailure();
    if (!dead && hitPoints < kFailBelow) goDown();
    if (dead) {
        zoomed = false;
        return;
    }
    InputControl* in = input();
    // Polling here makes zoomHold and usePress current even if this Update runs before the input
    // controller's own.
    if (in) in->poll();
    PlayerWeapons* pw = weapons();
    WeaponBehavior* w = pw ? pw->current() : nullptr;
    PlayerWalker* wk = walker();
    // Sprinting, reloading and an off-hand throw each lower the sights even while the aim control
    // is held.
    zoomed = in && in->zoomHold && !(wk && wk->sprintActive) && !(w && w->reloading) &&
             !(pw && pw->offhandThrowActive);
    autoFire();
    if (in && in->usePress) use();
}

// Disarming comes before the lookup, so the report is spent even when no mission controller is
// found.
void PlayerBody::checkFailure() {
    if (!failArmed_ || !(hitPoints < kFailBelow)) return;
    failArmed_ = false;
    if (auto* mission = scripts_.component<MissionController>(*this, "a mission controller"))
        mission->FailFunction();
}

// The two distances are summed and held at zero or more: 3 and -1 give 2, while 1 and -2 give 0.
float PlayerBody::cameraBehind() {
    const CameraLink::Fields* cam = camera_.get();
    if (!cam || !cam->thirdPersonActive) return 0.0f;
    return std::max(0.0f, cam->zoomDistance + cam->currentDistance);
}

void PlayerBody::autoFire() {
    if (Prefs::GetInt("AutoFire") != 1) return;
    GameObject* cam = mainCamera();
    if (!cam) return;
    const Transform& t = cam->transform();
    const float behind = cameraBehind();
    GameObject* go = nullptr;
    if (behind > 0.0f) {
        // From behind the player the ray meets the player's own colliders first: look past them.
        for (const RayHit& h : Physics::raycastAll(t.position(), t.forward(), kAutoFireRange + behind)) {
            const Transform* ht = h.transform();
            if (ht && belongsTo(*ht, transform())) continue;
            // Taking the first foreign hit relies on raycastAll listing the nearest hits first.
            go = h.gameObject();
            break;
        }
    } else {
        RayHit hit;
        if (Physics::raycast(t.position(), t.forward(), hit, kAutoFireRange)) go = hit.gameObject();
    }
    if (!go || !go->compareTag(kHitBoxTag)) return;
    PlayerWeapons* pw = weapons();
    if (WeaponBehavior* w = pw ? pw->current() : nullptr) {
        // Counts calls to fire(), whether or not the weapon lets off a shot.
        ++autoFireShots;
        w->fire();
    }
}

bool PlayerBody::use() {
    GameObject* cam = mainCamera();
    if (!cam) return false;
    const std::uint32_t mask =
        useMask != 0 ? static_cast<std::uint32_t>(useMask)
                     : layers::mask({layers::kDefault, layers::kNpcBody, layers::kHitBox,
                                     layers::kObstacle, layers::kTerrain});
    const Transform& t = cam->transform();
    for (const RayHit& h :
         Physics::raycastAll(t.position(), t.forward(), useRange + cameraBehind(), mask)) {
        const Transform* ht = h.transform();
        if (!ht || belongsTo(*ht, transform())) continue;
        useHitObject = h.gameObject();
        useHitPoint = h.point;
        useNpcOrGround(h);
        return true;
    }
    // A miss clears the object but leaves useHitPoint at its last value, so readers must check
    // useHitObject first.
    useHitObject = nullptr;
    return false;
}

void PlayerBody::useNpcOrGround(const RayHit& hit) {
    GameObject* go = hit.gameObject();
    if (!go) return;
    if (NpcAgent* npc = npcAgentOf(*go)) {
        // A disabled agent still ends the use here, so aiming at its body is not taken as a ground
        // order.
        if (npc->isActiveAndEnabled()) npc->CommandNPC();
        return;
    }
    // Aimed at the ground: the NPCs that follow or hold a position go there.
    if (go->layer() == layers::kDefault)
        if (NPCRegistry* registry = npcRegistry()) registry->moveOrder(hit.point);
}

// Leaves `dead` alone: a hit of 80 on 50 points stores 0, and Update calls goDown. Zero and
// negative amounts are refused, so damage cannot heal.
void PlayerBody::applyDamage(float amount, const Vec3& from) {
    if (dead || invulnerable || amount <= 0.0f) return;
    hitPoints = std::max(0.0f, hitPoints - amount);
    lastDamageTime = Time::time();
    lastDamageFrom = from;
}

void PlayerBody::HealPlayer(float amount) {
    if (dead) return;
    hitPoints += amount;
}

// Disabling the input controller also clears its fields through OnDisable, so no held button
// outlives the player.
void PlayerBody::goDown() {
    dead = true;
    zoomed = false;
    // Input off; the walker lowers the view to the ground.
    if (InputControl* in = input()) in->setEnabled(false);
    if (PlayerWalker* wk = walker()) wk->inputLocked = true;
}

}  // namespace kit
