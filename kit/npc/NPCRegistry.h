#pragma once
// The NPC registry on "NPC Manager": the list of living NPC agents, which factions are hostile
// to which, the closest-target search of the agents' perception and the player's move order.
//
// Factions: 1 (the player's friends) is hostile to 2 and 3, 2 to 1 and 3, 3 to every faction
// but 3; factions 2 and 3 are also hostile to the player.
//
// An agent is listed from its start until its death or destruction; destroyed agents are
// dropped from the list before any search reads it.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"

namespace kit {

class NpcAgent;
class PlayerWalker;

class NPCRegistry : public engine::Behaviour {
public:
    // ---- state
    int npcCount = 0;  // agents listed now (scenarios read it)

    void Awake() override;

    static bool hostile(int faction, int otherFaction);

    void addNpc(NpcAgent& npc);
    void removeNpc(const NpcAgent& npc);
    bool contains(const NpcAgent& npc) const;
    const std::vector<engine::Ref<NpcAgent>>& npcs();

    // Points `npc` at the player or at the nearest hostile NPC within `attackRangeAmt` of
    // `position`; leaves its target alone when there is neither.
    void findClosestTarget(engine::GameObject& npcObject, NpcAgent& npc,
                           const engine::Vec3& position, float attackRangeAmt, int factionNum);

    // The player's move order: every listed friendly NPC that follows the player or holds an
    // ordered position, and does not lead the player, runs to `point` and holds it; the first
    // of them with a move clip acknowledges. Returns how many took the order.
    int moveOrder(const engine::Vec3& point);

    // The player object ("FPS Player" from the actor registry), kept; null without one.
    engine::GameObject* player();
    PlayerWalker* playerWalker();

private:
    void prune();
    std::vector<engine::Ref<NpcAgent>> npcs_;
    engine::Ref<engine::GameObject> player_;
    engine::Ref<PlayerWalker> walker_;
};

// The registry on "NPC Manager" of the current world, through the actor registry (the manager
// enrolls when it wakes).
NPCRegistry* npcRegistry();

}  // namespace kit
