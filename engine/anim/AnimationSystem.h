#pragma once
// The animation world service: loads and caches animator controller assets and steps every
// enabled animator component in the animation stage, by the scaled frame time.

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/SlotList.h"

namespace engine {

class World;
class AnimatorComponent;

class AnimationSystem : public std::enable_shared_from_this<AnimationSystem> {
public:
    // Controller paths are under `assetsRoot` (absolute paths are taken as they are).
    AnimationSystem(World& world, std::filesystem::path assetsRoot = {});
    ~AnimationSystem();
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    // Makes the service and its animation-stage hook; returns the existing one if there is one.
    static AnimationSystem& install(World& world, std::filesystem::path assetsRoot = {});
    static AnimationSystem* of(const World& world);

    // The controller asset, loaded on first use and shared; null (with one log line per path)
    // when it fails to load.
    std::shared_ptr<const AnimatorController> controller(const std::string& path);

    // The animation stage.
    void update(float dt);

    std::size_t animatorCount() const { return animators_.size(); }

private:
    friend class AnimatorComponent;
    void add(AnimatorComponent& animator);
    void remove(AnimatorComponent& animator);

    World& world_;
    std::filesystem::path assetsRoot_;
    std::unordered_map<std::string, std::shared_ptr<const AnimatorController>> controllers_;
    SlotList<AnimatorComponent, SlotOrder::Kept> animators_;  // enabled ones, in enable order
    int hookId_ = 0;
};

// Registers the animator component ("Animator") with its fields and operations. Idempotent.
void registerAnimTypes();

}  // namespace engine
