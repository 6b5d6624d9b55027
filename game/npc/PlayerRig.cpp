/*
 * Fills the player and weapon objects step by step from the most direct source to a lookup by
 * name, each step touching only what is still null.
 */
#include "game/npc/PlayerRig.h"

#include "engine/core/ActorRegistry.h"
#include "engine/core/World.h"
#include "game/camera/CameraControl.h"
#include "kit/player/KitLinks.h"
#include "kit/player/PlayerBody.h"

namespace game {

using namespace engine;

// Either pointer may still be null on return, for example with no current world, so callers must
// test both.
PlayerRig findPlayerRig() {
    PlayerRig rig;
    GameObject* camera = kit::mainCamera();
    if (CameraControl* cc = camera ? camera->getComponent<CameraControl>() : nullptr) {
        rig.playerObj = cc->playerObj.get();
        rig.weaponObj = cc->weaponObj.get();
    }
    World* world = World::current();
    if (!rig.playerObj && world) rig.playerObj = ActorRegistry::of(*world).find(kit::kPlayerObject);
    // The camera controller takes its weapon object at start; agents enabled before it use the
    // player body's.
    if (!rig.weaponObj && rig.playerObj)
        if (auto* body = rig.playerObj->getComponent<kit::PlayerBody>())
            rig.weaponObj = body->weaponObj.get();
    // Last resort, also reached when the player object has no body or the body holds no weapon
    // object.
    if (!rig.weaponObj && world)
        rig.weaponObj = ActorRegistry::of(*world).find(kit::kWeaponsObject);
    return rig;
}

}  // namespace game
