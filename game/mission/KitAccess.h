#pragma once
// How mission code reaches the character kit's components without depending on their classes:
// by registered field and operation names through the type registry, as the kit reaches the
// mission controller. Every lookup may fail; a failed one gives null and the caller does nothing.

#include <string_view>

#include "engine/core/GameObject.h"

namespace game::kit_access {

// Registered names the mission code relies on.
inline constexpr std::string_view kHitPointsField = "hitPoints";   // player body, float
inline constexpr std::string_view kAmmoField = "ammo";             // weapon behaviour, int
inline constexpr std::string_view kSensitivityField = "sensitivity";  // mouse look, float
inline constexpr std::string_view kWeaponType = "WeaponBehavior";  // the kit's weapon behaviour
inline constexpr std::string_view kGiveSlot3Operation = "GiveSlot3";  // weapons controller
inline constexpr std::string_view kGiveWeaponOperation = "GiveWeapon";  // (int slot)

// The player body's hit points on `player` (the first behaviour with a float "hitPoints").
float* hitPoints(const engine::GameObject* player);
// A weapon behaviour's ammunition count on `weapon` (the first behaviour with an int "ammo"),
// or on that very component.
int* ammo(const engine::GameObject* weapon);
int* ammo(engine::Component& weapon);
// The mouse-look component's sensitivity on `look`.
float* sensitivity(const engine::GameObject* look);

// The first weapon behaviour on an active object of the scene, in scene order, or null.
engine::Component* findActiveWeapon();
// The weapons controller on `weapons` marks slot 3 owned and switches to it; false without one.
bool giveSlot3(engine::GameObject& weapons);

}  // namespace game::kit_access
