#pragma once
// Parameters of a navigation-mesh build. Distances are metres, areas square metres, angles
// degrees. Recast voxelizes the level: the values below are rounded to whole voxels (cells), and
// each comment gives the rounding and the limit that buildNavMesh checks.
//
// What the voxels do to the result:
// - Heights: a surface lying a whole number of cellHeights above the lowest geometry (floors at
//   round heights) gets the mesh within 1% of a voxel of it; any other surface gets it up to one
//   cellHeight above.
// - Edges: the walkable area keeps agentRadius (rounded up to cells) from walls, and one cell
//   more from drop-offs such as a floor's outer edge.

#include <cstdint>

namespace engine {

// How Recast cuts the walkable voxels into regions before making polygons.
enum class NavPartition : std::uint8_t {
    Watershed,  // best polygons, slowest; the default
    Monotone,   // fastest, long thin polygons; regions never overlap so it never fails
    Layers,     // between the two; good for tiled meshes
};

struct NavBuildSettings {
    // Voxel size on the ground plane. [m] [> 0] Build time grows with (level size / cellSize)^2;
    // keep it between agentRadius / 3 and agentRadius / 2.
    float cellSize = 0.2f;
    // Voxel size along y. [m] [> 0] Sets the precision of agentHeight and agentMaxClimb. The
    // level's height range (lowest to highest geometry) must fit in 8191 voxels.
    float cellHeight = 0.1f;

    // Agents are kept this far from walls and drops (rounded up to whole cells). [m] [>= 0]
    float agentRadius = 0.5f;
    // Clearance an agent needs above the floor (rounded up to whole voxels). [m]
    // [>= 3 * cellHeight]
    float agentHeight = 2.0f;
    // Highest step an agent walks up or down (rounded down to whole voxels). [m] [>= 0,
    // < agentHeight]
    float agentMaxClimb = 0.4f;
    // Steepest walkable surface. [degrees] [0, 90)
    float maxSlope = 45.0f;

    // Islands smaller than this are dropped (box tops too small to stand on, noise). [m^2] [>= 0]
    float minRegionArea = 2.0f;
    // Regions smaller than this merge into a neighbour when they can. [m^2] [>= 0]
    float mergeRegionArea = 16.0f;
    // Border edges longer than this are split. [m] [>= 0; 0 = no limit]
    float maxEdgeLength = 12.0f;
    // How far a simplified border may stray from the voxel outline. [cells] [>= 0; 1.1 to 1.5
    // is usual; more gives fewer, coarser polygons]
    float maxEdgeError = 1.3f;
    // Vertices per polygon. [3, 6]
    int maxVertsPerPoly = 6;
    // Spacing of the height samples of the detail mesh, which keeps agents on uneven ground.
    // [m] [0 = polygon heights only, else >= 0.9 * cellSize]
    float detailSampleDistance = 1.2f;
    // Largest height error the detail mesh may keep. [m] [>= 0]
    float detailSampleMaxError = 0.1f;
    NavPartition partition = NavPartition::Watershed;

    // Tile size. [cells] [0, or 16..4096]
    // 0 = automatic: one tile when the level is at most kMaxSingleTileCells cells on each side
    // (200 m at cellSize 0.2), else tiles of kAutoTileCells cells. A single tile also falls back
    // to tiles when it would break Detour's per-tile limit of 65535 vertices and polygons.
    // Tiles cost a little at build time (each is voxelized with a border of agentRadius + 3
    // cells) and nothing at run time.
    int tileSize = 0;

    static constexpr int kMaxSingleTileCells = 1024;
    static constexpr int kAutoTileCells = 256;
};

}  // namespace engine
