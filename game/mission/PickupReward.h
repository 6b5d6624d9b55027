#pragma once
// A pickup: when a collider tagged "Player" enters its trigger, a copy of its reward template is
// made (the template's AddReward applies the reward when the copy starts), a pickup named
// "ScarL" also gives weapon slot 3, and the pickup removes itself. Taken at most once.

#include "engine/core/ActorRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class PickupReward : public engine::Behaviour {
public:
    static constexpr const char* kScarLName = "ScarL";

    engine::Ref<engine::GameObject> RewardPrefab;

    void OnTriggerEnter(engine::Collider& other) override;
    // The pickup's effect, as the trigger gives it (tests and tools call it directly).
    void take();

private:
    bool taken_ = false;
    engine::ActorLink weapons_{"FPS Weapons"};
};

}  // namespace game
