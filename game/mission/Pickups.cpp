// Pickups and the reward grants on their templates.
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/mission/AddReward.h"
#include "game/mission/GameStat.h"
#include "game/mission/KitAccess.h"
#include "game/mission/PickupReward.h"

namespace game {

using namespace engine;

namespace {

constexpr const char* kScriptsObject = "Scripts";
constexpr const char* kPlayerObject = "FPS Player";
constexpr const char* kWeaponsObject = "FPS Weapons";
constexpr const char* kPlayerTag = "Player";

GameStat* missionController() {
    GameObject* scripts = World::get().find(kScriptsObject);
    return scripts ? scripts->getComponent<GameStat>() : nullptr;
}

}  // namespace

void PickupReward::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag(kPlayerTag)) return;
    take();
}

void PickupReward::take() {
    if (taken_) return;  // two colliders of the player in one step
    taken_ = true;
    if (RewardPrefab) instantiate(*RewardPrefab);
    if (name() == kScarLName)
        if (GameObject* weapons = World::get().find(kWeaponsObject)) kit_access::giveSlot3(*weapons);
    destroy(gameObject());
}

void AddReward::Start() {
    if (RewardName == "Ammo") {
        if (Component* weapon = kit_access::findActiveWeapon())
            if (int* ammo = kit_access::ammo(*weapon)) *ammo += 10;
    } else if (RewardName == "Coin") {
        if (GameStat* controller = missionController()) controller->CoinsPickUpCount += 1;
    } else if (RewardName == "MedKit") {
        if (float* hp = kit_access::hitPoints(World::get().find(kPlayerObject))) *hp += 100.0f;
    } else if (RewardName == "Headshot") {
        if (GameStat* controller = missionController()) controller->HeadshotCount += 1;
    }
}

}  // namespace game
