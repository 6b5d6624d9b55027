#pragma once
// Expands a level description into a gameplay scene: the analytics handler, the templates, the
// arenas (always active, so the one navigation mesh covers them all), the hidden mission objects
// with their enemies, waves, pickups and timers, the spawn points, "Scripts" with the mission
// controller and the enemy counter (totals counted here from the enemies placed), the player rig,
// the HUD and panels under "Canvas", and the touch controls.

#include "tools/scene-builder/Json.h"
#include "tools/scene-builder/Level.h"

namespace scene_builder {

// `sceneName`: the name the scene is written under (the level's own scene, or its chapter scene).
Json buildScene(const Level& level, const std::string& sourceName, const std::string& sceneName);

}  // namespace scene_builder
