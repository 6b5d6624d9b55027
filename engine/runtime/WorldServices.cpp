/*
 * Equips a world with its services: component types are registered first, then input, physics,
 * navigation, animation and audio are put in place. A second call on the same world keeps its
 * input service and leaves the audio output file alone.
 */
#include "engine/runtime/WorldServices.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/audio/AudioService.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"

namespace engine {

void registerWorldTypes() {
    registerPhysicsTypes();
    registerNavTypes();
    registerAnimTypes();
    registerAudioTypes();
    registerRenderTypes();
}

void installWorldServices(World& world, const WorldServicesConfig& config) {
    registerWorldTypes();

    if (!world.service<InputSystem>()) {
        InputSystem& input = world.setService(std::make_shared<InputSystem>(config.inputBindings));
        // The hook holds a plain reference, so the world must keep this service for as long as the
        // hook can run.
        world.addStageHook(FrameStage::Input, [&input] { input.beginFrame(); });
    }
    PhysicsSystem::install(world, config.assetsDir);
    NavigationSystem::install(world, config.navCacheDir);
    AnimationSystem::install(world, config.assetsDir);
    // Read before the install, after which a service exists either way.
    const bool hadAudio = world.service<AudioService>() != nullptr;
    AudioService& audio = AudioService::install(world, config.audio, config.assetsDir);
    if (!hadAudio && !config.audioOutputFile.empty() &&
        !audio.system().setOutputFile(config.audioOutputFile))
        Log::error("audio: cannot write the mix to " + config.audioOutputFile);
}

}  // namespace engine
