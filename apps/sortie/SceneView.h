#pragma once
// Draws what a player sees of the world: the 3D view from the main camera (its meshes, lights
// and effects), the UI model on top, and the adverts over everything.

#include <vector>

#include "engine/core/World.h"
#include "engine/window/Renderer.h"
#include "sdk/ads/AdDevice.h"

namespace sortie {

struct SceneViewOptions {
    bool colliders = false;  // draw every collider as a shaded shape over the view (debugging)
};

void drawWorld(engine::Renderer& renderer, engine::World& world, engine::Vec2 screen,
               const SceneViewOptions& options = {});
void drawAdverts(engine::Renderer& renderer, const std::vector<sdk::ads::AdView>& views);

}  // namespace sortie
