#pragma once
// Input of a navigation-mesh build: the scene's surfaces as a triangle soup (floors, ramps, static
// mesh colliders), solid boxes (box colliders) and optional seed points that say which parts of
// the level agents can reach.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Types.h"

namespace engine {

// A solid, oriented box. Its inside is never walkable; its top is, where the slope and the
// clearance allow and (with seeds) where an agent can get to it.
struct NavBox {
    Vec3 center{0.0f};
    Vec3 halfExtents{0.5f};                 // [m] [> 0 on every axis]
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // local to world, (w, x, y, z)
};

class NavGeometry {
public:
    // A seed farther than this from every polygon is ignored, with a warning. [m]
    static constexpr Vec3 kSeedSearchHalfExtents{2.0f, 4.0f, 2.0f};

    // Appends a triangle list: three entries of `indices` per triangle, into this call's
    // `vertices`. The walkable side of a triangle (a, b, c) is the one cross(b - a, c - a) points
    // to: in our left-handed, y-up frame a floor winds clockwise seen from above. Surfaces wound
    // the other way, walls and slopes above the build's maxSlope only block.
    // On bad input (an index out of range, a count not a multiple of 3, a non-finite vertex)
    // nothing of the call is kept, error() names the problem and the next build fails with it.
    bool addTriangles(std::span<const Vec3> vertices, std::span<const std::uint32_t> indices);
    // Same, with the vertices transformed by `transform` (a collider's local-to-world matrix).
    bool addTriangles(std::span<const Vec3> vertices, std::span<const std::uint32_t> indices,
                      const Mat4& transform);
    bool addTriangle(Vec3 a, Vec3 b, Vec3 c);
    // Returns false (and records error()) for non-positive or non-finite extents.
    bool addBox(const NavBox& box);
    // Points agents are known to stand on (spawn points, the player start). With at least one
    // seed, the build disables every polygon that cannot be walked to from a seed (box tops,
    // the inside of closed meshes); with none it keeps everything.
    void addSeed(Vec3 position);

    void clear();

    // Vertex coordinates, x y z per vertex.
    const std::vector<float>& vertices() const { return vertices_; }
    // Three vertex indices per triangle.
    const std::vector<int>& indices() const { return indices_; }
    const std::vector<NavBox>& boxes() const { return boxes_; }
    const std::vector<Vec3>& seeds() const { return seeds_; }
    std::size_t triangleCount() const { return indices_.size() / 3; }
    bool empty() const { return indices_.empty() && boxes_.empty(); }
    // The first rejected input, or empty.
    const std::string& error() const { return error_; }

    // 64-bit FNV-1a of everything above (part of the cache key).
    std::uint64_t hash() const;

private:
    bool fail(std::string message);

    std::vector<float> vertices_;
    std::vector<int> indices_;
    std::vector<NavBox> boxes_;
    std::vector<Vec3> seeds_;
    std::string error_;
};

}  // namespace engine
