#pragma once
// Where the agents find the player: the camera controller's playerObj and weaponObj on the main
// camera, or, in scenes whose camera has no controller, the principal actors "FPS Player" (and
// its body's weapon object) and "FPS Weapons". The one place that knows; agents call it when
// enabled and started.

#include "engine/core/GameObject.h"

namespace game {

struct PlayerRig {
    engine::GameObject* playerObj = nullptr;
    engine::GameObject* weaponObj = nullptr;
};

PlayerRig findPlayerRig();

}  // namespace game
