#pragma once
// What the kit's NPC components (registry, damage, attack, spawner, move triggers, the player's
// use control) need of an NPC agent. The agent itself is game code above the kit; it implements
// this interface, so the kit links to it by type instead of by field names.
//
// npcFields() hands out references to the agent's own fields (its declared names), valid while
// the agent lives; the operations are the agent's public ones.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"

namespace engine {
class AudioSource;
class NavMeshAgent;
}  // namespace engine

namespace kit {

class NPCSpawner;
class WaypointGroup;

struct NpcAgentFields {
    // ---- settings the kit reads
    int& factionNum;
    float& eyeHeight;
    float& sneakRangeMod;
    bool& huntPlayer;
    bool& leadPlayer;
    bool& ignoreFriendlyFire;
    int& searchMask;
    float& pickNextDestDist;
    std::string& moveToFx1;
    std::string& moveToFx2;
    // ---- state the kit reads or writes
    bool& heardPlayer;
    bool& followPlayer;
    bool& orderedMove;
    bool& playerIsBehind;
    bool& playerAttacked;
    bool& damaged;
    float& attackedTime;
    float& targetEyeHeight;
    engine::Ref<engine::Transform>& target;
    engine::Vec3& lastVisibleTargetPosition;
    bool& followed;
    bool& spawned;
    bool& standWatch;
    bool& walkOnPatrol;
    int& firstWaypoint;
    engine::Ref<WaypointGroup>& waypointGroup;
    engine::Ref<NPCSpawner>& NPCSpawnerComponent;
    engine::Ref<engine::AudioSource>& vocalFx;
    engine::Ref<engine::NavMeshAgent>& agent;
};

class NpcAgent : public engine::Behaviour {
public:
    virtual NpcAgentFields npcFields() = 0;

    // The target's own agent when the target is another NPC (TargetAIComponent).
    virtual NpcAgent* targetAgent() const = 0;
    virtual void setTargetAgent(NpcAgent* other) = 0;

    // The agent's public operations.
    virtual void CommandNPC() = 0;
    virtual void GoToPosition(const engine::Vec3& position, bool runToPos) = 0;
    virtual void ChangeFaction(int factionChange) = 0;
    // Starts SpawnNPC as the only routine of the agent (a spawner's copy already started one
    // when it was enabled).
    virtual void startSpawnNPC() = 0;
    virtual void startRotateTowards(const engine::Vec3& position, float rotationSpeed,
                                    float turnTimer, bool attacking) = 0;
    // The damage component reports the death (for the agent's mode trace), before it stops
    // the agent's routines.
    virtual void onKilled(const std::string& reason) = 0;

    // The eye point: position + world up × eyeHeight.
    engine::Vec3 eyePoint();
};

// The agent on `object` or its parents (an NPC or one of its body parts), or null.
NpcAgent* npcAgentOf(const engine::GameObject& object);

}  // namespace kit
