#pragma once
// `sortie validate` checks of gameplay scenes (scenes holding a GameStat):
//   errors   GameStat not on "Scripts" or without an EnemyCounter beside it; Levels,
//            PlayerPositionOfLevels and LevelEnemies of different lengths or with empty
//            entries; a mission whose LevelEnemies total differs from the death handlers under
//            its mission object (waves included, and `count` for each NPC spawner there whose
//            template, kept outside the mission, has one); a death handler that one death reaches
//            more than once (the enemy's health component and a bound death event, or two
//            bindings); no FirebaseHandler that starts before the GameStat (the start event would
//            be lost)
//   warnings a mission object supplied active; a death handler that nothing calls

#include "engine/data/AssetProblem.h"
#include "engine/data/SceneDescription.h"

namespace game {

inline constexpr const char* kEnemyHealthType = "EnemyHealth";  // calls DieFunction on its object
inline constexpr const char* kCharacterDamageType = "CharacterDamage";  // so does an NPC's
inline constexpr const char* kNpcSpawnerType =
    "NPCSpawner";  // releases `count` copies of a template

void checkMissionScene(const engine::SceneDescription& scene, engine::AssetProblems& problems);

}  // namespace game
