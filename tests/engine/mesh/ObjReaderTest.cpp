// Reading OBJ mesh assets: what a malformed file reports, and a good file's triangles.

#include "engine/mesh/ObjReader.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace engine {
namespace {

// The process id keeps test processes running at the same time from overwriting each other's file.
std::filesystem::path tempObj(const char* name) {
    return std::filesystem::path(testing::TempDir()) /
           (std::string(name) + "_" + std::to_string(::getpid()) + ".obj");
}

TEST(ObjReader, FansFacesKeepingTheirWindingAndSkipsTheRest) {
    const std::filesystem::path path = tempObj("quad");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before readObj opens it.
    std::ofstream(path) << "# a quad and a triangle\no quad\nv 0 0 0\nv 0 0 1\nv 1 0 1\nv 1 0 0\n"
                           "vn 0 1 0\nf 1/1/1 2/2/1 3/3/1 4/4/1\nf -1 -2 -3\n";
    TriangleMesh mesh;
    std::string error;
    ASSERT_TRUE(readObj(path, mesh, &error)) << error;
    EXPECT_EQ(mesh.vertices.size(), 4u);
    // The quad fans out from its first corner into 0 1 2 and 0 2 3. Negative references count back
    // from the latest vertex, so with four read, -1 -2 -3 are 3 2 1.
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 3, 2, 1}));
    std::filesystem::remove(path);
}

TEST(ObjReader, MalformedFilesNameTheLineAndLeaveNothing) {
    const std::filesystem::path path = tempObj("bad");
    struct Case {
        const char* text;
        const char* expect;
    };
    // The first two cases put a valid face before the bad line, so there is already a triangle to
    // discard when reading fails.
    const Case cases[] = {
        {"v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 3 2\nv 1 x 1\n", ":5: expected three numbers"},
        {"v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 3 2\nv 1 inf 1\n", ":5: expected three numbers"},
        {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", ":3: bad vertex reference '3'"},
        {"v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2\n", ":4: a face needs at least three"},
    };
    for (const Case& c : cases) {
        std::ofstream(path) << c.text;
        TriangleMesh mesh;
        std::string error;
        EXPECT_FALSE(readObj(path, mesh, &error)) << c.text;
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        EXPECT_EQ(mesh.triangleCount(), 0u);
        EXPECT_TRUE(mesh.vertices.empty());
    }
    std::filesystem::remove(path);
    std::string error;
    TriangleMesh mesh;
    // The file was just removed, so this covers the failure to open it.
    EXPECT_FALSE(readObj(path, mesh, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace engine
