#pragma once
// Adds the triangles of a Wavefront OBJ file (engine/mesh/ObjReader) to navigation geometry, for
// tools, tests and benchmarks that use level meshes made elsewhere.

#include <filesystem>
#include <string>

#include "engine/nav/NavGeometry.h"

namespace engine {

// False with "<file>:<line>: <what>" in *error on a file that cannot be read or parsed; nothing
// is added to the geometry then.
bool loadObjInto(NavGeometry& geometry, const std::filesystem::path& path, std::string* error);

}  // namespace engine
