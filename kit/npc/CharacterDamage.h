#pragma once
// The damage component of every NPC: its hit points, how a hit provokes the agent, and its death.
//
// A hit while alive: a player's hit on an unaware NPC from behind does `behindMultiplier` times
// the damage. Then, when the agent is neither provoked already (damaged) nor hunting, its hit
// points before the hit are below 0.65 of the initial ones, and the hit has an attacker and is
// not an explosion, the agent turns on the attacker: on the player (unless it ignores friendly
// fire; it then perceives the player for good) or on an NPC of another faction. Every hit stamps
// attackedTime.
//
// Death, once: the voice stops, the NPC leaves the registry's list and its spawner's, its
// navigation agent and every routine stop, the agent is disabled (shots pass through, searches
// skip it), the body falls over `dropTime`, and the death handler on this object (the kit's
// DeathHandler link, the mission's Die) is told once, as for a soldier.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"

namespace kit {

class CharacterDamage : public engine::Behaviour {
public:
    static constexpr float kProvokeBelow = 0.65f;  // of the initial hit points

    // ---- settings
    float hitPoints = 100.0f;
    float behindMultiplier = 2.0f;        // a player's hit from behind an unaware NPC
    float dropTime = 0.6f;                // seconds the body takes to fall over
    engine::Ref<engine::Transform> body;  // the part that falls; this object when empty
    std::string dieSound;                 // clip played from the NPC at death

    // ---- state
    float initialHitPoints = 0.0f;  // hitPoints when the NPC awoke
    bool dead = false;
    int deathCalls = 0;
    float lastHitTime = -10.0f;
    int playerHits = 0;  // hits by the player (friendly fire, when the NPC is a friend)

    void Awake() override;

    // A hit by `attacker` (the player's object, an NPC's, or null for none).
    void applyDamage(float amount, engine::GameObject* attacker, bool explosion = false);
    // Damage with no attacker (scenes and scenarios).
    void ApplyDamage(float amount) { applyDamage(amount, nullptr); }

private:
    void provoke(engine::GameObject& attacker);
    void die(engine::GameObject* attacker);
};

}  // namespace kit
