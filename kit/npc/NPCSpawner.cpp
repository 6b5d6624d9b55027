/*
 * Releases copies of an NPC template from a coroutine and tracks those not yet removed. Enabling
 * starts the coroutine, which calls spawnOne until spawnedCount reaches count. spawnOne places a
 * copy, switches it on, writes its orders and only then starts its spawn routine and sends it off.
 * aliveCount is set from the list's size after each change.
 */
#include "kit/npc/NPCSpawner.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "kit/npc/NPCRegistry.h"
#include "kit/npc/NpcAgent.h"
#include "kit/npc/WaypointGroup.h"

namespace kit {

using namespace engine;

namespace {

// With count 3 and interval 3 the copies come at 0, 3 and 6 seconds; the inner check ends the
// routine without a last idle wait.
Routine releaseAll(NPCSpawner& spawner) {
    while (spawner.spawnedCount < spawner.count) {
        spawner.spawnOne();
        if (spawner.spawnedCount >= spawner.count) break;
        co_await WaitSeconds{std::max(0.0f, spawner.interval)};
    }
}

}  // namespace

Transform* WaypointGroup::waypointNumber(int number) const {
    if (number < 1 || number > static_cast<int>(waypoints.size())) return nullptr;
    return waypoints[static_cast<std::size_t>(number - 1)].get();
}

void NPCSpawner::OnEnable() {
    if (spawnedCount < count && npcTemplate) startCoroutine(releaseAll(*this));
}

void NPCSpawner::removeNpc(const NpcAgent& npc) {
    std::erase_if(spawned_, [&](const Ref<NpcAgent>& r) { return !r || r.get() == &npc; });
    aliveCount = static_cast<int>(spawned_.size());
}

NpcAgent* NPCSpawner::spawnOne() {
    if (!npcTemplate) return nullptr;
    // Counted before the copy is made, so a template without an agent still uses up its turn and
    // the release loop ends.
    const int index = spawnedCount++;
    // Copies fan out on a small circle round the spawner (golden angle, so any count spreads).
    const float angle = static_cast<float>(index) * 2.39996f;
    const float radius = index == 0 ? 0.0f : spread;
    const Vec3 at =
        transform().position() + Vec3{std::sin(angle) * radius, 0.0f, std::cos(angle) * radius};

    GameObject& copy = world().instantiate(*npcTemplate, transform().parent(), false);
    copy.transform().setPositionAndRotation(at, transform().rotation());
    copy.setActive(true);  // its enable sequence runs now
    NpcAgent* ai = copy.getComponent<NpcAgent>();
    if (!ai) return nullptr;
    spawned_.emplace_back(ai);
    aliveCount = static_cast<int>(spawned_.size());

    // The struct holds references, so these assignments write straight into the agent's own
    // fields, ahead of the routine started below.
    NpcAgentFields f = ai->npcFields();
    f.NPCSpawnerComponent = this;
    if (huntPlayer) f.huntPlayer = true;
    f.spawned = true;
    f.waypointGroup = waypointGroup;
    f.firstWaypoint = firstWaypoint;
    f.standWatch = false;
    f.walkOnPatrol = false;
    ai->startSpawnNPC();

    // Tests the agent's field, so a template that already hunts counts too; a hunter that finds no
    // player is not sent to the waypoint instead.
    if (f.huntPlayer) {
        NPCRegistry* registry = npcRegistry();
        if (GameObject* player = registry ? registry->player() : nullptr)
            ai->GoToPosition(player->transform().position(), true);
    } else if (Transform* first =
                   waypointGroup ? waypointGroup->waypointNumber(firstWaypoint) : nullptr) {
        ai->GoToPosition(first->position(), true);
    }
    return ai;
}

}  // namespace kit
