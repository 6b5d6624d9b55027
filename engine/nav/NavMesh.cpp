/*
 * Answers path, nearest-point, ray and random-point queries by calling Detour on a mesh that
 * load() unpacks. World points are first snapped by findNearestInBox, and the polygon reference it
 * yields is where the Detour call starts; a zero reference ends the query early. Mesh, query
 * object and filter sit together in Impl, and searches overwrite the query's node pool even though
 * the methods are const. info() and debugTriangles() walk the tiles directly instead.
 */
#include "engine/nav/NavMesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/nav/detail/NavDetour.h"

namespace engine {
namespace {

using namespace nav_detail;

constexpr int kQueryNodes = 4096;

// Detour's random queries take a plain function pointer; this hands them the caller's generator
// for the duration of one call on this thread.
thread_local const std::function<float()>* tRandom = nullptr;

float randomTrampoline() {
    const float v = (*tRandom)();
    // Detour expects [0, 1); a generator returning 1 or garbage must not step outside a polygon.
    if (!(v >= 0.0f)) return 0.0f;
    // NaN fails every comparison, so the negated test above turns it into 0 as well. The cap is
    // the largest float below 1, so a 1.0 comes out as 0.99999994.
    return std::min(v, 0.99999994f);
}

// Keeps only the address of the caller's function, which must outlive the scope. Copying is barred
// because a copy's destructor would clear the pointer early.
struct RandomScope {
    explicit RandomScope(const std::function<float()>& f) { tRandom = &f; }
    ~RandomScope() { tRandom = nullptr; }
    RandomScope(const RandomScope&) = delete;
    RandomScope& operator=(const RandomScope&) = delete;
};

}  // namespace

namespace nav_detail {

// Detour collects candidates by bounding box, so a polygon can turn up although its nearest point
// lies outside the box; those are dropped here. With a half extent of 0.5 m, a closest point 0.7 m
// away is refused. When nothing qualifies it returns 0 and leaves nearest unwritten.
dtPolyRef findNearestInBox(const dtNavMeshQuery& query, const float* center,
                           const float* halfExtents, const dtQueryFilter& filter, float* nearest,
                           bool* overPoly) {
    constexpr int kMaxCandidates = 256;
    dtPolyRef polys[kMaxCandidates];
    int count = 0;
    query.queryPolygons(center, halfExtents, &filter, polys, &count, kMaxCandidates);
    constexpr float kSlack = 1e-4f;
    constexpr float kEdgeSlack = 1e-3f;  // [m]
    dtPolyRef best = 0;
    float bestScore = std::numeric_limits<float>::max();
    bool bestOver = false;
    for (int i = 0; i < count; ++i) {
        float p[3];
        bool over = false;
        if (dtStatusFailed(query.closestPointOnPoly(polys[i], center, p, &over))) continue;
        bool inside = true;
        for (int k = 0; k < 3; ++k)
            inside = inside && std::fabs(p[k] - center[k]) <= halfExtents[k] + kSlack;
        if (!inside) continue;
        const float dx = p[0] - center[0], dy = p[1] - center[1], dz = p[2] - center[2];
        // Detour calls a point on a polygon's edge outside both polygons that share the edge.
        if (!over && dx * dx + dz * dz < kEdgeSlack * kEdgeSlack) over = true;
        // Over a polygon only the height gap counts. A floor 1 m straight below scores 1.0, while
        // a ledge 0.5 m aside and 0.5 m up scores 0.25 + 0.25 = 0.5 and wins.
        const float score = over ? dy * dy : dx * dx + dy * dy + dz * dz;
        if (score < bestScore) {
            bestScore = score;
            best = polys[i];
            bestOver = over;
            std::copy(p, p + 3, nearest);
        }
    }
    if (overPoly) *overPoly = bestOver;
    return best;
}

}  // namespace nav_detail

// Sums straight 3D distances: corners (0,0,0), (3,0,4), (3,0,6) give 5 + 2 = 7, and fewer than two
// corners give 0.
float NavPath::length() const {
    float total = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i)
        total += glm::distance(corners[i - 1], corners[i]);
    return total;
}

NavMesh::NavMesh(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the full Impl type to delete it. A moved-from mesh holds
// no Impl and must not be queried.
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;
NavMesh::~NavMesh() = default;

std::optional<NavMesh> NavMesh::load(const NavMeshData& data, std::string* error) {
    if (data.empty()) {
        if (error) *error = "navigation mesh: no mesh data";
        return std::nullopt;
    }
    auto impl = std::make_unique<Impl>();
    impl->mesh = createDetourMesh(data.bytes(), error);
    if (!impl->mesh) return std::nullopt;
    // The query keeps a raw pointer to the mesh, so both live in one Impl; moving a NavMesh passes
    // on the Impl's address and leaves that pointer valid.
    impl->query.reset(dtAllocNavMeshQuery());
    if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh.get(), kQueryNodes))) {
        if (error) *error = "navigation mesh: cannot create a query (out of memory)";
        return std::nullopt;
    }
    impl->filter = walkFilter();
    return NavMesh(std::move(impl));
}

NavPath NavMesh::findPath(Vec3 start, Vec3 end, Vec3 searchHalfExtents) const {
    NavPath path;
    dtNavMeshQuery& q = *impl_->query;
    const dtQueryFilter& f = impl_->filter;
    dtPolyRef startRef = 0, endRef = 0;
    float startPos[3], endPos[3];
    startRef = findNearestInBox(q, ptr(start), ptr(searchHalfExtents), f, startPos);
    if (startRef == 0) {
        path.status = NavPathStatus::StartOffMesh;
        return path;
    }
    endRef = findNearestInBox(q, ptr(end), ptr(searchHalfExtents), f, endPos);
    if (endRef == 0) {
        path.status = NavPathStatus::EndOffMesh;
        return path;
    }
    std::vector<dtPolyRef> polys(kMaxPathPolys);
    int npolys = 0;
    const dtStatus status =
        q.findPath(startRef, endRef, startPos, endPos, &f, polys.data(), &npolys, kMaxPathPolys);
    if (dtStatusFailed(status) || npolys == 0) {
        path.status = NavPathStatus::StartOffMesh;
        return path;
    }
    // The search hands back its best effort when the end is out of reach or the buffer fills, so a
    // last polygon other than endRef marks a path that stops short. The target then moves onto
    // that polygon, because the straight path has to end inside the corridor.
    const bool partial = polys[std::size_t(npolys - 1)] != endRef;
    float target[3] = {endPos[0], endPos[1], endPos[2]};
    if (partial) q.closestPointOnPoly(polys[std::size_t(npolys - 1)], endPos, target, nullptr);

    // At most one corner per shared edge plus the two ends: 3 polygons share 2 edges, giving up to
    // 4 corners, and the buffer has 5 slots.
    const int maxCorners = npolys + 2;
    std::vector<float> corners(std::size_t(maxCorners) * 3);
    int ncorners = 0;
    q.findStraightPath(startPos, target, polys.data(), npolys, corners.data(), nullptr, nullptr,
                       &ncorners, maxCorners);
    path.corners.reserve(std::size_t(ncorners));
    for (int i = 0; i < ncorners; ++i) path.corners.push_back(toVec3(&corners[std::size_t(i) * 3]));
    path.status = partial || dtStatusDetail(status, DT_PARTIAL_RESULT) ? NavPathStatus::Partial
                                                                       : NavPathStatus::Complete;
    return path;
}

std::optional<Vec3> NavMesh::nearestPoint(Vec3 position, Vec3 halfExtents) const {
    float nearest[3];
    if (findNearestInBox(*impl_->query, ptr(position), ptr(halfExtents), impl_->filter, nearest) ==
        0)
        return std::nullopt;
    return toVec3(nearest);
}

// Being near is not enough: a point 0.3 m past a border still finds a polygon in the 0.5 m box,
// but over stays false.
bool NavMesh::isOnMesh(Vec3 position) const {
    float nearest[3];
    bool over = false;
    const dtPolyRef ref = findNearestInBox(*impl_->query, ptr(position), ptr(kOnMeshHalfExtents),
                                           impl_->filter, nearest, &over);
    return ref != 0 && over;
}

NavRaycastHit NavMesh::raycast(Vec3 start, Vec3 end) const {
    NavRaycastHit hit;
    hit.fraction = 0.0f;
    hit.point = start;
    dtNavMeshQuery& q = *impl_->query;
    float startPos[3];
    bool over = false;
    const dtPolyRef startRef =
        findNearestInBox(q, ptr(start), ptr(kOnMeshHalfExtents), impl_->filter, startPos, &over);
    if (startRef == 0 || !over) return hit;

    constexpr int kMaxVisited = 256;
    dtPolyRef visited[kMaxVisited];
    int nvisited = 0;
    float t = 0.0f;
    float normal[3] = {0, 0, 0};
    q.raycast(startRef, startPos, ptr(end), &impl_->filter, &t, normal, visited, &nvisited,
              kMaxVisited);
    // Detour sets t to FLT_MAX when the ray reaches the end without meeting a border, so only
    // values up to 1 are hits.
    hit.hit = t <= 1.0f;
    hit.fraction = hit.hit ? t : 1.0f;
    // Measured from the snapped start: with x going from 0 to 8 and t = 0.25 the point is at x =
    // 2. Its y is only interpolated, so the last visited polygon's height replaces it below when
    // Detour can give one.
    hit.point = glm::mix(toVec3(startPos), end, hit.fraction);
    hit.normal = hit.hit ? toVec3(normal) : Vec3(0.0f);
    if (nvisited > 0) {
        float h = 0.0f;
        if (dtStatusSucceed(q.getPolyHeight(visited[nvisited - 1], ptr(hit.point), &h)))
            hit.point.y = h;
    }
    return hit;
}

std::optional<Vec3> NavMesh::randomPoint(const std::function<float()>& random01) const {
    if (!random01) return std::nullopt;
    RandomScope scope(random01);
    dtPolyRef ref = 0;
    float pt[3];
    if (dtStatusFailed(
            impl_->query->findRandomPoint(&impl_->filter, &randomTrampoline, &ref, pt)) ||
        ref == 0)
        return std::nullopt;
    return toVec3(pt);
}

std::optional<Vec3> NavMesh::randomPointAround(Vec3 center, float radius,
                                               const std::function<float()>& random01) const {
    // Written as a negation so that a NaN radius is refused along with zero and negative ones.
    if (!random01 || !(radius > 0.0f)) return std::nullopt;
    float startPos[3];
    const dtPolyRef startRef = findNearestInBox(*impl_->query, ptr(center), ptr(kSearchHalfExtents),
                                                impl_->filter, startPos);
    if (startRef == 0) return std::nullopt;
    RandomScope scope(random01);
    dtPolyRef ref = 0;
    float pt[3];
    // The circle limits which polygons are visited, not the point itself: a 10 m wide polygon
    // touched by a 2 m circle can yield a point well beyond 2 m.
    if (dtStatusFailed(impl_->query->findRandomPointAroundCircle(
            startRef, startPos, radius, &impl_->filter, &randomTrampoline, &ref, pt)) ||
        ref == 0)
        return std::nullopt;
    return toVec3(pt);
}

// The totals include disabled polygons, the bounds do not. Vertices are stored per tile, so one on
// a shared tile border counts in each. With no enabled polygon the bounds stay zero.
NavMeshInfo NavMesh::info() const {
    NavMeshInfo info;
    const dtNavMesh& mesh = *impl_->mesh;
    bool first = true;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        if (!tile || !tile->header) continue;
        ++info.tileCount;
        info.polyCount += tile->header->polyCount;
        info.vertCount += tile->header->vertCount;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            if ((poly.flags & kPolyFlagWalk) == 0) {
                ++info.disabledPolyCount;
                continue;
            }
            for (int v = 0; v < poly.vertCount; ++v) {
                const Vec3 pos = toVec3(&tile->verts[poly.verts[v] * 3]);
                info.boundsMin = first ? pos : glm::min(info.boundsMin, pos);
                info.boundsMax = first ? pos : glm::max(info.boundsMax, pos);
                first = false;
            }
        }
    }
    return info;
}

std::vector<Vec3> NavMesh::debugTriangles() const {
    std::vector<Vec3> out;
    const dtNavMesh& mesh = *impl_->mesh;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        if (!tile || !tile->header) continue;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            if ((poly.flags & kPolyFlagWalk) == 0) continue;
            const dtPolyDetail& detail = tile->detailMeshes[p];
            for (int t = 0; t < detail.triCount; ++t) {
                const unsigned char* tri = &tile->detailTris[(detail.triBase + unsigned(t)) * 4];
                for (int k = 0; k < 3; ++k) {
                    // Indices below vertCount name the polygon's own corners, the rest its extra
                    // detail vertices. With vertCount 5, vertBase 40 and index 7 that is detail
                    // vertex 42, whose floats start at 126.
                    const float* v =
                        tri[k] < poly.vertCount
                            ? &tile->verts[poly.verts[tri[k]] * 3]
                            : &tile->detailVerts[(detail.vertBase + tri[k] - poly.vertCount) * 3];
                    out.push_back(toVec3(v));
                }
            }
        }
    }
    return out;
}

}  // namespace engine
