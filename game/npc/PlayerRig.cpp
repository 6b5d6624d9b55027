#include "game/npc/PlayerRig.h"

#include "engine/core/World.h"
#include "kit/npc/NPCRegistry.h"
#include "kit/player/KitLinks.h"
#include "kit/player/PlayerBody.h"

namespace game {

using namespace engine;

PlayerRig findPlayerRig() {
    PlayerRig rig;
    if (Behaviour* cc = kit::cameraController()) {
        if (auto* p = kit::fieldOf<Ref<GameObject>>(*cc, "playerObj")) rig.playerObj = p->get();
        if (auto* w = kit::fieldOf<Ref<GameObject>>(*cc, "weaponObj")) rig.weaponObj = w->get();
    }
    if (!rig.playerObj) {
        // The registry keeps the player once found, so many agents do not each walk the scene.
        kit::NPCRegistry* registry = kit::npcRegistry();
        rig.playerObj = registry ? registry->player() : nullptr;
        if (!rig.playerObj && World::current()) rig.playerObj = World::current()->find(kit::kPlayerObject);
    }
    if (!rig.weaponObj && rig.playerObj)
        if (auto* body = rig.playerObj->getComponent<kit::PlayerBody>()) rig.weaponObj = body->weaponObj.get();
    if (!rig.weaponObj && World::current()) rig.weaponObj = World::current()->find(kit::kWeaponsObject);
    return rig;
}

}  // namespace game
