#pragma once
// buildNavMesh: Recast voxelization and Detour tile creation for a scene's geometry. Pure: it
// reads its arguments, touches no shared state (except log lines) and may run on any thread,
// several builds at once.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/nav/NavBuildSettings.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshData.h"

namespace engine {

enum class NavBuildStatus : std::uint8_t {
    Ok,
    NoWalkableSurface,  // nothing to stand on: the scene simply has no mesh
    InvalidGeometry,    // see NavGeometry::error()
    InvalidSettings,    // a field out of its documented limits
    TooLarge,           // the level does not fit Detour's limits with these settings
    Failed,             // Recast or Detour failed (out of memory)
};

const char* navBuildStatusName(NavBuildStatus status);

// From a cache hit only milliseconds and dataBytes are filled in (NavMesh::info has the rest).
struct NavBuildStats {
    double milliseconds = 0.0;  // wall time of the build, or of the cache load
    int gridWidth = 0;          // level size in cells (x)
    int gridDepth = 0;          // level size in cells (z)
    int tilesX = 0;             // tile grid (1 x 1 for a single tile)
    int tilesZ = 0;
    int tileCount = 0;  // tiles that hold polygons
    int polyCount = 0;
    int disabledPolyCount = 0;  // unreachable from the seeds
    std::size_t dataBytes = 0;
};

struct NavBuildResult {
    NavBuildStatus status = NavBuildStatus::Failed;
    NavMeshData data;     // empty unless ok()
    std::string message;  // one line saying what failed, empty when ok()
    NavBuildStats stats;
    bool fromCache = false;  // set by buildOrLoad

    bool ok() const { return status == NavBuildStatus::Ok; }
};

// One line naming the first field out of its limits, or empty when the settings are usable.
std::string validateNavBuildSettings(const NavBuildSettings& settings);

NavBuildResult buildNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings);

}  // namespace engine
