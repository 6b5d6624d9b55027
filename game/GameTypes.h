#pragma once

namespace game {

// Registers every component type of the kit and the game (idempotent). Call before any scene
// is parsed.
void registerGameTypes();

}  // namespace game
