// Building navigation meshes and querying them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>

#include <unistd.h>

#include "engine/nav/NavObj.h"
#include "engine/nav/detail/Fnv.h"
#include "tests/engine/nav/NavTestLevels.h"

namespace engine {
namespace {

using navtest::addFloor;
using navtest::addQuad;
using navtest::buildMesh;
using navtest::floorWithBox;

// True when the xz segment a-b passes through the square |x|, |z| < half around the origin.
bool segmentCrossesSquare(Vec3 a, Vec3 b, float half) {
    // Tests 401 evenly spaced points, both ends included; on a 12 m segment they are 3 cm apart.
    // Height is ignored, and the strict comparison lets a segment run along the square's edge.
    for (int i = 0; i <= 400; ++i) {
        const Vec3 p = glm::mix(a, b, float(i) / 400.0f);
        if (std::fabs(p.x) < half && std::fabs(p.z) < half) return true;
    }
    return false;
}

TEST(NavBuild, FloorWithABoxBuildsASingleTileMesh) {
    const NavBuildResult r = buildNavMesh(floorWithBox(), {});
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_FALSE(r.data.empty());
    EXPECT_EQ(r.stats.tileCount, 1);
    // A square ring around a hole cannot be covered by fewer than four convex polygons.
    EXPECT_GT(r.stats.polyCount, 4);
    // Polygons are disabled only when seeds are given, and this level has none.
    EXPECT_EQ(r.stats.disabledPolyCount, 0);
    std::optional<NavMesh> mesh = NavMesh::load(r.data);
    ASSERT_TRUE(mesh);
    const NavMeshInfo info = mesh->info();
    // The count must survive the trip through the serialized data.
    EXPECT_EQ(info.polyCount, r.stats.polyCount);
    // The walkable area keeps one agent radius (3 cells) from the floor's edges, plus the
    // cell Recast's ledge filter drops at a drop-off.
    EXPECT_NEAR(info.boundsMin.x, -9.2f, 0.01f);
    // Three cells plus one, at 0.2 m each, make 0.8 m, so a floor ending at 10 gives 9.2.
    EXPECT_NEAR(info.boundsMax.z, 9.2f, 0.01f);
}

TEST(NavMeshQuery, PathGoesAroundTheBox) {
    std::optional<NavMesh> mesh = buildMesh(floorWithBox());
    ASSERT_TRUE(mesh);
    const NavPath path = mesh->findPath({-6, 0, 0}, {6, 0, 0});
    ASSERT_EQ(path.status, NavPathStatus::Complete);
    // The direct line is blocked, so there is at least one turn between start and end.
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(path.corners.front().x, -6.0f, 1e-3f);
    EXPECT_NEAR(path.corners.back().x, 6.0f, 1e-3f);
    for (std::size_t i = 1; i < path.corners.size(); ++i)
        EXPECT_FALSE(segmentCrossesSquare(path.corners[i - 1], path.corners[i], 1.0f))
            << "segment " << i;
    // Longer than the straight 12 m because of the detour, but short enough to rule out a
    // needlessly wide one.
    EXPECT_GT(path.length(), 12.0f);
    EXPECT_LT(path.length(), 13.5f);
}

TEST(NavMeshQuery, PathEndsOffTheMeshAreReported) {
    std::optional<NavMesh> mesh = buildMesh(floorWithBox());
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->findPath({50, 0, 50}, {6, 0, 0}).status, NavPathStatus::StartOffMesh);
    EXPECT_EQ(mesh->findPath({-6, 0, 0}, {50, 0, 50}).status, NavPathStatus::EndOffMesh);
    // A failed query returns no corners, so a caller cannot follow a leftover route by mistake.
    EXPECT_TRUE(mesh->findPath({50, 0, 50}, {6, 0, 0}).corners.empty());
}

struct OnMeshCase {
    const char* name;
    Vec3 point;
    bool onMesh;
};

TEST(NavMeshQuery, OnMeshTestFollowsTheWalkableArea) {
    std::optional<NavMesh> mesh = buildMesh(floorWithBox());
    ASSERT_TRUE(mesh);
    // Vertically the test is forgiving, up to somewhere between 1.5 and 2.5 m; horizontally it is
    // not. The box side is at x = 1, so 1.3 falls within the 0.6 m agent radius while 2.0 is
    // clear. At 9.8 there is still floor, but the mesh stops at 9.2.
    const OnMeshCase cases[] = {
        {"open floor", {5, 0, 5}, true},
        {"a little above the floor", {5, 1.5f, 5}, true},
        {"below the floor", {5, -1.5f, 5}, true},
        {"above the search box", {5, 2.5f, 5}, false},
        {"inside the box", {0, 0, 0}, false},
        {"beside the box, within the agent radius", {1.3f, 0, 0}, false},
        {"beside the box, clear of it", {2.0f, 0, 0}, true},
        {"past the floor's eroded edge", {9.8f, 0, 0}, false},
        {"far away", {50, 0, 50}, false},
    };
    for (const OnMeshCase& c : cases) EXPECT_EQ(mesh->isOnMesh(c.point), c.onMesh) << c.name;
}

TEST(NavMeshQuery, NearestPointSnapsOntoTheMesh) {
    std::optional<NavMesh> mesh = buildMesh(floorWithBox());
    ASSERT_TRUE(mesh);
    // 1.8 m past the mesh edge, so unlike the on-mesh test this query searches sideways too. Only
    // z and the height change; x stays at 5.
    const std::optional<Vec3> p = mesh->nearestPoint({5, 1, 11});
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 5.0f, 1e-3f);
    EXPECT_NEAR(p->y, 0.0f, 0.01f);
    EXPECT_NEAR(p->z, 9.2f, 0.01f);
    // More than 10 m from the mesh, outside the search range, which gives an empty result instead
    // of a far-off point.
    EXPECT_FALSE(mesh->nearestPoint({5, 1, 20}));
}

TEST(NavBuild, TallBoxLeavesNoFloorInsideIt) {
    // Recast only sees surfaces: the 4 m of free space inside the box would be a floor.
    NavGeometry g;
    addFloor(g, -10, -10, 10, 10);
    g.addBox({Vec3(0, 2, 0), Vec3(2, 2, 2)});
    std::optional<NavMesh> mesh = buildMesh(g);
    ASSERT_TRUE(mesh);
    EXPECT_FALSE(mesh->isOnMesh({0, 0, 0}));
    // The small search box keeps the query inside the 2 m half-width of the box; a larger one
    // could find the real floor outside and hide a floor left within.
    EXPECT_FALSE(mesh->nearestPoint({0, 0, 0}, {0.5f, 1.0f, 0.5f}));
    EXPECT_TRUE(mesh->isOnMesh({0, 4, 0}));  // its top is a surface; without seeds it stays
}

TEST(NavBuild, RotatedBoxCarvesItsOwnFootprintNotItsBounds) {
    NavGeometry g;
    addFloor(g, -10, -10, 10, 10);
    // Turned by 45 degrees, the half-width of 2 puts the corners on the axes at about 2.83 m.
    g.addBox({Vec3(0, 1, 0), Vec3(2, 1, 2), glm::angleAxis(glm::radians(45.0f), kVecUp)});
    std::optional<NavMesh> mesh = buildMesh(g);
    ASSERT_TRUE(mesh);
    EXPECT_FALSE(mesh->isOnMesh({0, 0, 0}));
    // Inside the turned box because |x| + |z| = 2.5 is below 2.83. At (2.2, 2.2) the sum is 4.4,
    // about 1.1 m out from the face, which is more than the agent's clearance.
    EXPECT_FALSE(mesh->isOnMesh({2.5f, 0, 0}));    // a corner of the turned box
    EXPECT_TRUE(mesh->isOnMesh({2.2f, 0, 2.2f}));  // inside its bounding box, outside the box
    const NavPath path = mesh->findPath({-6, 0, 0.5f}, {6, 0, 0.5f});
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    EXPECT_GT(path.length(), 12.5f);
}

// One level variant: which seeds and ramp to add, and which of the two surfaces should then remain
// on the mesh.
struct SeedCase {
    const char* name;
    bool seedOnFloor;
    bool seedOnTop;
    bool ramp;
    bool floorOnMesh;
    bool topOnMesh;
};

TEST(NavBuild, SeedsDisableWhatAgentsCannotReach) {
    const SeedCase cases[] = {
        {"no seeds keep everything", false, false, false, true, true},
        {"a floor seed drops the unreachable top", true, false, false, true, false},
        {"a ramp makes the top reachable", true, false, true, true, true},
        {"a top seed drops the floor", false, true, false, false, true},
    };
    for (const SeedCase& c : cases) {
        NavGeometry g;
        addFloor(g, -10, -10, 10, 10);
        g.addBox({Vec3(0, 0.5f, 0), Vec3(3, 0.5f, 3)});  // 1 m high: too high to step onto
        // The ramp drops 1 m over 4 m, about 14 degrees, which is gentle enough to walk. Its
        // corner order makes it face up; reversed, it would count as an underside.
        if (c.ramp) addQuad(g, {3, 1, -1.5f}, {3, 1, 1.5f}, {7, 0, 1.5f}, {7, 0, -1.5f});
        if (c.seedOnFloor) g.addSeed({-8, 0, -8});
        if (c.seedOnTop) g.addSeed({0, 1, 0});
        const NavBuildResult r = buildNavMesh(g, {});
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.message;
        // Something is disabled exactly when one of the two surfaces is expected to be gone.
        EXPECT_EQ(r.stats.disabledPolyCount > 0, !(c.floorOnMesh && c.topOnMesh)) << c.name;
        std::optional<NavMesh> mesh = NavMesh::load(r.data);
        ASSERT_TRUE(mesh) << c.name;
        // Probes a different corner than the seed's, so the whole connected floor must survive and
        // not just the polygon under the seed.
        EXPECT_EQ(mesh->isOnMesh({-8, 0, 8}), c.floorOnMesh) << c.name;
        EXPECT_EQ(mesh->isOnMesh({0, 1, 0}), c.topOnMesh) << c.name;
        // Without a ramp both surfaces can be on the mesh and still be unconnected, so a complete
        // path is only required when the ramp exists.
        if (c.floorOnMesh && c.topOnMesh && c.ramp) {
            EXPECT_EQ(mesh->findPath({-8, 0, -8}, {0, 1, 0}).status, NavPathStatus::Complete)
                << c.name;
        }
    }
}

TEST(NavBuild, GeometryWithoutAWalkableSurfaceHasNoMesh) {
    struct Case {
        const char* name;
        void (*make)(NavGeometry&);
    };
    // Each surface fails for its own reason. The slope rises 3.46 m over 2 m, which is 60 degrees,
    // and faces up, so only its steepness counts against it. The last box has a top 0.8 m wide,
    // and taking the 0.6 m agent radius off every side leaves nothing.
    const Case cases[] = {
        {"nothing", [](NavGeometry&) {}},
        {"a wall",
         [](NavGeometry& g) {
             addQuad(g, {0, 0, -5}, {0, 3, -5}, {0, 3, 5}, {0, 0, 5});
         }},
        {"a 60 degree slope",
         [](NavGeometry& g) {
             addQuad(g, {0, 0, -5}, {0, 0, 5}, {2, 3.46f, 5}, {2, 3.46f, -5});
         }},
        {"a floor facing down",
         [](NavGeometry& g) {
             addQuad(g, {-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5});
         }},
        {"a box too small to stand on",
         [](NavGeometry& g) {
             g.addBox({Vec3(0, 0.5f, 0), Vec3(0.4f)});
         }},
    };
    for (const Case& c : cases) {
        NavGeometry g;
        c.make(g);
        const NavBuildResult r = buildNavMesh(g, {});
        // Having nothing to walk on is a separate outcome from invalid input, even for completely
        // empty geometry.
        EXPECT_EQ(r.status, NavBuildStatus::NoWalkableSurface) << c.name << ": " << r.message;
        EXPECT_TRUE(r.data.empty()) << c.name;
        EXPECT_FALSE(NavMesh::load(r.data)) << c.name;
    }
}

TEST(NavBuild, BadSettingsNameTheField) {
    struct Case {
        const char* field;
        void (*change)(NavBuildSettings&);
    };
    // Each entry breaks one field. NaN needs its own case because ordinary range comparisons with
    // it are false, and 7 vertices exceed Detour's limit of 6 per polygon.
    const Case cases[] = {
        {"cellSize", [](NavBuildSettings& s) { s.cellSize = 0; }},
        {"cellHeight", [](NavBuildSettings& s) { s.cellHeight = std::nanf(""); }},
        {"agentHeight", [](NavBuildSettings& s) { s.agentHeight = 0.2f; }},
        {"agentMaxClimb", [](NavBuildSettings& s) { s.agentMaxClimb = 3.0f; }},
        {"maxSlope", [](NavBuildSettings& s) { s.maxSlope = 90; }},
        {"maxVertsPerPoly", [](NavBuildSettings& s) { s.maxVertsPerPoly = 7; }},
        {"detailSampleDistance", [](NavBuildSettings& s) { s.detailSampleDistance = 0.1f; }},
        {"tileSize", [](NavBuildSettings& s) { s.tileSize = 8; }},
    };
    for (const Case& c : cases) {
        // Starting again from the defaults means only the changed field can be the one named in
        // the message.
        NavBuildSettings s;
        c.change(s);
        const NavBuildResult r = buildNavMesh(floorWithBox(), s);
        EXPECT_EQ(r.status, NavBuildStatus::InvalidSettings) << c.field;
        EXPECT_NE(r.message.find(c.field), std::string::npos) << r.message;
    }
}

TEST(NavBuild, BadGeometryIsRejectedWithItsPlace) {
    NavGeometry g;
    const Vec3 v[3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    // The first triangle is valid; the second refers to vertex 3, but only 0 to 2 exist.
    const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_FALSE(g.addTriangles(v, idx));
    // The call is all or nothing: the valid first triangle is not kept either.
    EXPECT_TRUE(g.triangleCount() == 0);
    EXPECT_FALSE(g.addBox({Vec3(0), Vec3(1, -1, 1)}));
    // The geometry remembers that adding failed, so a caller who ignored the return values still
    // gets an error here. The triangle's message must survive the box failure that came after it.
    const NavBuildResult r = buildNavMesh(g, {});
    EXPECT_EQ(r.status, NavBuildStatus::InvalidGeometry);
    EXPECT_NE(r.message.find("triangle 1 uses vertex 3"), std::string::npos) << r.message;
}

TEST(NavBuild, TiledMeshWorksLikeASingleTile) {
    NavGeometry g;
    addFloor(g, -20, -20, 20, 20);
    std::vector<Vec3> boxes;
    for (int i = -2; i <= 2; ++i) {
        // Centres run diagonally from (-14, -6) to (14, 6), which spreads the obstacles over
        // several tiles.
        boxes.emplace_back(float(i) * 7.0f, 1.0f, float(i) * 3.0f);
        g.addBox({boxes.back(), Vec3(1.5f, 1, 1.5f)});
    }
    NavBuildSettings tiled;
    tiled.tileSize = 48;  // 9.6 m
    const NavBuildResult r = buildNavMesh(g, tiled);
    ASSERT_TRUE(r.ok()) << r.message;
    // 40 m divided by 9.6 m is about 4.2, rounded up to 5 tiles per axis and 25 in all.
    EXPECT_EQ(r.stats.tilesX, 5);
    EXPECT_EQ(r.stats.tileCount, 25);
    std::optional<NavMesh> tiledMesh = NavMesh::load(r.data);
    std::optional<NavMesh> single = buildMesh(g);
    ASSERT_TRUE(tiledMesh && single);
    EXPECT_EQ(tiledMesh->info().tileCount, 25);
    // Both meshes must meet the same expectations, so a fault at the tile seams would show up
    // against the single-tile mesh.
    for (const NavMesh* mesh : {&*tiledMesh, &*single}) {
        for (const auto& [a, b] : {std::pair<Vec3, Vec3>{{-18, 0, -18}, {18, 0, 18}},
                                   {{-18, 0, 17}, {17, 0, -18}},
                                   {{-7, 0, -6}, {7, 0, 6}}}) {
            const NavPath path = mesh->findPath(a, b);
            ASSERT_EQ(path.status, NavPathStatus::Complete);
            // Detour's search is not shortest-path over corners, but it stays close.
            EXPECT_LT(path.length(), 1.3f * glm::distance(a, b));
            for (std::size_t i = 1; i < path.corners.size(); ++i) {
                for (const Vec3& box : boxes) {
                    // Subtracting the box centre moves the segment into the frame around the
                    // origin that the helper expects. The shifted height does not matter there.
                    EXPECT_FALSE(segmentCrossesSquare(path.corners[i - 1] - box,
                                                      path.corners[i] - box, 1.5f));
                }
            }
        }
        for (const Vec3& box : boxes) EXPECT_FALSE(mesh->isOnMesh({box.x, 0, box.z}));
    }
}

TEST(NavBuild, BuildsOnWorkerThreadsAlikeAndAtOnce) {
    const NavGeometry g = floorWithBox();
    const NavBuildResult serial = buildNavMesh(g, {});
    // The async policy forces real threads; the default could run the work lazily inside get().
    // Both tasks share g by reference, so a build must only read its geometry.
    auto a = std::async(std::launch::async, [&] { return buildNavMesh(g, {}); });
    auto b = std::async(std::launch::async, [&] { return buildNavMesh(g, {}); });
    const NavBuildResult ra = a.get(), rb = b.get();
    ASSERT_TRUE(serial.ok() && ra.ok() && rb.ok());
    // Equal data, not just equal statistics: the result may not depend on the thread or on what
    // runs beside it.
    EXPECT_EQ(ra.data, serial.data);
    EXPECT_EQ(rb.data, serial.data);
}

TEST(NavMeshQuery, RaycastStopsAtTheFirstBorder) {
    std::optional<NavMesh> mesh = buildMesh(floorWithBox());
    ASSERT_TRUE(mesh);
    const NavRaycastHit blocked = mesh->raycast({-6, 0, 0}, {6, 0, 0});
    EXPECT_TRUE(blocked.hit);
    // The box side at x = -1 plus the 0.6 m agent radius puts the border at -1.6; the tolerance
    // allows about one cell of rounding.
    EXPECT_NEAR(blocked.point.x, -1.6f, 0.21f);
    EXPECT_NEAR(std::fabs(blocked.normal.x), 1.0f, 0.05f);
    // A lane at z = 6 misses the box, and an unobstructed ray reports its own end as the point.
    const NavRaycastHit clear = mesh->raycast({-6, 0, 6}, {6, 0, 6});
    EXPECT_FALSE(clear.hit);
    EXPECT_NEAR(clear.point.x, 6.0f, 1e-3f);
    // A ray starting off the mesh also reports no hit, so a false hit does not by itself mean the
    // way is clear.
    EXPECT_FALSE(mesh->raycast({50, 0, 0}, {60, 0, 0}).hit);
}

TEST(NavMeshQuery, RandomPointsLieOnTheMeshAndRepeat) {
    std::optional<NavMesh> mesh = buildMesh(floorWithBox());
    ASSERT_TRUE(mesh);
    // r1 and r2 share a seed and must yield the same points. The third generator keeps the draws
    // for the nearby points from pushing those two out of step.
    navtest::Lcg r1{7}, r2{7}, r3{11};
    for (int i = 0; i < 50; ++i) {
        // Passing a reference lets the draws advance r1 itself, so the sequence continues from one
        // iteration to the next.
        const std::optional<Vec3> p = mesh->randomPoint(std::ref(r1));
        ASSERT_TRUE(p);
        EXPECT_TRUE(mesh->isOnMesh(*p)) << p->x << " " << p->z;
        const std::optional<Vec3> q = mesh->randomPoint(std::ref(r2));
        ASSERT_TRUE(q);
        EXPECT_EQ(*p, *q);
        const std::optional<Vec3> near = mesh->randomPointAround({-5, 0, -5}, 2.0f, std::ref(r3));
        ASSERT_TRUE(near);
        // The bound is looser than the 2 m radius passed in, which is not treated as a hard limit
        // on the distance.
        EXPECT_LT(glm::distance(*near, Vec3(-5, 0, -5)), 8.0f);
    }
    EXPECT_TRUE(mesh->randomPoint([] { return 1.0f; }));  // out-of-range generators stay safe
}

// Offsets into the blob that NavMeshData.h documents, and Detour's dtMeshHeader (15 ints, then
// floats), to damage a tile while keeping the checksum right.
constexpr std::size_t kFirstTile = 48 + 4;
// Six 4-byte ints precede this count in the tile header, and the vertex count comes right after
// it.
constexpr std::size_t kPolyCountField = kFirstTile + 6 * 4;
constexpr std::size_t kVertCountField = kFirstTile + 7 * 4;
// 15 ints and 10 floats of 4 bytes each; the tile's vertices start after them.
constexpr std::size_t kTileHeaderSize = 100;

// The last 8 bytes hold the checksum of everything before them. Recomputing it lets a damaged blob
// get past the checksum test, so that the deeper checks are what rejects it. The blob must be at
// least 8 bytes long.
void resign(std::vector<std::uint8_t>& bytes) {
    const std::uint64_t sum = nav_detail::fnv1a64(bytes.data(), bytes.size() - 8);
    std::memcpy(bytes.data() + bytes.size() - 8, &sum, 8);
}

TEST(NavMeshData, DamagedBlobsAreRejected) {
    const NavBuildResult r = buildNavMesh(floorWithBox(), {});
    ASSERT_TRUE(r.ok());
    const std::vector<std::uint8_t>& good = r.data.bytes();
    // Shows that the untouched blob is accepted, so each rejection below is due to its damage.
    ASSERT_TRUE(NavMeshData::fromBytes(good));
    std::int32_t vertCount = 0;
    std::memcpy(&vertCount, good.data() + kVertCountField, 4);

    // A blob together with a piece of text its error must contain, so a rejection for the wrong
    // reason also fails.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* expect;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "too short"});
    cases.push_back({"truncated",
                     std::vector<std::uint8_t>(good.begin(), good.begin() + long(good.size() / 2)),
                     "checksum"});
    cases.push_back({"one flipped byte", good, "checksum"});
    // Flips a single bit and leaves the checksum as it was, which is what should catch it.
    cases.back().bytes[good.size() / 2] ^= 0x10;
    cases.push_back({"wrong magic", good, "magic"});
    // Not re-signed either, yet the error must mention the magic: that check has to come before
    // the checksum.
    cases.back().bytes[0] ^= 0xff;
    cases.push_back({"a vertex count that does not fit", good, "bytes"});
    {
        // One extra vertex claims 12 more bytes than the tile has.
        const std::int32_t more = vertCount + 1;
        std::memcpy(cases.back().bytes.data() + kVertCountField, &more, 4);
        resign(cases.back().bytes);
    }
    cases.push_back({"polygon counts that disagree", good, "inconsistent"});
    {
        std::int32_t polys = 0;
        std::memcpy(&polys, good.data() + kPolyCountField, 4);
        // Raises only this count, leaving the tile's other counts and contents as they were.
        polys += 1;
        std::memcpy(cases.back().bytes.data() + kPolyCountField, &polys, 4);
        resign(cases.back().bytes);
    }
    cases.push_back({"a polygon using a vertex past the tile", good, "polygon 0"});
    {
        // dtPoly: u32 firstLink, then u16 verts[6].
        const std::size_t firstPolyVerts =
            kFirstTile + kTileHeaderSize + std::size_t(vertCount) * 12 + 4;
        // 65520 is far above the number of vertices in this small tile. The offset skips the tile
        // header, 12 bytes per vertex and the 4-byte link, so the write lands on the first vertex
        // index of polygon 0, the one the error must name.
        const std::uint16_t bad = 0xfff0;
        std::memcpy(cases.back().bytes.data() + firstPolyVerts, &bad, 2);
        resign(cases.back().bytes);
    }
    for (Case& c : cases) {
        std::string error;
        EXPECT_FALSE(NavMeshData::fromBytes(c.bytes, &error)) << c.name;
        EXPECT_NE(error.find(c.expect), std::string::npos) << c.name << ": " << error;
    }
}

TEST(NavObj, LoadsALevelMeshThatBuilds) {
    // Built from the source directory macro, so the test does not depend on the working directory.
    const std::filesystem::path path =
        std::filesystem::path(SORTIE_SOURCE_DIR) / "bench/nav/meshes/nav_test.obj";
    NavGeometry g;
    std::string error;
    ASSERT_TRUE(loadObjInto(g, path, &error)) << error;
    EXPECT_GE(g.triangleCount(), 792u);
    NavBuildSettings s;
    // Coarser than the 0.2 m cells used by the other builds here.
    s.cellSize = 0.3f;
    s.cellHeight = 0.2f;
    const NavBuildResult r = buildNavMesh(g, s);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_GT(r.stats.polyCount, 100);
}

}  // namespace
}  // namespace engine
