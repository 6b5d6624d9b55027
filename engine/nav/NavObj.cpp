/*
 * Reads an OBJ file into a local mesh first, so the geometry is touched only after the whole file
 * has parsed.
 */
#include "engine/nav/NavObj.h"

#include "engine/mesh/ObjReader.h"

namespace engine {

bool loadObjInto(NavGeometry& geometry, const std::filesystem::path& path, std::string* error) {
    TriangleMesh mesh;
    if (!readObj(path, mesh, error)) return false;
    if (geometry.addTriangles(mesh.vertices, mesh.indices)) return true;
    if (error) *error = path.string() + ": " + geometry.error();
    return false;
}

}  // namespace engine
