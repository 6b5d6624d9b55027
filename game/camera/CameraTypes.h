#pragma once
// Registers the camera controller with the type registry (fields in declared order) and the
// camera check of `sortie validate`: a gameplay scene (one holding a GameStat) whose main camera
// (the object tagged "MainCamera" with a Camera) is missing, lacks a CameraControl, or whose
// CameraControl has no playerObj is an error. Idempotent.

#include "engine/data/AssetProblem.h"
#include "engine/data/SceneDescription.h"

namespace game {

void registerCameraTypes();

void checkCameraScene(const engine::SceneDescription& scene, engine::AssetProblems& problems);

}  // namespace game
