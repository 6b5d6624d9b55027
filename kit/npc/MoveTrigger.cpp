/*
 * Gives one NPC a move order when the player enters, then watches for its arrival. OnTriggerEnter
 * claims the NPC through `followed` and sets `moving`; Update does nothing until then, and
 * releases both once the NPC is near the goal.
 */
#include "kit/npc/MoveTrigger.h"

#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "kit/npc/NPCRegistry.h"
#include "kit/npc/NpcAgent.h"
#include "kit/player/KitLinks.h"
#include "kit/player/PlayerBody.h"

namespace kit {

using namespace engine;

NpcAgent* MoveTrigger::npc() const {
    NpcAgent* ai = npcToMove ? npcToMove->getComponent<NpcAgent>() : nullptr;
    // A disabled agent counts as none, so an NPC killed on the way ends the watch in Update.
    return ai && ai->isActiveAndEnabled() ? ai : nullptr;
}

void MoveTrigger::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().getComponentInParent<PlayerBody>() &&
        !other.gameObject().compareTag(kPlayerTag))
        return;
    NpcAgent* ai = npc();
    if (!ai) return;
    NpcAgentFields f = ai->npcFields();
    // An NPC already claimed keeps its present order, even when the player enters again.
    if (f.followed) return;
    ai->GoToPosition(movePosition ? movePosition->position() : transform().position(), runToPos);
    f.followed = true;
    moving = true;
    ++ordersGiven;
}

void MoveTrigger::Update() {
    if (!moving) return;
    NpcAgent* ai = npc();
    if (!ai) {
        moving = false;
        return;
    }
    NpcAgentFields f = ai->npcFields();
    const Vec3 goal = movePosition ? movePosition->position() : transform().position();
    if (math::distance(ai->transform().position(), goal) >= f.pickNextDestDist) return;
    f.followed = false;
    moving = false;
    NPCRegistry* registry = npcRegistry();
    if (GameObject* player = registry ? registry->player() : nullptr)
        ai->startRotateTowards(player->transform().position(), 10.0f, 2.0f, false);
}

}  // namespace kit
