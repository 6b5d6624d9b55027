#pragma once

namespace game {

// Registers the front end's component types (idempotent).
void registerFrontendTypes();

}  // namespace game
