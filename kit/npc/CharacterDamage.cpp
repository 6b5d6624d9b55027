/*
 * Carries an NPC from its first hit to its death. applyDamage scales the amount, subtracts it,
 * lets provoke turn the agent on the attacker, and calls die once the hit points reach zero. The
 * `dead` flag turns later hits away, so die runs once. An object without an NpcAgent still loses
 * hit points and dies, but skips the provoking and the agent's shutdown.
 */
#include "kit/npc/CharacterDamage.h"

#include "engine/anim/AnimatorComponent.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ActorRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "kit/GameLinks.h"
#include "kit/npc/NPCRegistry.h"
#include "kit/npc/NPCSpawner.h"
#include "kit/npc/NpcAgent.h"
#include "kit/player/KitLinks.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/PlayerWalker.h"

namespace kit {

using namespace engine;

namespace {

// Squaring the elapsed fraction makes the fall start slowly: halfway through the time the body has
// turned a quarter of the way, about 21 of 85 degrees. The body is tested again after the wait
// because it may be gone by the next frame.
Routine fallOver(Ref<Transform> body, Quat from, Quat to, float seconds) {
    float t = 0.0f;
    while (t < seconds && body) {
        co_await NextFrame{};
        if (!body) co_return;
        t += Time::deltaTime();
        const float k = math::clamp01(t / seconds);
        body->setLocalRotation(math::slerp(from, to, k * k));
    }
}

}  // namespace

void CharacterDamage::Awake() {
    // A positive value set beforehand is kept; applyDamage measures its provoke threshold against
    // it.
    if (initialHitPoints <= 0.0f) initialHitPoints = hitPoints;
}

void CharacterDamage::applyDamage(float amount, GameObject* attacker, bool explosion) {
    if (dead || amount <= 0.0f) return;
    NpcAgent* ai = getComponent<NpcAgent>();
    const bool byPlayer = attacker && attacker->getComponentInParent<PlayerBody>() != nullptr;
    if (byPlayer) ++playerHits;
    if (byPlayer && ai && ai->npcFields().playerIsBehind) amount *= behindMultiplier;

    const float before = hitPoints;
    hitPoints -= amount;
    lastHitTime = Time::time();
    if (ai) {
        NpcAgentFields f = ai->npcFields();
        // Uses the hit points from before this hit: starting at 100, a hit of 40 does not provoke,
        // but the next one does, since 60 is below 65.
        if (!f.damaged && !f.huntPlayer && before < kProvokeBelow * initialHitPoints && attacker &&
            !explosion)
            provoke(*attacker);
        f.attackedTime = Time::time();
    }
    if (hitPoints <= 0.0f) die(attacker);
}

// Needs an NpcAgent on this object, which applyDamage has checked. The early returns leave
// `damaged` clear, so a later hit is judged afresh.
void CharacterDamage::provoke(GameObject& attacker) {
    NpcAgent* ai = getComponent<NpcAgent>();
    NpcAgentFields f = ai->npcFields();
    if (PlayerBody* body = attacker.getComponentInParent<PlayerBody>()) {
        if (f.ignoreFriendlyFire) return;
        const PlayerWalker* walker = body->walker();
        f.target = &body->transform();
        f.targetEyeHeight = 0.25f * (walker ? walker->capsuleHeight() : 1.8f);
        f.playerAttacked = true;
        // NPCAttack checks the target agent before the player, so an old one must not stay set.
        ai->setTargetAgent(nullptr);
        f.damaged = true;
    } else if (NpcAgent* other = npcAgentOf(attacker); other && other != ai) {
        if (other->npcFields().factionNum == f.factionNum) return;
        f.target = &other->transform();
        ai->setTargetAgent(other);
        f.targetEyeHeight = other->npcFields().eyeHeight;
        f.damaged = true;
    }
}

void CharacterDamage::die(GameObject* attacker) {
    // Set first, so that damage arriving while the calls below run is ignored.
    dead = true;
    ++deathCalls;
    if (NpcAgent* ai = getComponent<NpcAgent>()) {
        NpcAgentFields f = ai->npcFields();
        if (f.vocalFx) f.vocalFx->stop();
        if (NPCRegistry* registry = npcRegistry()) registry->removeNpc(*ai);
        if (f.NPCSpawnerComponent) f.NPCSpawnerComponent->removeNpc(*ai);
        if (f.agent) f.agent->setEnabled(false);
        ai->onKilled(attacker ? "killed by " + attacker->name() : "killed");
        ai->stopAllCoroutines();
        ai->setEnabled(false);
    }
    if (AnimatorComponent* anim = gameObject().getComponentInChildren<AnimatorComponent>())
        anim->setInteger("AnimState", 0);
    for (Collider* c : gameObject().getComponentsInChildren<Collider>(true)) c->setEnabled(false);
    if (!dieSound.empty())
        if (AudioSource* source = getComponent<AudioSource>()) source->playOneShot(dieSound);
    if (auto* handler = getComponent<DeathHandler>())
        handler->DieFunction();
    else
        Log::warning(describeComponent(*this) + " died without a death handler (DieFunction)");

    Transform& t = body ? *body : transform();
    const Quat from = t.localRotation();
    const Vec3 away =
        attacker ? t.position() - attacker->transform().position() : transform().forward();
    // Tips the body sideways away from the attacker: an attacker on the left gives side -1 and a
    // roll of -85 degrees, to the right.
    const float side = math::dot(away, transform().right()) >= 0.0f ? -1.0f : 1.0f;
    if (isActiveAndEnabled())
        startCoroutine(
            fallOver(&t, from, from * math::fromEuler(0.0f, 0.0f, 85.0f * side), dropTime));
}

}  // namespace kit
