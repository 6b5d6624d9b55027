#pragma once
// Draws what a player sees of the world: the 3D view from the main camera (its meshes, lights
// and effects), the UI model on top, and the adverts over everything.

#include <vector>

#include "engine/core/World.h"
#include "engine/window/Renderer.h"
#include "sdk/ads/AdDevice.h"

namespace engine {
class PoseInterpolator;
}

namespace sortie {

struct ViewOptions {
    // With poses, everything moving is drawn `alpha` of the way from the pose remembered before
    // the last simulation step to its pose now.
    const engine::PoseInterpolator* poses = nullptr;
    float alpha = 1.0f;
    const engine::GameObject* hidden = nullptr;   // a UI object (and its children) not drawn
    const engine::GameObject* focused = nullptr;  // the button keys act on: drawn outlined
    bool colliders = false;  // also draw every collider as a shaded shape (debugging)
};

void drawWorld(engine::Renderer& renderer, engine::World& world, engine::Vec2 screen,
               const ViewOptions& view = {});
// Remembers the poses of what drawWorld draws; call it before the last step of a displayed frame.
void rememberDrawnPoses(engine::PoseInterpolator& poses, engine::World& world);
void drawAdverts(engine::Renderer& renderer, const std::vector<sdk::ads::AdView>& views);

}  // namespace sortie
