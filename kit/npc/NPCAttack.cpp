/*
 * Fires an NPC's gun in bursts. fire() takes the first shot at once and schedules the rest, which
 * Update releases as they fall due while the target stays valid. Both go through shoot, which
 * spends the round, starts the reload, casts the bullet and hands the damage to whatever it meets
 * first. Update also ends the reload, and a burst cut short by an empty clip is not resumed.
 */
#include "kit/npc/NPCAttack.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/physics/Physics.h"
#include "kit/enemy/EnemyHealth.h"
#include "kit/npc/CharacterDamage.h"
#include "kit/npc/NPCRegistry.h"
#include "kit/npc/NpcAgent.h"
#include "kit/player/KitLinks.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/PlayerWalker.h"

namespace kit {

using namespace engine;

void NPCAttack::Awake() {
    bulletsLeft = bulletsPerClip;
}

bool NPCAttack::fire() {
    const float now = Time::time();
    NpcAgent* ai = getComponent<NpcAgent>();
    if (!ai || reloading || now < lastShotTime + fireRate) return false;
    // A burst of 3 leaves 2 for Update; a size of 1 or less leaves none. This must come before
    // shoot, which clears burstLeft when the clip runs out.
    burstLeft = std::max(0, burstSize - 1);
    nextBurstShot_ = Time::timeAsDouble() + fireRate;
    shoot(*ai);
    return true;
}

bool NPCAttack::targetStillValid(NpcAgent& ai) {
    NpcAgentFields f = ai.npcFields();
    if (!f.target) return false;
    // A target agent, when set, decides alone; the player checks below apply only without one.
    if (NpcAgent* other = ai.targetAgent()) return other->isActiveAndEnabled();
    NPCRegistry* registry = npcRegistry();
    GameObject* player = registry ? registry->player() : nullptr;
    if (player && f.target.get() == &player->transform()) return true;
    PlayerWalker* walker = registry ? registry->playerWalker() : nullptr;
    return walker && walker->leanObj && f.target.get() == &walker->leanObj->transform();
}

void NPCAttack::Update() {
    const double now = Time::timeAsDouble();
    if (reloading && now >= reloadEndTime) {
        reloading = false;
        bulletsLeft = bulletsPerClip;
    }
    if (burstLeft <= 0) return;
    NpcAgent* ai = getComponent<NpcAgent>();
    if (!ai || !ai->isActiveAndEnabled() || !targetStillValid(*ai)) {
        burstLeft = 0;
        return;
    }
    // Every shot that fell due since the last frame, so the rate does not round to frames.
    while (burstLeft > 0 && !reloading && now >= nextBurstShot_) {
        --burstLeft;
        // Steps from the due time, not from now: with shots due at 0.12 and 0.24, a frame at 0.30
        // fires both. burstLeft bounds the loop even when fireRate is zero.
        nextBurstShot_ += fireRate;
        shoot(*ai);
    }
}

void NPCAttack::shoot(NpcAgent& ai) {
    NpcAgentFields f = ai.npcFields();
    const Vec3 origin = ai.eyePoint();
    const Vec3 to = f.lastVisibleTargetPosition - origin;
    const float d = math::magnitude(to);
    lastShotTime = Time::time();
    // No direction can be taken from so short a vector. The shot time is already stamped, but no
    // round is spent.
    if (d < 1e-3f) return;
    // The square root spreads shots evenly over the cone's disc instead of crowding the centre: a
    // random 0.25 gives half the full angle.
    const float r = inaccuracy * std::sqrt(Random::value());
    const float a = Random::range(0.0f, 2.0f * math::kPi);
    const Quat aim =
        math::lookRotation(to / d) * math::fromEuler(r * std::sin(a), r * std::cos(a), 0.0f);
    const Vec3 dir = math::forward(aim);
    ++shotsFired;
    if (--bulletsLeft <= 0) {
        reloading = true;
        reloadEndTime = Time::time() + reloadTime;
        burstLeft = 0;
    }
    if (muzzleFlash) instantiate(*muzzleFlash, origin + dir * 0.5f, aim);
    if (!fireSound.empty())
        if (AudioSource* source = getComponent<AudioSource>())
            source->playOneShot(fireSound, fireVolume);

    float length = range;
    Physics::raycastAll(origin, dir, range, static_cast<std::uint32_t>(f.searchMask), hits_);
    // The loop relies on the hits being ordered nearest first, as it stops at the first one not
    // belonging to this NPC.
    for (const RayHit& h : hits_) {
        Transform* t = h.transform();
        if (!t || belongsTo(*t, transform())) continue;
        length = h.distance;
        GameObject* go = h.gameObject();
        bool hit = false;
        if (PlayerBody* body = go->getComponentInParent<PlayerBody>()) {
            body->applyDamage(damage, origin);
            hit = true;
        } else if (CharacterDamage* other = go->getComponentInParent<CharacterDamage>()) {
            NpcAgent* otherAi = other->getComponent<NpcAgent>();
            // An NPC whose agent is disabled still stops the bullet, but takes no damage and adds
            // no hit.
            if (!otherAi || otherAi->isActiveAndEnabled()) {
                other->applyDamage(damage, &gameObject());
                hit = true;
            }
        } else if (HitBox* box = go->getComponent<HitBox>()) {
            hit = box->takeDamage(damage, origin);
        } else if (EnemyHealth* health = go->getComponentInParent<EnemyHealth>()) {
            health->applyDamage(damage, origin);
            hit = true;
        }
        if (hit) ++shotsHit;
        break;  // the first thing hit stops the bullet
    }
    if (tracer) {
        // The tracer is centred halfway along the shot, so that stretching it by the length
        // reaches both ends.
        GameObject& line = instantiate(*tracer, origin + dir * (length * 0.5f), aim);
        line.transform().setLocalScale(Vec3{1.0f, 1.0f, length});
    }
}

}  // namespace kit
