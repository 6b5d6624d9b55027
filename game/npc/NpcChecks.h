#pragma once
// `sortie validate` checks of NPC agents and spawners in a scene:
//   errors   a firstWaypoint outside 1..(number of waypoints) of the waypoint group it names
//            (such an agent would never patrol: it stands watch); a waypoint group entry that
//            is empty; NPC agents but no "NPC Manager" with an NPCRegistry
//   warnings an NPC spawner without a template

#include "engine/data/AssetProblem.h"
#include "engine/data/SceneDescription.h"

namespace game {

void checkNpcScene(const engine::SceneDescription& scene, engine::AssetProblems& problems);

}  // namespace game
