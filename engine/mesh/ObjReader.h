#pragma once
// Reads the triangles of a Wavefront OBJ file: mesh colliders, level meshes for navigation, and
// the tools, tests and benchmarks that use meshes made elsewhere. Only `v` and `f` lines matter
// (faces are fanned into triangles, keeping the file's winding); everything else is skipped.

#include <filesystem>
#include <string>

#include "engine/mesh/TriangleMesh.h"

namespace engine {

// Replaces `mesh` with the file's triangles. False with "<file>:<line>: <what>" in *error on a
// file that cannot be read or parsed (a non-finite coordinate included); `mesh` is then empty.
bool readObj(const std::filesystem::path& path, TriangleMesh& mesh, std::string* error);

}  // namespace engine
