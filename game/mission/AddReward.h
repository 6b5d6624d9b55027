#pragma once
// A reward grant on a reward template (and on an enemy head's headshot template): when its
// object starts it applies one reward by RewardName, compared exactly in this order:
//   "Ammo"     +10 to the ammunition of the first active weapon behaviour in the scene
//   "Coin"     +1 to the mission controller's CoinsPickUpCount ("Scripts")
//   "MedKit"   +100 to the player body's hit points ("FPS Player"), with no upper limit
//   "Headshot" +1 to the mission controller's HeadshotCount
// Anything else does nothing. The grant does not remove its object.

#include <string>

#include "engine/core/ActorRegistry.h"
#include "engine/core/Component.h"

namespace game {

class AddReward : public engine::Behaviour {
public:
    std::string RewardName;

    void Start() override;

private:
    engine::ActorLink scripts_{"Scripts"};
    engine::ActorLink player_{"FPS Player"};
};

}  // namespace game
