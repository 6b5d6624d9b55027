/*
 * Works out an agent's eye point and finds the agent an object belongs to.
 */
#include "kit/npc/NpcAgent.h"

#include "engine/core/GameObject.h"

namespace kit {

using namespace engine;

Vec3 NpcAgent::eyePoint() {
    return transform().position() + kVecUp * npcFields().eyeHeight;
}

NpcAgent* npcAgentOf(const GameObject& object) {
    return object.getComponentInParent<NpcAgent>();
}

}  // namespace kit
