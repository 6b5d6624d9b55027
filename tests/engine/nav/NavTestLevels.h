#pragma once
// Small levels built in code for the navigation tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "engine/nav/NavBuilder.h"
#include "engine/nav/NavMesh.h"

namespace engine::navtest {

// A quad a-b-c-d; walkable side up when the corners go (-x -z), (-x +z), (+x +z), (+x -z).
inline void addQuad(NavGeometry& g, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    const Vec3 v[4] = {a, b, c, d};
    const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(g.addTriangles(v, idx)) << g.error();
}

inline void addFloor(NavGeometry& g, float x0, float z0, float x1, float z1, float y = 0.0f) {
    addQuad(g, {x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0});
}

// A 20 x 20 m floor centred on the origin with a 2 m cube standing in the middle.
inline NavGeometry floorWithBox() {
    NavGeometry g;
    addFloor(g, -10, -10, 10, 10);
    g.addBox({Vec3(0, 1, 0), Vec3(1, 1, 1)});
    return g;
}

inline std::optional<NavMesh> buildMesh(const NavGeometry& g, const NavBuildSettings& s = {}) {
    NavBuildResult r = buildNavMesh(g, s);
    EXPECT_TRUE(r.ok()) << r.message;
    if (!r.ok()) return std::nullopt;
    std::string error;
    std::optional<NavMesh> mesh = NavMesh::load(r.data, &error);
    EXPECT_TRUE(mesh) << error;
    return mesh;
}

// A small deterministic generator in [0, 1).
struct Lcg {
    std::uint32_t state;
    float operator()() {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    }
};

}  // namespace engine::navtest
