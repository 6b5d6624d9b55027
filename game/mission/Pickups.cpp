// Pickups and the reward grants on their templates.
#include "engine/core/ActorRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/mission/AddReward.h"
#include "game/mission/GameStat.h"
#include "game/mission/KitAccess.h"
#include "game/mission/PickupReward.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/WeaponBehavior.h"

namespace game {

using namespace engine;

namespace {

// The tag is compared on the collider's own object, so a player collider on a child object needs
// the tag too.
constexpr const char* kPlayerTag = "Player";

}  // namespace

void PickupReward::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag(kPlayerTag)) return;
    take();
}

// Marks itself taken before doing anything else, since the object can still receive triggers until
// its destruction takes effect. The reward is not granted here but by the Start of the spawned
// copy. Without a RewardPrefab the weapon slot is still given.
void PickupReward::take() {
    if (taken_) return;  // two colliders of the player in one step
    taken_ = true;
    if (RewardPrefab) instantiate(*RewardPrefab);
    // The warning covers only a weapons object that was found but refused the slot.
    if (name() == kScarLName)
        if (GameObject* weapons = weapons_.get(*this); weapons && !kit_access::giveSlot3(*weapons))
            Log::warning(describeComponent(*this) + ": \"FPS Weapons\" has no weapons controller");
    destroy(gameObject());
}

// Grants one reward according to RewardName; any other text does nothing.
void AddReward::Start() {
    if (RewardName == "Ammo") {
        // The platform's find-first-of-a-kind search, as the rule says: any active weapon.
        if (auto* weapon = world().findObjectOfType<kit::WeaponBehavior>()) weapon->ammo += 10;
    } else if (RewardName == "Coin") {
        if (auto* controller = scripts_.component<GameStat>(*this, "a mission controller"))
            controller->CoinsPickUpCount += 1;
    } else if (RewardName == "MedKit") {
        // Adds to the current hit points with no upper limit applied here.
        if (auto* body = player_.component<kit::PlayerBody>(*this, "a player body"))
            body->hitPoints += 100.0f;
    } else if (RewardName == "Headshot") {
        if (auto* controller = scripts_.component<GameStat>(*this, "a mission controller"))
            controller->HeadshotCount += 1;
    }
}

}  // namespace game
