#pragma once
// A trigger volume that sends an NPC somewhere when the player walks in: the NPC runs (or walks)
// to `movePosition` (this object's position when empty). The trigger gives the order only while
// the NPC's `followed` is clear, sets it with the order and clears it once the NPC has arrived
// (within its arrival distance); the NPC then turns to face the player.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kit {

class NpcAgent;

class MoveTrigger : public engine::Behaviour {
public:
    // ---- settings
    engine::Ref<engine::GameObject> npcToMove;
    engine::Ref<engine::Transform> movePosition;
    bool runToPos = true;

    // ---- state
    bool moving = false;  // this trigger's order is under way
    int ordersGiven = 0;

    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    NpcAgent* npc() const;
};

}  // namespace kit
