#pragma once
// Releases NPCs from a template: `count` copies, one every `interval` seconds from when the
// spawner is enabled (the first at once), at the spawner's position, beside the spawner under
// its parent. Each copy is marked spawned, takes the spawner's waypoint group, first waypoint and
// hunting, runs its SpawnNPC routine alone and is sent running to its first waypoint (or, when
// hunting, to the player). A first waypoint outside 1..(number of waypoints) is no usable one:
// the copy stands watch where it was released.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"

namespace kit {

class NpcAgent;
class WaypointGroup;

class NPCSpawner : public engine::Behaviour {
public:
    // ---- settings
    engine::Ref<engine::GameObject> npcTemplate;  // an inactive NPC to copy
    int count = 1;
    float interval = 3.0f;
    bool huntPlayer = false;
    engine::Ref<WaypointGroup> waypointGroup;
    int firstWaypoint = 1;  // counted from 1
    float spread = 1.5f;    // copies land up to this far from the spawner, so they do not stack

    // ---- state
    int spawnedCount = 0;  // copies released so far
    int aliveCount = 0;    // of those, not dead yet

    void OnEnable() override;

    // The copies still alive, in release order.
    const std::vector<engine::Ref<NpcAgent>>& spawnedNpcs() const { return spawned_; }
    void removeNpc(const NpcAgent& npc);
    // Releases one copy now; null without a template or agent on it.
    NpcAgent* spawnOne();

private:
    std::vector<engine::Ref<NpcAgent>> spawned_;
};

}  // namespace kit
