#pragma once
// One call that gives a world every engine service that scenes and game code use, each with its
// frame-stage hook:
//
//   service            stage        what it does in the frame
//   InputSystem        Input        beginFrame(): samples every input source
//   PhysicsSystem      Physics      syncs colliders, steps trigger events, OnTriggerEnter
//   NavigationSystem   Navigation   agents' fields to the crowd, crowd step, objects moved
//   AnimationSystem    Animation    enabled animators step by the scaled frame time
//   AudioService       Audio        sources and listener follow their objects; the sound system
//   (+ AudioSystem)                 advances by the unscaled frame time
//
// Install the SceneManager first (SceneManager::install): navigation then bakes each loaded
// scene's mesh on the loader's worker thread and installs it before the scene's objects are made.
// Installing twice changes nothing; services a world already has are kept.

#include <filesystem>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/input/InputBindings.h"

namespace engine {

class World;

struct WorldServicesConfig {
    // Resolves clip ("audio/ui_click.wav"), animator controller ("anim/npc.controller.json") and
    // mesh collider ("meshes/x.obj") paths.
    std::filesystem::path assetsDir;
    // Navigation mesh cache (created on the first store); empty: meshes are always built.
    std::filesystem::path navCacheDir;
    // Device for the windowed game, Loopback for headless runs, Recording for tests.
    AudioSystemConfig audio;
    // Loopback: write everything mixed to this WAV file; empty: no file.
    std::string audioOutputFile;
    InputBindings inputBindings = defaultInputBindings();
};

// Every component type of the engine's world services: physics, navigation, animation, audio
// and render (the camera). Idempotent.
void registerWorldTypes();

void installWorldServices(World& world, const WorldServicesConfig& config);

}  // namespace engine
