#pragma once
// Draws a world's render components with OpenGL 3.3: mesh and skinned mesh renderers lit by the
// sun (with a filtered shadow map), a sky-gradient ambient and point lights, then the sky, the
// decals and the particles. Lighting is linear; each pixel is tone mapped and sRGB-encoded
// as it is written, so the UI drawn afterwards keeps its colours.
//
// The frame: gather the visible renderers (frustum culled), sort them by model and material,
// draw the shadow casters from the sun, then the instanced batches. Every list and GL buffer is
// kept from frame to frame, so a steady frame allocates nothing and binds only what changes
// between batches. Models and textures load on first sight and stay for the renderer's life.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/math/Types.h"

namespace engine {

class World;
class Camera;
class Transform;
class PoseInterpolator;

// Knobs with their defaults, affordable on software GL.
struct WorldRenderSettings {
    int shadowMapSize = 1024;      // texels a side; 0 turns shadows off
    float shadowDistance = 40.0f;  // metres around the camera that the sun's shadow covers
    int maxPointLights = 8;        // nearest to the camera (at most 8)
};

// What one frame drew, for the benchmarks and the tests.
struct RenderStats {
    int drawCalls = 0;  // including the shadow pass
    int shadowDrawCalls = 0;
    int visibleMeshes = 0;  // renderers that passed culling
    int culledMeshes = 0;   // renderers outside the view
    int particles = 0;
    int decals = 0;
    int pointLights = 0;
};

class WorldRenderer {
public:
    // Models are read from under `assetsRoot`. Needs a current GL 3.3 context.
    explicit WorldRenderer(std::filesystem::path assetsRoot, WorldRenderSettings settings = {});
    ~WorldRenderer();
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    // Where things are drawn: by default their current poses; with `poses`, `alpha` of the way
    // from the pose remembered before the last fixed step to the current one.
    void setPoses(const PoseInterpolator* poses, float alpha) {
        poses_ = poses;
        alpha_ = alpha;
    }
    // Remembers the poses of everything this renderer draws of `world` (a fixed-step loop calls
    // it before the last step of a displayed frame).
    static void rememberPoses(PoseInterpolator& poses, const World& world);

    // Draws `world` from `camera` into the bound framebuffer of `screen` pixels (depth cleared
    // by the caller). Returns false when there was nothing to draw from (no camera).
    bool draw(World& world, const Camera* camera, Vec2 screen);

    const RenderStats& stats() const { return stats_; }
    const WorldRenderSettings& settings() const { return settings_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    const PoseInterpolator* poses_ = nullptr;
    float alpha_ = 1.0f;
    RenderStats stats_;
    WorldRenderSettings settings_;
};

}  // namespace engine
