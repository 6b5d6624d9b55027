#pragma once
// `sortie validate` checks of menu scenes (scenes holding a MenuScr):
//   warnings fewer than four loading tips (only the first four are drawn, and a player should
//            see them vary); a store array with fewer than twelve entries; a mission button
//            whose episode's gameplay scene is missing from the build list (its missions cannot
//            be played yet, and nothing loads it)
//   errors   a mission button that passes a name that is no episode

#include "engine/data/AssetProblem.h"
#include "engine/data/SceneDescription.h"

namespace game {

void checkMenuScene(const engine::SceneDescription& scene, engine::AssetProblems& problems);

// The chapter menu's gun records and chapter buttons (see MenuChecks.cpp).
void checkChapterMenuScene(const engine::SceneDescription& d, engine::AssetProblems& problems);

}  // namespace game
