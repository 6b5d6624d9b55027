/*
 * Turns level geometry into a serialized Detour navigation mesh. buildNavMesh checks the input,
 * has prepare flatten triangles and boxes into one list, converts the settings to voxels and picks
 * a tile layout. It then runs buildTile for each tile, which takes the geometry through Recast's
 * stages, from heightfield to polygon mesh, and returns a Detour data block. The blocks are added
 * to one dtNavMesh, islands that no seed reaches are switched off, and only then is the mesh
 * serialized, so the result carries those flags. A single tile that proves too large restarts the
 * loop once with smaller tiles.
 */
#include "engine/nav/NavBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/nav/detail/NavDetour.h"

namespace engine {
namespace {

using namespace nav_detail;

// Collects Recast's first error line; timers off (we time the whole build ourselves).
class BuildContext : public rcContext {
public:
    // The base constructor argument turns on both logging and timers; logging has to stay on, or
    // doLog would receive nothing to put in failure messages.
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string error;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        // Later errors are often consequences of the first, so the first is kept. A negative
        // length is clamped to 0, because as std::size_t it would become a huge count.
        if (category == RC_LOG_ERROR && error.empty())
            error.assign(msg, std::size_t(std::max(len, 0)));
    }
};

// These deleters pair each Recast object with its own free function, so the many early returns in
// buildTile release whatever has been allocated up to that point.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
// dtCreateNavMeshData allocates its block with Detour's allocator, so it must go back through
// dtFree and not delete.
struct DtDataDeleter {
    void operator()(unsigned char* p) const { dtFree(p); }
};
using DtData = std::unique_ptr<unsigned char, DtDataDeleter>;

// Settings in voxels, rounded the way NavBuildSettings documents. The epsilon keeps 2.0 / 0.1
// from rounding up to 21 voxels.
struct Voxels {
    int walkableHeight;
    int walkableClimb;
    int walkableRadius;
    int maxEdgeLen;
    int minRegionArea;
    int mergeRegionArea;
    // Unlike the other fields this stays in metres, as Recast expects for the sampling distance; 0
    // turns sampling off.
    float detailSampleDist;
    int mergeThreshold;  // span merge threshold: at least one voxel so float noise cannot drop a
                         // top
};

constexpr float kRoundEps = 1e-3f;

Voxels toVoxels(const NavBuildSettings& s) {
    Voxels v{};
    v.walkableHeight = int(std::ceil(s.agentHeight / s.cellHeight - kRoundEps));
    v.walkableClimb = int(std::floor(s.agentMaxClimb / s.cellHeight + kRoundEps));
    v.walkableRadius = int(std::ceil(s.agentRadius / s.cellSize - kRoundEps));
    v.maxEdgeLen = int(s.maxEdgeLength / s.cellSize + kRoundEps);
    // Areas are counted in cells, hence the division by the cell's area: 2 m^2 / 0.04 m^2 = 50
    // cells, and 16 m^2 for merging becomes 400.
    v.minRegionArea = int(s.minRegionArea / (s.cellSize * s.cellSize) + kRoundEps);
    v.mergeRegionArea = int(s.mergeRegionArea / (s.cellSize * s.cellSize) + kRoundEps);
    v.detailSampleDist = s.detailSampleDistance < 0.9f * s.cellSize ? 0.0f : s.detailSampleDistance;
    v.mergeThreshold = std::max(1, v.walkableClimb);
    return v;
}

// A box kept in analytic form beside its triangles, so that fillBox can intersect vertical lines
// with the solid itself.
struct PreparedBox {
    Vec3 center;
    Vec3 half;
    Vec3 axes[3];  // world directions of the local axes
    // The axis-aligned bounds only narrow down which tiles and cells to test; the exact test in
    // fillBox uses center, half and axes.
    Vec3 min;      // world bounds
    Vec3 max;
};

// The geometry as Recast wants it: boxes become 12 outward-facing triangles each (their tops are
// surfaces like any other) plus a solid fill (PreparedBox) so that nothing inside is walkable.
struct Prepared {
    std::vector<float> verts;
    std::vector<int> tris;
    // One entry per triangle, parallel to `tris`: RC_WALKABLE_AREA or RC_NULL_AREA.
    std::vector<unsigned char> areas;
    std::vector<float> triBounds;  // min x, min z, max x, max z per triangle (tiled builds only)
    std::vector<PreparedBox> boxes;
    // Bounds of triangles and boxes together. buildNavMesh lowers bmin[1] after prepare, and the
    // heightfields, the tile origins and the mesh origin all derive from the lowered value.
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
};

// Appends to `verts`, `tris` and `boxes` but not to `areas`; prepare sizes and fills the areas
// once all boxes are in.
void appendBox(const NavBox& box, Prepared& out) {
    PreparedBox pb;
    pb.center = box.center;
    pb.half = box.halfExtents;
    const glm::mat3 rot = glm::mat3_cast(box.rotation);
    // The columns of a rotation matrix are the world directions of the local axes.
    for (int k = 0; k < 3; ++k) pb.axes[k] = rot[k];

    // Corner indices below are local to the box (0 to 7); adding the number of vertices already
    // present makes them valid in the shared array.
    const int base = int(out.verts.size() / 3);
    pb.min = Vec3(std::numeric_limits<float>::max());
    pb.max = Vec3(-std::numeric_limits<float>::max());
    // The bits of i choose the corner: bit 0 is +x, bit 1 is +y, bit 2 is +z. The face code below
    // builds corner numbers from the same bits, so the two must change together.
    for (int i = 0; i < 8; ++i) {
        const Vec3 local((i & 1) ? pb.half.x : -pb.half.x, (i & 2) ? pb.half.y : -pb.half.y,
                         (i & 4) ? pb.half.z : -pb.half.z);
        const Vec3 w = pb.center + rot * local;
        out.verts.insert(out.verts.end(), {w.x, w.y, w.z});
        pb.min = glm::min(pb.min, w);
        pb.max = glm::max(pb.max, w);
    }
    // Each face as two triangles, wound so that cross(b - a, c - a) points out of the box.
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        for (int side = 0; side < 2; ++side) {
            // Fixes the bit of the face's axis and varies the other two. For the top face (axis 1,
            // side 1, u = 2, v = 0) the four corners are 2, 6, 7, 3, in order around the quad.
            auto corner = [&](int su, int sv) { return (side << axis) | (su << u) | (sv << v); };
            int quad[4] = {corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1)};
            auto localOf = [&](int c) {
                return Vec3((c & 1) ? 1.0f : -1.0f, (c & 2) ? 1.0f : -1.0f, (c & 4) ? 1.0f : -1.0f);
            };
            const Vec3 n = glm::cross(localOf(quad[1]) - localOf(quad[0]),
                                      localOf(quad[2]) - localOf(quad[0]));
            Vec3 outward(0.0f);
            outward[axis] = side ? 1.0f : -1.0f;
            // Swapping the second and fourth corner reverses the winding. The top face 2, 6, 7, 3
            // already has a normal along +y and is kept; the bottom face 0, 4, 5, 1 gives +y as
            // well and becomes 0, 1, 5, 4. The winding matters because the slope test in prepare
            // takes the normal from it, and an inverted top would not count as walkable.
            if (glm::dot(n, outward) < 0.0f) std::swap(quad[1], quad[3]);
            out.tris.insert(out.tris.end(), {base + quad[0], base + quad[1], base + quad[2]});
            out.tris.insert(out.tris.end(), {base + quad[0], base + quad[2], base + quad[3]});
        }
    }
    out.boxes.push_back(pb);
}

// Copies the geometry, since boxes are appended to it, then classifies triangles by slope and
// computes the bounds. Boxes must be appended before both steps, so that their faces get areas and
// their corners count in the bounds.
Prepared prepare(const NavGeometry& geometry, const NavBuildSettings& settings) {
    Prepared p;
    p.verts = geometry.vertices();
    p.tris = geometry.indices();
    // Each box adds 8 vertices of 3 floats (24) and 12 triangles of 3 indices (36).
    p.verts.reserve(p.verts.size() + geometry.boxes().size() * 24);
    p.tris.reserve(p.tris.size() + geometry.boxes().size() * 36);
    for (const NavBox& box : geometry.boxes()) appendBox(box, p);
    const int nv = int(p.verts.size() / 3);
    const int nt = int(p.tris.size() / 3);
    // rcMarkWalkableTriangles only writes the triangles that are flat enough and face up, so the
    // others must start out as null.
    p.areas.assign(std::size_t(nt), RC_NULL_AREA);
    BuildContext ctx;
    rcMarkWalkableTriangles(&ctx, settings.maxSlope, p.verts.data(), nv, p.tris.data(), nt,
                            p.areas.data());
    // rcCalcBounds starts from the first vertex, so it must not run on an empty array; the bounds
    // then stay at zero.
    if (nv > 0) rcCalcBounds(p.verts.data(), nv, p.bmin, p.bmax);
    return p;
}

// Caches ground-plane bounds so that buildTile can reject a triangle with four comparisons for
// each tile. Height is left out because tiles divide the level only in x and z and each spans its
// full height.
void computeTriBounds(Prepared& p) {
    const std::size_t nt = p.tris.size() / 3;
    p.triBounds.resize(nt * 4);
    for (std::size_t t = 0; t < nt; ++t) {
        float minX = std::numeric_limits<float>::max(), minZ = minX;
        float maxX = -minX, maxZ = -minX;
        for (int k = 0; k < 3; ++k) {
            const float* v = &p.verts[std::size_t(p.tris[t * 3 + std::size_t(k)]) * 3];
            minX = std::min(minX, v[0]);
            maxX = std::max(maxX, v[0]);
            minZ = std::min(minZ, v[2]);
            maxZ = std::max(maxZ, v[2]);
        }
        p.triBounds[t * 4 + 0] = minX;
        p.triBounds[t * 4 + 1] = minZ;
        p.triBounds[t * 4 + 2] = maxX;
        p.triBounds[t * 4 + 3] = maxZ;
    }
}

// Recast sees surfaces, not solids: without this a box taller than an agent would leave a
// walkable floor inside it. Each cell column whose centre line passes through the box gets one
// solid span from the box's bottom to its top; merging keeps the top face's walkable area.
void fillBox(rcContext* ctx, rcHeightfield& hf, const PreparedBox& b, int mergeThreshold) {
    const float cs = hf.cs;
    const float ich = 1.0f / hf.ch;
    // The box's world bounds give the candidate cells, clipped to this heightfield. A box wholly
    // outside the grid in x or z yields an empty range, and the loops do nothing.
    const int x0 = std::max(0, int(std::floor((b.min.x - hf.bmin[0]) / cs)));
    const int x1 = std::min(hf.width - 1, int(std::floor((b.max.x - hf.bmin[0]) / cs)));
    const int z0 = std::max(0, int(std::floor((b.min.z - hf.bmin[2]) / cs)));
    const int z1 = std::min(hf.height - 1, int(std::floor((b.max.z - hf.bmin[2]) / cs)));
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            // The cell's centre line is written as rel + t * (0, 1, 0) relative to the box centre.
            // Using -center.y as the starting height makes t a world height, so tmin and tmax need
            // no conversion later.
            const Vec3 rel(hf.bmin[0] + (float(x) + 0.5f) * cs - b.center.x, -b.center.y,
                           hf.bmin[2] + (float(z) + 0.5f) * cs - b.center.z);
            float tmin = -std::numeric_limits<float>::max();
            float tmax = std::numeric_limits<float>::max();
            bool hit = true;
            // Slab test: along local axis k the line is inside the box while -h <= o + t * dy <=
            // h, and the three intervals are intersected. For an upright box with center.y = 1 and
            // half.y = 1, the y axis has o = -1 and dy = 1, which gives t from 0 to 2.
            for (int k = 0; k < 3 && hit; ++k) {
                const float o = glm::dot(b.axes[k], rel);
                const float dy = b.axes[k].y;
                const float h = b.half[k];
                // An axis with no vertical part gives the same offset at all heights, so the line
                // is either inside that slab everywhere or misses the box. Dividing by dy here
                // would blow up. The axes are orthonormal, so at least one has a vertical part and
                // bounds tmin and tmax.
                if (std::fabs(dy) < 1e-6f) {
                    hit = std::fabs(o) <= h;
                } else {
                    float t1 = (-h - o) / dy;
                    float t2 = (h - o) / dy;
                    if (t1 > t2) std::swap(t1, t2);
                    tmin = std::max(tmin, t1);
                    tmax = std::min(tmax, t2);
                    hit = tmin <= tmax;
                }
            }
            if (!hit) continue;
            const float lo = (tmin - hf.bmin[1]) * ich;
            const float hi = (tmax - hf.bmin[1]) * ich;
            if (hi < 0.0f || lo > float(RC_SPAN_MAX_HEIGHT)) continue;
            // Rounds outward to whole voxels, as Recast's rasterizer does, so the solid's top
            // lands where the top face did. With lo = 0.99 and hi = 20.99 the span is 0 to 21.
            // Capping smin one below the maximum leaves room for a span at least one voxel thick
            // and keeps the bounds of the second clamp in order.
            int smin = std::clamp(int(std::floor(lo)), 0, RC_SPAN_MAX_HEIGHT - 1);
            int smax = std::clamp(int(std::ceil(hi)), smin + 1, RC_SPAN_MAX_HEIGHT);
            // The span has a null area, but when its top is within mergeThreshold of an existing
            // span's top Recast keeps the larger area value, so the walkable top face survives the
            // merge. This is why the boxes are filled with the same threshold as the triangles.
            rcAddSpan(ctx, hf, x, z, static_cast<unsigned short>(smin),
                      static_cast<unsigned short>(smax), RC_NULL_AREA, mergeThreshold);
        }
    }
}

// Empty means that the tile has nothing to walk on, which is normal and simply skipped. TooLarge
// can be cured by another layout, so buildNavMesh may retry; Failed ends the build.
enum class TileStatus { Ok, Empty, TooLarge, Failed };

// `data`, `size` and `polys` are set only with status Ok; `message` only with TooLarge or Failed.
struct TileResult {
    TileStatus status = TileStatus::Failed;
    DtData data;
    int size = 0;
    int polys = 0;
    std::string message;
};

struct TileLayout {
    int tileCells = 0;  // 0 = one tile over the whole level
    int tilesX = 1;
    int tilesZ = 1;
};

// Builds tile (tx, tz), or the whole level when layout.tileCells is 0. `tris` and `areas` are
// scratch buffers owned by the caller so that their capacity is reused from tile to tile; their
// contents on entry do not matter. In a tiled build g.triBounds must already be filled.
TileResult buildTile(const Prepared& g, const NavBuildSettings& s, const Voxels& vx,
                     const TileLayout& layout, int gridW, int gridH, int tx, int tz,
                     std::vector<int>& tris, std::vector<unsigned char>& areas) {
    TileResult r;
    BuildContext ctx;
    const float cs = s.cellSize;
    float tbmin[3] = {g.bmin[0], g.bmin[1], g.bmin[2]};
    float tbmax[3] = {g.bmax[0], g.bmax[1], g.bmax[2]};
    int width = gridW, height = gridH, border = 0;
    if (layout.tileCells > 0) {
        // Neighbouring geometry is voxelized too, so that erosion and regions near the tile's edge
        // come out as they would in the whole level. With radius 3 the border is 6 cells: a
        // 256-cell tile is built 268 wide, and tile 1 covers cells 250 to 518. The y bounds stay
        // those of the level, so all tiles share one height grid.
        border = vx.walkableRadius + 3;
        width = height = layout.tileCells + 2 * border;
        tbmin[0] = g.bmin[0] + float(tx * layout.tileCells - border) * cs;
        tbmin[2] = g.bmin[2] + float(tz * layout.tileCells - border) * cs;
        tbmax[0] = tbmin[0] + float(width) * cs;
        tbmax[2] = tbmin[2] + float(height) * cs;
    }
    // Callable from any stage: it overwrites the status, even the Empty set further down, and adds
    // the first Recast error when there is one.
    auto failed = [&](const char* stage) {
        r.status = TileStatus::Failed;
        r.message = std::string("navigation build: ") + stage + " failed" +
                    (ctx.error.empty() ? std::string() : " (" + ctx.error + ")");
        return std::move(r);
    };

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, width, height, tbmin, tbmax, cs, s.cellHeight))
        return failed("heightfield");

    const int nv = int(g.verts.size() / 3);
    if (layout.tileCells == 0) {
        if (!rcRasterizeTriangles(&ctx, g.verts.data(), nv, g.tris.data(), g.areas.data(),
                                  int(g.tris.size() / 3), *hf, vx.mergeThreshold))
            return failed("rasterization");
    } else {
        tris.clear();
        areas.clear();
        const std::size_t nt = g.tris.size() / 3;
        for (std::size_t t = 0; t < nt; ++t) {
            const float* b = &g.triBounds[t * 4];
            // Triangles that merely touch the expanded bounds are kept. One that spans several
            // tiles goes to each of them, and Recast clips it to the grid.
            if (b[2] < tbmin[0] || b[0] > tbmax[0] || b[3] < tbmin[2] || b[1] > tbmax[2]) continue;
            // The copied indices still refer to the full vertex array, which is why g.verts is
            // passed whole below.
            tris.insert(tris.end(), {g.tris[t * 3], g.tris[t * 3 + 1], g.tris[t * 3 + 2]});
            areas.push_back(g.areas[t]);
        }
        if (!areas.empty() &&
            !rcRasterizeTriangles(&ctx, g.verts.data(), nv, tris.data(), areas.data(),
                                  int(areas.size()), *hf, vx.mergeThreshold))
            return failed("rasterization");
    }
    // Boxes have to be filled before the filters run: those measure the free space between spans,
    // and the hollow inside of a box would otherwise look like headroom.
    for (const PreparedBox& box : g.boxes) {
        if (box.max.x < tbmin[0] || box.min.x > tbmax[0] || box.max.z < tbmin[2] ||
            box.min.z > tbmax[2])
            continue;
        fillBox(&ctx, *hf, box, vx.mergeThreshold);
    }

    // The order matters. The first filter makes low obstacles, such as kerbs and steps within the
    // climb height, walkable again; the next two then remove ledges and spots without headroom,
    // including those the first has just restored.
    rcFilterLowHangingWalkableObstacles(&ctx, vx.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, vx.walkableHeight, vx.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, vx.walkableHeight, *hf);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, vx.walkableHeight, vx.walkableClimb, *hf, *chf))
        return failed("compact heightfield");
    // The compact heightfield holds all that the later stages need, so the larger one is freed
    // before they allocate.
    hf.reset();
    // From here on a plain `return r` means that nothing walkable was left, not an error.
    r.status = TileStatus::Empty;
    if (chf->spanCount == 0) return r;
    // Shrinking the walkable area by the agent's radius before partitioning lets queries treat the
    // agent as a point on the finished mesh.
    if (vx.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, vx.walkableRadius, *chf))
        return failed("erosion");

    // Only the watershed method needs the distance field, and the layer method takes no merge
    // size. Each call also records the border, whose cells get no polygons and which Recast later
    // strips from the mesh bounds.
    switch (s.partition) {
        case NavPartition::Watershed:
            if (!rcBuildDistanceField(&ctx, *chf)) return failed("distance field");
            if (!rcBuildRegions(&ctx, *chf, border, vx.minRegionArea, vx.mergeRegionArea))
                return failed("regions");
            break;
        case NavPartition::Monotone:
            if (!rcBuildRegionsMonotone(&ctx, *chf, border, vx.minRegionArea, vx.mergeRegionArea))
                return failed("regions");
            break;
        case NavPartition::Layers:
            if (!rcBuildLayerRegions(&ctx, *chf, border, vx.minRegionArea))
                return failed("regions");
            break;
    }

    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, s.maxEdgeError, vx.maxEdgeLen, *cset))
        return failed("contours");
    if (cset->nconts == 0) return r;

    // Polygon meshes index vertices with 16 bits: too many for one tile is a layout problem
    // (more tiles fix it), not a failure.
    long contourVerts = 0;
    for (int i = 0; i < cset->nconts; ++i) contourVerts += cset->conts[i].nverts;
    // rcBuildPolyMesh refuses this many contour vertices. Checking first gives TooLarge, which can
    // lead to a retry with tiles, instead of a plain failure.
    if (contourVerts >= 0xfffe) {
        r.status = TileStatus::TooLarge;
        r.message = "navigation build: a tile has more than 65534 outline vertices";
        return r;
    }
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, s.maxVertsPerPoly, *pmesh))
        return failed("polygon mesh");
    if (pmesh->npolys == 0) return r;
    // dtCreateNavMeshData has its own limit at 0xffff vertices, tested here for the same reason.
    if (pmesh->nverts >= 0xffff) {
        r.status = TileStatus::TooLarge;
        r.message = "navigation build: a tile has more than 65534 vertices";
        return r;
    }
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, vx.detailSampleDist,
                                         s.detailSampleMaxError, *dmesh))
        return failed("detail mesh");
    chf.reset();
    cset.reset();

    // Recast's area ids are replaced by the engine's. The flags decide whether a query may use a
    // polygon, so they must be set before the tile data is created; disableUnreachable later
    // clears them to switch polygons off.
    for (int i = 0; i < pmesh->npolys; ++i) {
        const bool walkable = pmesh->areas[i] == RC_WALKABLE_AREA;
        pmesh->flags[i] = walkable ? kPolyFlagWalk : 0;
        pmesh->areas[i] = kAreaGround;
    }

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // The agent's sizes are passed in metres, while the vertices are still in voxels and are
    // scaled by cs and ch.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    params.tileX = tx;
    params.tileY = tz;
    params.tileLayer = 0;
    // The bounds come from the polygon mesh and not from tbmin and tbmax, which include the
    // border; the voxel vertices are relative to the former.
    std::copy(pmesh->bmin, pmesh->bmin + 3, params.bmin);
    std::copy(pmesh->bmax, pmesh->bmax + 3, params.bmax);
    params.cs = s.cellSize;
    params.ch = s.cellHeight;
    // The bounding volume tree speeds up box queries such as the nearest-polygon search for seeds.
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) return failed("Detour tile creation");
    r.status = TileStatus::Ok;
    r.data.reset(data);
    r.size = size;
    r.polys = pmesh->npolys;
    return r;
}

// Number of bits needed to tell v values apart, that is, the base-2 logarithm rounded up: 1 gives
// 0, 5 gives 3, 256 gives 8. Matches how Detour splits a polygon reference.
int bitsFor(unsigned v) {
    unsigned p = 1;
    int bits = 0;
    while (p < v) {
        p <<= 1;
        ++bits;
    }
    return bits;
}

std::string fmt3(Vec3 v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", double(v.x), double(v.y), double(v.z));
    return buf;
}

// Disables (flags 0) every polygon that no seed can walk to. Returns the number disabled.
int disableUnreachable(dtNavMesh& mesh, const std::vector<Vec3>& seeds) {
    NavQueryPtr query(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(&mesh, 64))) return 0;
    const dtQueryFilter filter = walkFilter();

    // Indexed by tile slot, then by polygon. Slots without a tile keep an empty inner vector, and
    // no reference leads to them.
    std::vector<std::vector<std::uint8_t>> visited(std::size_t(mesh.getMaxTiles()));
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        // The const overload of getTile is the public one, hence std::as_const on a mesh that is
        // otherwise modified here.
        const dtMeshTile* tile = std::as_const(mesh).getTile(i);
        if (tile && tile->header)
            visited[std::size_t(i)].assign(std::size_t(tile->header->polyCount), 0);
    }
    // Returns true only on the first visit. Each polygon thus enters `open` at most once, which
    // ends the fill on cyclic links and handles several seeds on the same island.
    auto mark = [&](dtPolyRef ref) {
        unsigned salt = 0, it = 0, ip = 0;
        mesh.decodePolyId(ref, salt, it, ip);
        std::uint8_t& v = visited[it][ip];
        const bool fresh = v == 0;
        v = 1;
        return fresh;
    };

    std::vector<dtPolyRef> open;
    for (const Vec3& seed : seeds) {
        float nearest[3];
        const dtPolyRef ref = findNearestInBox(
            *query, ptr(seed), ptr(NavGeometry::kSeedSearchHalfExtents), filter, nearest);
        if (ref == 0) {
            Log::warning("navigation build: seed " + fmt3(seed) +
                         " is not near any walkable surface; ignored");
            continue;
        }
        if (mark(ref)) open.push_back(ref);
    }
    if (open.empty()) {
        Log::warning("navigation build: no seed lies on the mesh; keeping every walkable island");
        return 0;
    }
    while (!open.empty()) {
        const dtPolyRef ref = open.back();
        open.pop_back();
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        // The unchecked lookup is enough because these references come from the mesh itself, which
        // does not change during the fill.
        mesh.getTileAndPolyByRefUnsafe(ref, &tile, &poly);
        for (unsigned i = poly->firstLink; i != DT_NULL_LINK; i = tile->links[i].next) {
            const dtPolyRef next = tile->links[i].ref;
            if (next != 0 && mark(next)) open.push_back(next);
        }
    }
    int disabled = 0;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = std::as_const(mesh).getTile(i);
        if (!tile || !tile->header) continue;
        const dtPolyRef base = mesh.getPolyRefBase(tile);
        for (int p = 0; p < tile->header->polyCount; ++p) {
            if (visited[std::size_t(i)][std::size_t(p)]) continue;
            // A tile's base reference has polygon index 0, so OR-ing in p addresses polygon p.
            // With no flags left, a dtQueryFilter cannot accept it, though the polygon stays in
            // the data.
            mesh.setPolyFlags(base | dtPolyRef(p), 0);
            ++disabled;
        }
    }
    return disabled;
}

NavBuildResult failure(NavBuildStatus status, std::string message) {
    NavBuildResult r;
    r.status = status;
    r.message = std::move(message);
    return r;
}

// Infinity passes a plain comparison with 0, so finiteness is tested separately; NaN fails as
// well.
bool finitePositive(float v) {
    return std::isfinite(v) && v > 0.0f;
}
bool finiteNonNegative(float v) {
    return std::isfinite(v) && v >= 0.0f;
}

}  // namespace

// The switch has no default, so compilers can warn when a new status is not handled; "?" covers
// values outside the enum.
const char* navBuildStatusName(NavBuildStatus status) {
    switch (status) {
        case NavBuildStatus::Ok:
            return "ok";
        case NavBuildStatus::NoWalkableSurface:
            return "no walkable surface";
        case NavBuildStatus::InvalidGeometry:
            return "invalid geometry";
        case NavBuildStatus::InvalidSettings:
            return "invalid settings";
        case NavBuildStatus::TooLarge:
            return "too large";
        case NavBuildStatus::Failed:
            return "failed";
    }
    return "?";
}

// Returns an empty string for valid settings, else a message about the first field that breaks its
// limit. The cell sizes are checked first because later limits multiply or divide by them.
std::string validateNavBuildSettings(const NavBuildSettings& s) {
    auto bad = [](const char* field, float value, const char* limit) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "navigation build settings: %s is %g, must be %s", field,
                      double(value), limit);
        return std::string(buf);
    };
    if (!finitePositive(s.cellSize)) return bad("cellSize", s.cellSize, "> 0");
    if (!finitePositive(s.cellHeight)) return bad("cellHeight", s.cellHeight, "> 0");
    if (!finiteNonNegative(s.agentRadius)) return bad("agentRadius", s.agentRadius, ">= 0");
    // The small tolerance accepts a height set to exactly three voxels whose float product comes
    // out slightly larger.
    if (!std::isfinite(s.agentHeight) || s.agentHeight < 3.0f * s.cellHeight - 1e-6f)
        return bad("agentHeight", s.agentHeight, ">= 3 * cellHeight");
    // Recast stores the clearance above a compact span in 8 bits, so a larger agent height could
    // never be met. At cellHeight 0.1 the limit is 25.5 m.
    if (s.agentHeight / s.cellHeight > 255.0f)
        return bad("agentHeight", s.agentHeight, "<= 255 * cellHeight");
    if (!finiteNonNegative(s.agentMaxClimb) || s.agentMaxClimb >= s.agentHeight)
        return bad("agentMaxClimb", s.agentMaxClimb, ">= 0 and < agentHeight");
    if (!std::isfinite(s.maxSlope) || s.maxSlope < 0.0f || s.maxSlope >= 90.0f)
        return bad("maxSlope", s.maxSlope, "in [0, 90)");
    if (!finiteNonNegative(s.minRegionArea)) return bad("minRegionArea", s.minRegionArea, ">= 0");
    if (!finiteNonNegative(s.mergeRegionArea))
        return bad("mergeRegionArea", s.mergeRegionArea, ">= 0");
    if (!finiteNonNegative(s.maxEdgeLength)) return bad("maxEdgeLength", s.maxEdgeLength, ">= 0");
    if (!finiteNonNegative(s.maxEdgeError)) return bad("maxEdgeError", s.maxEdgeError, ">= 0");
    if (s.maxVertsPerPoly < 3 || s.maxVertsPerPoly > DT_VERTS_PER_POLYGON)
        return bad("maxVertsPerPoly", float(s.maxVertsPerPoly), "in [3, 6]");
    if (!finiteNonNegative(s.detailSampleDistance) ||
        (s.detailSampleDistance > 0.0f && s.detailSampleDistance < 0.9f * s.cellSize))
        return bad("detailSampleDistance", s.detailSampleDistance, "0 or >= 0.9 * cellSize");
    if (!finiteNonNegative(s.detailSampleMaxError))
        return bad("detailSampleMaxError", s.detailSampleMaxError, ">= 0");
    if (s.tileSize != 0 && (s.tileSize < 16 || s.tileSize > 4096))
        return bad("tileSize", float(s.tileSize), "0 or in [16, 4096]");
    // Catches integers cast to the enum. buildTile has no default case and would go on without
    // regions.
    switch (s.partition) {
        case NavPartition::Watershed:
        case NavPartition::Monotone:
        case NavPartition::Layers:
            break;
        default:
            return bad("partition", float(int(s.partition)), "Watershed, Monotone or Layers");
    }
    return {};
}

// Errors come back as a status and a message. Cheap checks run before voxelization, so bad input
// costs little.
NavBuildResult buildNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings) {
    const auto start = std::chrono::steady_clock::now();
    if (!geometry.error().empty())
        return failure(NavBuildStatus::InvalidGeometry, geometry.error());
    if (std::string why = validateNavBuildSettings(settings); !why.empty())
        return failure(NavBuildStatus::InvalidSettings, std::move(why));

    Prepared g = prepare(geometry, settings);
    if (std::find(g.areas.begin(), g.areas.end(), RC_WALKABLE_AREA) == g.areas.end())
        return failure(NavBuildStatus::NoWalkableSurface, "navigation build: no walkable surface");

    // Recast puts a surface on top of the voxel it falls in, up to one cellHeight above it.
    // Starting the voxel grid just under 1 voxel below the lowest point puts surfaces that lie a
    // whole number of voxels above it (floors at round heights) within 1% of a voxel of their
    // true height.
    g.bmin[1] -= 0.99f * settings.cellHeight;
    const Voxels vx = toVoxels(settings);
    int gridW = 0, gridH = 0;
    rcCalcGridSize(g.bmin, g.bmax, settings.cellSize, &gridW, &gridH);
    // rcCalcGridSize rounds to the nearest cell, so a level narrower than half a cell would get a
    // grid of 0.
    gridW = std::max(gridW, 1);
    gridH = std::max(gridH, 1);
    // Span heights are limited to RC_SPAN_MAX_HEIGHT. bmin[1] has been lowered by now, so the
    // extra voxel at the bottom is counted.
    if ((g.bmax[1] - g.bmin[1]) / settings.cellHeight >= float(RC_SPAN_MAX_HEIGHT))
        return failure(NavBuildStatus::TooLarge,
                       "navigation build: the level is taller than 8191 * cellHeight");

    TileLayout layout;
    layout.tileCells = settings.tileSize;
    if (layout.tileCells == 0 && (gridW > NavBuildSettings::kMaxSingleTileCells ||
                                  gridH > NavBuildSettings::kMaxSingleTileCells))
        layout.tileCells = NavBuildSettings::kAutoTileCells;
    if (layout.tileCells == 0 && (gridW > 0xfffe || gridH > 0xfffe))
        return failure(NavBuildStatus::TooLarge,
                       "navigation build: the level is wider than 65534 cells");

    std::vector<TileResult> tiles;
    std::vector<int> triScratch;
    std::vector<unsigned char> areaScratch;
    // The second pass happens only after an automatic single tile was too large; in the other
    // cases the loop ends through the break at its bottom or a return.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (layout.tileCells > 0) {
            // Rounds up so that a partial tile covers the rest: 1100 cells in tiles of 256 give 5.
            layout.tilesX = (gridW + layout.tileCells - 1) / layout.tileCells;
            layout.tilesZ = (gridH + layout.tileCells - 1) / layout.tileCells;
            if (g.triBounds.empty()) computeTriBounds(g);
        }
        // The tile size may have changed since the last pass, so results from the old layout
        // cannot be reused.
        tiles.clear();
        bool tooLarge = false;
        for (int tz = 0; tz < layout.tilesZ && !tooLarge; ++tz) {
            for (int tx = 0; tx < layout.tilesX; ++tx) {
                TileResult t = buildTile(g, settings, vx, layout, gridW, gridH, tx, tz, triScratch,
                                         areaScratch);
                if (t.status == TileStatus::Failed)
                    return failure(NavBuildStatus::Failed, std::move(t.message));
                if (t.status == TileStatus::TooLarge) {
                    // An automatic single tile falls back to tiles once; anything else is final.
                    if (settings.tileSize == 0 && layout.tileCells == 0 && attempt == 0) {
                        Log::info(
                            "navigation build: one tile would exceed Detour's vertex limit; using "
                            "tiles of " +
                            std::to_string(NavBuildSettings::kAutoTileCells) + " cells");
                        layout.tileCells = NavBuildSettings::kAutoTileCells;
                        tooLarge = true;
                        break;
                    }
                    return failure(NavBuildStatus::TooLarge,
                                   t.message + "; use smaller tiles or a larger cellSize");
                }
                if (t.status == TileStatus::Ok) tiles.push_back(std::move(t));
            }
        }
        if (!tooLarge) break;
    }
    if (tiles.empty())
        return failure(NavBuildStatus::NoWalkableSurface, "navigation build: no walkable surface");

    int maxPolys = 0, polyCount = 0;
    for (const TileResult& t : tiles) {
        maxPolys = std::max(maxPolys, t.polys);
        polyCount += t.polys;
    }
    // Counts the whole tile grid, empty tiles included, although only tiles with polygons are
    // added.
    const int maxTiles = layout.tilesX * layout.tilesZ;
    // A 32-bit reference holds salt, tile and polygon bits, and Detour's init demands at least 10
    // for the salt, which leaves 22. For example, 20 tiles (5 bits) of up to 3000 polygons (12
    // bits) use 17.
    if (bitsFor(unsigned(maxTiles)) + bitsFor(unsigned(maxPolys)) > 22)
        return failure(NavBuildStatus::TooLarge, "navigation build: " + std::to_string(maxTiles) +
                                                     " tiles of up to " + std::to_string(maxPolys) +
                                                     " polygons exceed 32-bit polygon references");

    dtNavMeshParams params{};
    std::copy(g.bmin, g.bmin + 3, params.orig);
    // The tile size without the border: Detour uses it to find the tile at a position, so it must
    // match the spacing used in buildTile.
    params.tileWidth = float(layout.tileCells > 0 ? layout.tileCells : gridW) * settings.cellSize;
    params.tileHeight = float(layout.tileCells > 0 ? layout.tileCells : gridH) * settings.cellSize;
    params.maxTiles = maxTiles;
    params.maxPolys = maxPolys;
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(&params)))
        return failure(NavBuildStatus::Failed,
                       "navigation build: Detour could not create the mesh");
    for (TileResult& t : tiles) {
        // DT_TILE_FREE_DATA makes the mesh free the block, but only once addTile has succeeded.
        // Until then the unique_ptr keeps it, so a rejected tile is still freed, and release()
        // must come after the check.
        if (dtStatusFailed(mesh->addTile(t.data.get(), t.size, DT_TILE_FREE_DATA, 0, nullptr)))
            return failure(NavBuildStatus::Failed, "navigation build: Detour rejected a tile");
        t.data.release();  // the mesh owns it now
    }

    NavBuildResult result;
    // Has to run before serializeNavMesh below, or the saved mesh would still have the unreachable
    // islands enabled. Without seeds all islands stay.
    result.stats.disabledPolyCount =
        geometry.seeds().empty() ? 0 : disableUnreachable(*mesh, geometry.seeds());
    result.status = NavBuildStatus::Ok;
    result.data = NavMeshDataAccess::make(serializeNavMesh(*mesh));
    result.stats.gridWidth = gridW;
    result.stats.gridDepth = gridH;
    result.stats.tilesX = layout.tilesX;
    result.stats.tilesZ = layout.tilesZ;
    result.stats.tileCount = int(tiles.size());
    // Includes the polygons that were disabled; they are counted separately in disabledPolyCount.
    result.stats.polyCount = polyCount;
    result.stats.dataBytes = result.data.size();
    result.stats.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
}

}  // namespace engine
