#pragma once
// Removes its object (with its children) `Time` seconds of game time after the object starts.

#include "engine/core/Component.h"

namespace game {

class DestroyAfterSomeTime : public engine::Behaviour {
public:
    float Time = 0.0f;  // supplied with the object

    void Start() override;
    void DestroyFun();
};

}  // namespace game
