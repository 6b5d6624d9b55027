#pragma once
// Registers the NPC agent with its fields in declared order and its operations. Idempotent.

namespace game {

void registerNpcTypes();

}  // namespace game
