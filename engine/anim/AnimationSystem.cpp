/*
 * Advances a world's registered animators once per Animation stage and hands out animator
 * controllers cached by path. The system lives as a service of the world: install creates it or
 * returns the one present, and of looks it up. Its constructor hooks update into the frame, and
 * its destructor undoes that and clears the animators' links back to it.
 */
#include "engine/anim/AnimationSystem.h"

#include <mutex>

#include "engine/anim/AnimatorComponent.h"
#include "engine/core/AssetPath.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace engine {

AnimationSystem::AnimationSystem(World& world, std::filesystem::path assetsRoot)
    : world_(world), assetsRoot_(std::move(assetsRoot)) {
    hookId_ =
        world_.addStageHook(FrameStage::Animation, [this] { update(world_.time().deltaTime); });
}

AnimationSystem::~AnimationSystem() {
    // The hook captures this, so it must go before the system does.
    world_.removeStageHook(hookId_);
    // Components can outlive the system, so each one's reference to it is cleared before the list
    // lets go of them.
    for (AnimatorComponent* a : animators_) a->system_.reset();
    animators_.detachAll();
}

AnimationSystem& AnimationSystem::install(World& world, std::filesystem::path assetsRoot) {
    // A second install keeps the first system and ignores the new assetsRoot.
    if (AnimationSystem* existing = world.service<AnimationSystem>()) return *existing;
    return world.setService(std::make_shared<AnimationSystem>(world, std::move(assetsRoot)));
}

AnimationSystem* AnimationSystem::of(const World& world) {
    return world.service<AnimationSystem>();
}

std::shared_ptr<const AnimatorController> AnimationSystem::controller(const std::string& path) {
    // The key is the path text as given, so two spellings of one file are loaded separately.
    if (auto it = controllers_.find(path); it != controllers_.end()) return it->second;
    std::string refused;
    const std::optional<std::filesystem::path> file = findAssetFile(assetsRoot_, path, refused);
    AnimatorControllerLoadResult r;
    if (file)
        r = AnimatorController::load(*file);
    else
        r.error = "controller '" + path + "': " + refused;
    if (!r) Log::error("animator: " + r.error);
    controllers_.emplace(path, r.controller);  // failures too: one log line per path
    return r.controller;
}

void AnimationSystem::add(AnimatorComponent& animator) {
    animators_.add(animator);
}

void AnimationSystem::remove(AnimatorComponent& animator) {
    animators_.remove(animator);
}

void AnimationSystem::update(float dt) {
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(dt > 0.0f)) return;
    for (AnimatorComponent* a : animators_) a->advance(dt);
}

void registerAnimTypes() {
    static std::once_flag once;
    // Repeated or concurrent calls register the type a single time.
    std::call_once(once, [] {
        TypeRegistry::instance().add<AnimatorComponent>(
            "Animator", [](TypeBuilder<AnimatorComponent>& b) {
                b.field("controller", &AnimatorComponent::controller)
                    .asset()
                    .field("speed", &AnimatorComponent::speed)
                    .op("SetTrigger", &AnimatorComponent::setTrigger)
                    .op("ResetTrigger", &AnimatorComponent::resetTrigger)
                    .op("Play", &AnimatorComponent::play);
            });
    });
}

}  // namespace engine
