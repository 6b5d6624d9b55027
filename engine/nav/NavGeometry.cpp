/*
 * Collects triangles, boxes and seed points as input for a navigation mesh build and hashes them.
 * Each add checks its input before storing it, so a rejected call leaves the stored geometry as it
 * was. The first failure is kept as an error that later successful adds do not remove; only
 * clear() does.
 */
#include "engine/nav/NavGeometry.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/nav/detail/Fnv.h"

namespace engine {
namespace {

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Recast indexes vertices with int.
constexpr std::size_t kMaxVertices = std::numeric_limits<int>::max() / 3;

}  // namespace

// Returns false so that callers can report and leave in one statement. Later messages are dropped,
// since the first one usually explains the rest.
bool NavGeometry::fail(std::string message) {
    if (error_.empty()) error_ = "navigation geometry: " + std::move(message);
    return false;
}

bool NavGeometry::addTriangles(std::span<const Vec3> vertices,
                               std::span<const std::uint32_t> indices) {
    return addTriangles(vertices, indices, Mat4(1.0f));
}

bool NavGeometry::addTriangles(std::span<const Vec3> vertices,
                               std::span<const std::uint32_t> indices, const Mat4& transform) {
    if (indices.size() % 3 != 0)
        return fail("index count " + std::to_string(indices.size()) + " is not a multiple of 3");
    // vertices_ is a flat list of floats, three to a vertex.
    const std::size_t base = vertices_.size() / 3;
    if (base + vertices.size() > kMaxVertices) return fail("more than 715 million vertices");
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] >= vertices.size())
            return fail("triangle " + std::to_string(i / 3) + " uses vertex " +
                        std::to_string(indices[i]) + " of " + std::to_string(vertices.size()));
    }
    // An exact match skips the matrix product for untransformed input.
    const bool identity = transform == Mat4(1.0f);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        // Tested after the transform, because finite input can still overflow to infinity in the
        // product.
        const Vec3 v = identity ? vertices[i] : Vec3(transform * Vec4(vertices[i], 1.0f));
        if (!finite(v)) return fail("vertex " + std::to_string(i) + " is not finite");
    }
    vertices_.reserve(vertices_.size() + vertices.size() * 3);
    for (const Vec3& src : vertices) {
        const Vec3 v = identity ? src : Vec3(transform * Vec4(src, 1.0f));
        vertices_.insert(vertices_.end(), {v.x, v.y, v.z});
    }
    indices_.reserve(indices_.size() + indices.size());
    // Shifts the indices past the vertices already stored: with 4 present, index 2 becomes 6. The
    // cast fits because the total was checked against kMaxVertices.
    for (std::uint32_t index : indices) indices_.push_back(static_cast<int>(base + index));
    return true;
}

bool NavGeometry::addTriangle(Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 verts[3] = {a, b, c};
    const std::uint32_t idx[3] = {0, 1, 2};
    return addTriangles(verts, idx);
}

bool NavGeometry::addBox(const NavBox& box) {
    const Vec3& h = box.halfExtents;
    // The negated form also rejects zero extents.
    if (!finite(box.center) || !finite(h) || !(h.x > 0.0f && h.y > 0.0f && h.z > 0.0f))
        return fail("box " + std::to_string(boxes_.size()) +
                    " needs finite, positive half extents");
    // A quaternion of almost no length has no direction to normalize.
    const Quat& q = box.rotation;
    if (!(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) ||
        glm::length(q) < 1e-6f)
        return fail("box " + std::to_string(boxes_.size()) + " has an invalid rotation");
    NavBox stored = box;
    // Stored at unit length, so (2, 0, 0, 0) and (1, 0, 0, 0) give the same box and the same hash.
    stored.rotation = glm::normalize(q);
    boxes_.push_back(stored);
    return true;
}

void NavGeometry::addSeed(Vec3 position) {
    if (finite(position))
        seeds_.push_back(position);
    else
        fail("seed " + std::to_string(seeds_.size()) + " is not finite");
}

void NavGeometry::clear() {
    vertices_.clear();
    indices_.clear();
    boxes_.clear();
    seeds_.clear();
    error_.clear();
}

// Each list is preceded by its length, so values cannot move from one list to the next unnoticed.
// The order of adding matters: the same triangles added in another order normally hash
// differently. The error text is not included.
std::uint64_t NavGeometry::hash() const {
    nav_detail::Fnv1a64 h;
    h.u64(vertices_.size());
    for (float f : vertices_) h.f32(f);
    h.u64(indices_.size());
    h.bytes(indices_.data(), indices_.size() * sizeof(int));
    h.u64(boxes_.size());
    for (const NavBox& b : boxes_) {
        for (float f : {b.center.x, b.center.y, b.center.z, b.halfExtents.x, b.halfExtents.y,
                        b.halfExtents.z, b.rotation.w, b.rotation.x, b.rotation.y, b.rotation.z})
            h.f32(f);
    }
    h.u64(seeds_.size());
    for (const Vec3& s : seeds_) {
        h.f32(s.x);
        h.f32(s.y);
        h.f32(s.z);
    }
    return h.value();
}

}  // namespace engine
