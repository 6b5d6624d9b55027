#pragma once
// `sortie validate` checks of where a gameplay scene puts things (scenes holding a GameStat):
//   errors   a mission's spawn point, or an enemy that the mission can count, off the scene's
//            navigation mesh (the player would start in a wall, the enemy could never move or
//            be walked to), or on it but out of reach of the mission's spawn point (in another
//            arena, behind a wall without a gap); two objects sharing a name that components
//            look up ("Scripts", "FPS Player", "FPS Weapons", "NPC Manager"): the lookup would
//            find either
//   warnings the scene has no navigation mesh to check against
// The navigation mesh is built from the description as the loader would build it (no cache).

#include <filesystem>
#include <vector>

#include "engine/data/AssetProblem.h"
#include "engine/data/SceneDescription.h"

namespace game {

// What mission object `mission` can count. Enemies: the objects with a death handler shown with
// it and in every wave their deaths release, in turn, each with something that calls its death
// handler (the enemy's health component, an NPC's damage component or a bound death event).
// Spawned: the `count` (1 when unset) of each NPC spawner shown among them whose template, kept
// outside the mission, carries a death handler.
struct MissionEnemies {
    std::vector<int> enemies;
    int spawned = 0;
};
MissionEnemies missionEnemies(const engine::SceneDescription& scene, int mission);

void checkMissionPlacements(const engine::SceneDescription& scene,
                            const std::filesystem::path& assetsRoot,
                            engine::AssetProblems& problems);

// The same, with the assets root taken from the scene file's place (assets/scenes/NAME).
void checkMissionPlacementsInPlace(const engine::SceneDescription& scene,
                                   engine::AssetProblems& problems);

}  // namespace game
