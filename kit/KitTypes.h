#pragma once
// Registers every component type of the character kit's player side and of the enemy package,
// with their fields in declared order and their operations by name. Idempotent.

namespace kit {

void registerKitTypes();

}  // namespace kit
