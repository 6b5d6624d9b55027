#pragma once
// Internal to engine/nav (and its benchmark, which runs the bare library beside ours): the Detour
// side of NavMesh, NavCrowd and NavMeshData. Not for kit/ or game/.

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshData.h"

namespace engine {

namespace nav_detail {

// Polygon flags: the default filter admits only kPolyFlagWalk; disabled polygons have none.
inline constexpr unsigned short kPolyFlagWalk = 0x01;
inline constexpr unsigned char kAreaGround = 0;

struct NavMeshDeleter {
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
};
struct NavQueryDeleter {
    void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};
struct CrowdDeleter {
    void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;
using NavQueryPtr = std::unique_ptr<dtNavMeshQuery, NavQueryDeleter>;
using CrowdPtr = std::unique_ptr<dtCrowd, CrowdDeleter>;

inline const float* ptr(const Vec3& v) {
    return &v.x;
}
inline Vec3 toVec3(const float* p) {
    return {p[0], p[1], p[2]};
}

dtQueryFilter walkFilter();

// The closest point on an enabled polygon that lies inside the box around center. Detour's
// findNearestPoly picks candidates by their (coarse) bounds and may answer with a point well
// outside the box; this never does. Points over a polygon rank by height difference alone.
// Returns 0 when there is none.
dtPolyRef findNearestInBox(const dtNavMeshQuery& query, const float* center,
                           const float* halfExtents, const dtQueryFilter& filter, float* nearest,
                           bool* overPoly = nullptr);

// Where the tiles of a validated blob lie.
struct ParsedNavMesh {
    dtNavMeshParams params{};
    std::vector<std::pair<std::size_t, std::size_t>> tiles;  // offset, size
};

bool parseNavMeshBytes(const std::vector<std::uint8_t>& bytes, ParsedNavMesh& out,
                       std::string* error);
// Serializes the tiles of a live mesh (with their current polygon flags).
std::vector<std::uint8_t> serializeNavMesh(const dtNavMesh& mesh);
// A live mesh from a validated blob; nullptr with *error on failure.
NavMeshPtr createDetourMesh(const std::vector<std::uint8_t>& bytes, std::string* error);

}  // namespace nav_detail

class NavMeshDataAccess {
public:
    static NavMeshData make(std::vector<std::uint8_t> bytes) {
        return NavMeshData(std::move(bytes));
    }
};

struct NavMesh::Impl {
    nav_detail::NavMeshPtr mesh;
    nav_detail::NavQueryPtr query;
    dtQueryFilter filter;
};

struct NavDetourAccess {
    static dtNavMesh* mesh(NavMesh& m) { return m.impl_->mesh.get(); }
    static dtCrowd* crowd(NavCrowd& c);
};

}  // namespace engine
