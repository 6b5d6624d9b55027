#pragma once
// A triangle mesh asset as the engine's services take it: vertices in the mesh's own space and
// three indices a triangle. Physics builds collision shapes from it, navigation walkable geometry.

#include <cstdint>
#include <vector>

#include "engine/math/Types.h"

namespace engine {

struct TriangleMesh {
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;  // three per triangle, into `vertices`

    std::size_t triangleCount() const { return indices.size() / 3; }
};

}  // namespace engine
