#pragma once
// One gun of a store's list, on its button: the stat bar targets, whether it is owned, its
// picked mark, its price and the suffix of its ownership key ("GunBought" + GunBoughtStr).
// Creation marks it owned when that key reads 1; it never marks a gun not owned. The chapter
// menu's store reads the record and runs the check again after a purchase.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class GunSpecs : public engine::Behaviour {
public:
    // ---- scene settings, in declared order
    float Damage = 0.0f;  // the stat bars' targets, 0..1
    float Range = 0.0f;
    float Mobility = 0.0f;
    float Accuracy = 0.0f;
    bool isUnlocked = false;
    engine::Ref<engine::GameObject> SelectedImage;
    int PriceForCoins = 0;
    std::string GunBoughtStr;

    void Awake() override;  // creation

    // Sets isUnlocked when "GunBought" + GunBoughtStr reads 1.
    void checkOwnership();
};

}  // namespace game
