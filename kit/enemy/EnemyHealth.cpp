/*
 * Turns hits and blasts into lost health, and the hit that uses it up into a single death.
 * HitBox::takeDamage scales a shot and passes it to EnemyHealth::applyDamage, while applyExplosion
 * collects targets around a point and damages them by distance. A surviving enemy's soldier is
 * provoked; otherwise die() stops the enemy, calls its death handler and starts the dropBody
 * coroutine.
 */
#include "kit/enemy/EnemyHealth.h"
#include "kit/KitLayers.h"

#include <algorithm>
#include <vector>

#include "engine/core/ActorRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "kit/GameLinks.h"
#include "kit/enemy/Soldier.h"
#include "kit/npc/CharacterDamage.h"
#include "kit/player/KitLinks.h"
#include "kit/player/PlayerBody.h"

namespace kit {

using namespace engine;

namespace {

// The body falls over sideways, away from the shot, over `seconds`.
Routine dropBody(Ref<Transform> body, Quat from, Quat to, float seconds) {
    float t = 0.0f;
    while (t < seconds && body) {
        co_await NextFrame{};
        if (!body) co_return;
        t += Time::deltaTime();
        // Halfway through, k is 0.5 and the body has turned a quarter of the way; the clamp makes
        // the last pass end exactly on `to`.
        const float k = math::clamp01(t / seconds);
        body->setLocalRotation(math::slerp(from, to, k * k));  // accelerates like a fall
    }
}

}  // namespace

void EnemyHealth::applyDamage(float amount, const Vec3& from, bool explosion) {
    if (dead || amount <= 0.0f) return;
    hitPoints -= amount;
    lastHitTime = Time::time();
    lastAttackerPos = from;
    if (hitPoints <= 0.0f) {
        die();
        return;
    }
    // provoke() uses this point only while the soldier knows no player; for a blast it is the
    // soldier's own position, not the blast's centre.
    if (auto* soldier = getComponent<Soldier>()) soldier->provoke(explosion ? transform().position() : from);
}

void EnemyHealth::die() {
    // Set before the handler runs, so damage dealt from inside it returns early in applyDamage and
    // cannot cause a second death.
    dead = true;
    ++deathCalls;
    // Stop acting before the death handler runs, so it sees a still enemy.
    if (auto* soldier = getComponent<Soldier>()) soldier->setEnabled(false);
    if (auto* agent = getComponent<NavMeshAgent>()) agent->setEnabled(false);
    for (Collider* c : gameObject().getComponentsInChildren<Collider>(true)) c->setEnabled(false);
    if (auto* handler = getComponent<DeathHandler>())
        handler->DieFunction();
    else
        Log::warning(describeComponent(*this) + " died without a death handler (DieFunction)");

    Transform& t = body ? *body : transform();
    dropFrom_ = t.localRotation();
    // Fall away from the attacker: roll about the enemy's forward, on the side facing away.
    const Vec3 away = t.position() - lastAttackerPos;
    // An attacker on the left makes the dot product positive and the roll -85 degrees; one on the
    // right gives +85.
    const float side = math::dot(away, transform().right()) >= 0.0f ? -1.0f : 1.0f;
    const Quat to = dropFrom_ * math::fromEuler(0.0f, 0.0f, 85.0f * side);
    // The handler has already run and may have disabled this object, in which case no fall starts.
    if (isActiveAndEnabled()) startCoroutine(dropBody(&t, dropFrom_, to, dropTime));
}

void HitBox::Awake() { resolveOwner(); }

EnemyHealth* HitBox::resolveOwner() {
    if (!owner) owner = gameObject().getComponentInParent<EnemyHealth>();
    return owner.get();
}

// True means only that an owner was found: a dead owner ignores the damage. With a multiplier of
// 10, a shot of 12 costs 120 hit points.
bool HitBox::takeDamage(float amount, const Vec3& from) {
    EnemyHealth* h = resolveOwner();
    if (!h) return false;
    h->applyDamage(amount * damageMultiplier, from);
    return true;
}

int applyExplosion(const Vec3& center, float radius, float damage) {
    if (radius <= 0.0f) return 0;
    const std::uint32_t targets =
        layers::mask({layers::kHitBox, layers::kNpcBody, layers::kPlayer});
    const std::uint32_t walls = layers::mask({layers::kDefault, layers::kObstacle, layers::kTerrain});
    std::vector<EnemyHealth*> enemies;
    std::vector<CharacterDamage*> npcs;
    PlayerBody* player = nullptr;
    // Targets are collected before any is hurt, as a death disables colliders. An enemy with
    // several hit boxes in range is entered once.
    for (Collider* c : Physics::overlapSphere(center, radius, targets)) {
        if (auto* h = c->gameObject().getComponentInParent<EnemyHealth>()) {
            if (std::find(enemies.begin(), enemies.end(), h) == enemies.end()) enemies.push_back(h);
        } else if (auto* n = c->gameObject().getComponentInParent<CharacterDamage>()) {
            if (std::find(npcs.begin(), npcs.end(), n) == npcs.end()) npcs.push_back(n);
        } else if (auto* p = c->gameObject().getComponentInParent<PlayerBody>()) {
            player = p;
        }
    }
    // With damage 100 and radius 5, a target 2 away takes 60. Distance is measured to the point
    // given, so a target whose collider only touches the sphere can still get 0 and go uncounted.
    auto falloff = [&](const Vec3& at) {
        const float d = math::distance(center, at);
        if (d >= radius) return 0.0f;
        if (Physics::linecast(center, at, walls)) return 0.0f;  // behind cover
        return damage * (1.0f - d / radius);
    };
    int count = 0;
    for (EnemyHealth* h : enemies) {
        const float amount = falloff(h->transform().position() + Vec3{0.0f, 1.0f, 0.0f});
        if (amount > 0.0f && !h->dead) {
            h->applyDamage(amount, center, true);
            ++count;
        }
    }
    for (CharacterDamage* n : npcs) {
        const float amount = falloff(n->transform().position() + Vec3{0.0f, 1.0f, 0.0f});
        if (amount > 0.0f && !n->dead) {
            n->applyDamage(amount, nullptr, true);
            ++count;
        }
    }
    if (player) {
        const float amount = falloff(player->transform().position());
        if (amount > 0.0f) {
            player->applyDamage(amount, center);
            ++count;
        }
    }
    return count;
}

}  // namespace kit
