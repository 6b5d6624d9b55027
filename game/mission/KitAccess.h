#pragma once
// The one call of mission code into the character kit that goes through the type registry: the
// "ScarL" pickup asks the weapons controller on "FPS Weapons" for slot 3 by its registered
// operation (GiveSlot3, or GiveWeapon(3)), as a scene binding would. Everything else the mission
// reads or writes on the kit (hit points, ammunition, mouse sensitivity) is reached by type.

#include <string_view>

#include "engine/core/GameObject.h"

namespace game::kit_access {

inline constexpr std::string_view kGiveSlot3Operation = "GiveSlot3";    // weapons controller
inline constexpr std::string_view kGiveWeaponOperation = "GiveWeapon";  // (int slot)

// The weapons controller on `weapons` marks slot 3 owned and switches to it; false without one.
bool giveSlot3(engine::GameObject& weapons);

}  // namespace game::kit_access
