#pragma once
// A loaded navigation mesh (Detour) and queries on it: paths, nearest points, the on-mesh test,
// surface ray casts and random points. Queries share one search state: use a mesh from one
// thread at a time. Crowds keep their own search state (see NavCrowd).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Types.h"
#include "engine/nav/NavMeshData.h"

namespace engine {

enum class NavPathStatus : std::uint8_t {
    Complete,      // the corners end at the end point (snapped onto the mesh)
    Partial,       // the end cannot be reached: the corners end at the closest reachable point
    StartOffMesh,  // no polygon within the search box around the start
    EndOffMesh,    // no polygon within the search box around the end
};

struct NavPath {
    NavPathStatus status = NavPathStatus::StartOffMesh;
    // The straight path: start, every corner, end. Empty unless found().
    std::vector<Vec3> corners;

    bool found() const {
        return status == NavPathStatus::Complete || status == NavPathStatus::Partial;
    }
    float length() const;
};

struct NavRaycastHit {
    bool hit = false;       // a mesh border lies between start and end
    float fraction = 1.0f;  // of start..end where it was hit
    Vec3 point{0.0f};       // where the ray stopped (the end when nothing was hit)
    Vec3 normal{0.0f};      // of the border that was hit, horizontal
};

struct NavMeshInfo {
    int tileCount = 0;
    int polyCount = 0;
    int disabledPolyCount = 0;
    int vertCount = 0;
    Vec3 boundsMin{0.0f};  // of the enabled polygons
    Vec3 boundsMax{0.0f};
};

class NavMesh {
public:
    // The on-mesh test's search box: a point is on the mesh when a polygon lies within it and
    // the point is over that polygon.
    static constexpr Vec3 kOnMeshHalfExtents{0.5f, 2.0f, 0.5f};
    // Default search box for snapping query points onto the mesh. [m]
    static constexpr Vec3 kSearchHalfExtents{2.0f, 4.0f, 2.0f};
    // Longest path a query returns, in polygons; a longer one comes back Partial.
    static constexpr int kMaxPathPolys = 4096;

    // Validates like NavMeshData::fromBytes. Fails for an empty blob (no mesh).
    static std::optional<NavMesh> load(const NavMeshData& data, std::string* error = nullptr);

    NavMesh(NavMesh&&) noexcept;
    NavMesh& operator=(NavMesh&&) noexcept;
    ~NavMesh();

    NavPath findPath(Vec3 start, Vec3 end, Vec3 searchHalfExtents = kSearchHalfExtents) const;
    // The closest point of an enabled polygon within the box, if any.
    std::optional<Vec3> nearestPoint(Vec3 position, Vec3 halfExtents = kSearchHalfExtents) const;
    bool isOnMesh(Vec3 position) const;
    // Walks from start toward end along the surface (a 2D cast: heights follow the mesh) and
    // stops at the first border. No hit and fraction 0 when start is not on the mesh.
    NavRaycastHit raycast(Vec3 start, Vec3 end) const;
    // A point on an enabled polygon, uniform over area. `random01` returns floats in [0, 1).
    std::optional<Vec3> randomPoint(const std::function<float()>& random01) const;
    // A point reachable from center, on polygons that touch the circle of `radius` [m].
    std::optional<Vec3> randomPointAround(Vec3 center, float radius,
                                          const std::function<float()>& random01) const;

    NavMeshInfo info() const;
    // The detail triangles of every enabled polygon (three points each), for debug drawing.
    std::vector<Vec3> debugTriangles() const;

    struct Impl;

private:
    friend class NavCrowd;
    friend struct NavDetourAccess;
    explicit NavMesh(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
