#pragma once
// A scene's navigation mesh from its description: the static walkable geometry and the build
// settings the scene file gives. Pure (reads the description, the type registry and mesh files),
// so it runs on the scene loader's worker thread; tools (a mesh baker, the validator) call it too.
//
// Geometry: the non-trigger BoxColliders (solid boxes, their tops walkable) and MeshColliders
// (triangles, as wound in the file or the inline arrays) of the scene's objects that are active
// in the hierarchy, whose collider is enabled, and whose layer is walkable (by default the
// layers defaultNavWalkableLayers() names: every layer but IgnoreRaycast until the game narrows
// it to its level geometry). Prefab templates are not part of the scene. Character controllers and the
// other shapes move or are too small to matter: they are left out.
//
// Settings, all optional, in the scene file's "settings": {"navigation": {...}}:
//   bake                  false: the scene has no mesh                          (true)
//   agentRadius, agentHeight, agentMaxClimb, maxSlope, cellSize, cellHeight, minRegionArea,
//   mergeRegionArea, maxEdgeLength, maxEdgeError, detailSampleDistance, detailSampleMaxError
//                         numbers, see NavBuildSettings.h for units and limits
//   maxVertsPerPoly, tileSize   integers
//   partition             "Watershed" | "Monotone" | "Layers"
//   walkableLayers        layer numbers, e.g. [0, 13, 20]
//   seeds                 points agents stand on, [[x, y, z], ...]: with seeds, polygons that
//                         cannot be walked to from one are dropped (crate tops)
// A value of the wrong type or out of its limits is an error of the scene; an unknown key is a
// warning.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/data/AssetProblem.h"
#include "engine/data/SceneDescription.h"
#include "engine/nav/NavBuildSettings.h"
#include "engine/nav/NavBuilder.h"
#include "engine/nav/NavGeometry.h"
#include "engine/physics/Layers.h"

namespace engine {

class NavMeshCache;

// The walkable layers of a scene whose settings name none. The game sets it once at start-up,
// before any scene loads (the loading worker reads it).
std::uint32_t defaultNavWalkableLayers();
void setDefaultNavWalkableLayers(std::uint32_t mask);

struct NavSceneOptions {
    bool bake = true;
    NavBuildSettings build;
    std::uint32_t walkableLayers = defaultNavWalkableLayers();
    std::vector<Vec3> seeds;
};

NavSceneOptions readNavSceneOptions(const SceneDescription& scene, AssetProblems& problems);

// Adds the scene's walkable geometry (see above). Mesh asset paths are under `assetsRoot`.
void collectNavGeometry(const SceneDescription& scene, const std::filesystem::path& assetsRoot,
                        const NavSceneOptions& options, NavGeometry& geometry,
                        AssetProblems& problems);

struct NavSceneBake {
    bool bake = true;          // the scene asks for a mesh
    bool hasGeometry = false;  // it has walkable colliders
    NavBuildResult result;     // status NoWalkableSurface when there is nothing to build from

    bool hasMesh() const { return result.ok() && !result.data.empty(); }
};

// Options, geometry, then buildOrLoad with the cache (null: always build). Build failures are
// warnings (the scene then has no mesh); bad settings and bad geometry are errors.
NavSceneBake bakeSceneNavMesh(const SceneDescription& scene,
                              const std::filesystem::path& assetsRoot, NavMeshCache* cache,
                              AssetProblems& problems);

}  // namespace engine
