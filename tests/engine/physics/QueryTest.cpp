// Ray, line, sphere and overlap queries of the physics world.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/engine/physics/PhysicsTestUtil.h"

namespace engine {
namespace {

using physics_test::addBox;
using physics_test::ErrorCapture;

// Places boxes and other shapes at known positions and checks which colliders the queries report,
// at what distance and in what order. Each test owns its world, so slots and handles start afresh.
// Where a test changes a collider's pose, layer, trigger flag or enabled state, it queries again
// straight away with no update in between, so the change must take effect at once. Bad handles and
// bad descriptions are checked through the error lines that ErrorCapture collects.
constexpr float kTolerance = 1e-3f;

// Unit walls across the +x axis at x = 2, 4, 6, ... created in a shuffled order so that creation
// order, slot order and distance order all differ.
struct WallRow {
    PhysicsWorld world;
    std::vector<ColliderId> walls;  // by distance

    explicit WallRow(int count) {
        std::vector<int> order(count);
        // Gives 3, 0, 7, 4, 1, 8, 5, 2, 9, 6 for 10 walls. It reaches every index only when count
        // is not a multiple of 7; with 7 each entry would be 3 and the other walls would never be
        // created.
        for (int i = 0; i < count; ++i) order[i] = (i * 7 + 3) % count;  // a permutation for 10
        // Sized up front because walls are stored by distance index while they are created in
        // another order.
        walls.resize(count);
        for (int i : order) {
            // Wall i has its near face at 2(i + 1) - 0.1, so 1.9, 3.9, 5.9 and so on, and carries
            // 100 + i as user data.
            walls[i] = addBox(world, Vec3(2.0f * (i + 1), 0.0f, 0.0f), Vec3(0.2f, 2.0f, 2.0f), 0,
                              false, 100 + i);
        }
    }
};

TEST(PhysicsQuery, RayHitsTheNearestColliderWithPointNormalAndUserData) {
    WallRow row(3);
    const auto hit = row.world.raycast(Vec3(0.0f), kVecRight);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, row.walls[0]);
    EXPECT_EQ(hit->userData, 100u);
    EXPECT_NEAR(hit->distance, 1.9f, kTolerance);
    EXPECT_NEAR(hit->point.x, 1.9f, kTolerance);
    EXPECT_NEAR(hit->normal.x, -1.0f, kTolerance);
    // The nearest face is at 1.9, just beyond this limit.
    EXPECT_FALSE(row.world.raycast(Vec3(0.0f), kVecRight, 1.8f)) << "stops at its distance";
    EXPECT_FALSE(row.world.raycast(Vec3(0.0f), kVecLeft));
    EXPECT_FALSE(row.world.raycast(Vec3(0.0f), Vec3(0.0f))) << "a zero direction hits nothing";
}

TEST(PhysicsQuery, RayPassesADisabledColliderAndHitsTheOneBehind) {
    WallRow row(2);
    row.world.setEnabled(row.walls[0], false);
    auto hit = row.world.raycast(Vec3(0.0f), kVecRight);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, row.walls[1]);
    // raycastAll has to leave the disabled wall out too, not just report it later.
    EXPECT_EQ(row.world.raycastAll(Vec3(0.0f), kVecRight).size(), 1u);

    row.world.setEnabled(row.walls[0], true);
    hit = row.world.raycast(Vec3(0.0f), kVecRight);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, row.walls[0]);

    // Posed while disabled, it comes back where it was put.
    row.world.setEnabled(row.walls[0], false);
    row.world.setPose(row.walls[0], Vec3(2.0f, 10.0f, 0.0f), kQuatIdentity);
    row.world.setEnabled(row.walls[0], true);
    // The wall now spans y = 9 to 11, so a ray at y = 0 passes below it and reaches the second
    // wall, while the ray at y = 10 meets it.
    EXPECT_EQ(row.world.raycast(Vec3(0.0f), kVecRight)->collider, row.walls[1]);
    EXPECT_EQ(row.world.raycast(Vec3(0.0f, 10.0f, 0.0f), kVecRight)->collider, row.walls[0]);
}

TEST(PhysicsQuery, RaycastAllReturnsOneHitPerColliderSortedByDistance) {
    WallRow row(10);
    // A mesh plate crossed twice by the ray (two triangles facing each other) counts once.
    auto plate = std::make_shared<TriangleMeshData>();
    plate->vertices = {{0, -1, -1},    {0, 1, -1},    {0, 1, 1},    {0, -1, 1},
                       {0.1f, -1, -1}, {0.1f, 1, -1}, {0.1f, 1, 1}, {0.1f, -1, 1}};
    // The plate at x = 0 faces +x and the one at x = 0.1 faces -x, so the ray meets the first from
    // behind. The expected distance of 5.0 rather than 5.1 shows that this back side counts as the
    // hit.
    plate->indices = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6};
    ColliderDesc desc;
    desc.shape = TriangleMeshShape{plate};
    desc.position = Vec3(5.0f, 0.0f, 0.0f);
    const ColliderId mesh = row.world.createCollider(desc);
    ASSERT_TRUE(mesh);

    const auto hits = row.world.raycastAll(Vec3(0.0f), kVecRight, 100.0f);
    // Ten walls and one plate. In order of distance: 1.9, 3.9, the plate at 5.0, then 5.9 and on
    // to the last wall at 19.9.
    ASSERT_EQ(hits.size(), 11u);
    EXPECT_TRUE(std::is_sorted(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        return a.distance < b.distance;
    }));
    EXPECT_EQ(hits[0].collider, row.walls[0]);
    EXPECT_EQ(hits[2].collider, mesh);
    EXPECT_NEAR(hits[2].distance, 5.0f, kTolerance);
    EXPECT_EQ(hits[10].collider, row.walls[9]);
    for (const auto& hit : hits) {
        // The ray runs from the origin along +x, so x and distance have to agree.
        EXPECT_NEAR(hit.point.x, hit.distance, kTolerance);
        EXPECT_NEAR(glm::length(hit.normal), 1.0f, kTolerance);
    }
}

// Layers as a game might number them; the engine gives meaning to Default and IgnoreRaycast only.
namespace gameLayers {
constexpr int kUi = 5;
constexpr int kNpcBody = 10;
constexpr int kHitBox = 11;
constexpr int kObstacle = 13;
constexpr int kTerrain = 20;
// Leaves out kUi, which lets the mask test hide the NPC by moving it to that layer.
constexpr uint32_t kNpcSearch =
    layers::mask({layers::kDefault, kNpcBody, kHitBox, kObstacle, kTerrain});
}  // namespace gameLayers

// expectedWall is an index into the ids list of the test, which is not in order of distance.
struct MaskCase {
    const char* name;
    uint32_t mask;
    int expectedWall;  // -1: no hit
};

TEST(PhysicsQuery, LayerMaskSelectsWhichLayersAreHit) {
    PhysicsWorld world;
    const ColliderId npc = addBox(world, Vec3(2, 0, 0), Vec3(0.2f, 2, 2), gameLayers::kNpcBody);
    const ColliderId glass = addBox(world, Vec3(4, 0, 0), Vec3(0.2f, 2, 2), gameLayers::kObstacle);
    const ColliderId hidden =
        addBox(world, Vec3(1, 0, 0), Vec3(0.2f, 2, 2), layers::kIgnoreRaycast);
    const ColliderId wall = addBox(world, Vec3(6, 0, 0), Vec3(0.2f, 2, 2), layers::kDefault);
    const ColliderId viewModel = addBox(world, Vec3(0.5f, 0, 0), Vec3(0.2f, 2, 2), 31);
    // Along the ray the order is viewModel, hidden, npc, glass, wall, that is 4, 2, 0, 1, 3.
    const std::vector<ColliderId> ids{npc, glass, hidden, wall, viewModel};

    const MaskCase cases[] = {
        {"all layers", layers::kAll, 4},
        {"default raycast layers skip IgnoreRaycast only", layers::kDefaultRaycast, 4},
        {"layer 31 excluded", layers::kAll & ~layers::bit(31), 2},
        {"npc search mask", gameLayers::kNpcSearch, 0},
        {"obstacles only", layers::bit(gameLayers::kObstacle), 1},
        {"default and terrain", layers::mask({layers::kDefault, gameLayers::kTerrain}), 3},
        {"empty mask", 0u, -1},
    };
    // The answer is the first collider along the ray whose layer is in the mask. Without layer 31
    // viewModel drops out and hidden, index 2, comes next; the NPC mask lacks the IgnoreRaycast
    // layer as well, which leaves npc, index 0.
    for (const auto& c : cases) {
        const auto hit = world.raycast(Vec3(0.0f), kVecRight, 100.0f, c.mask);
        if (c.expectedWall < 0) {
            EXPECT_FALSE(hit) << c.name;
        } else {
            ASSERT_TRUE(hit) << c.name;
            EXPECT_EQ(hit->collider, ids[c.expectedWall]) << c.name;
        }
    }
    // npc, glass and wall; the other two are on layers outside the mask.
    EXPECT_EQ(world.raycastAll(Vec3(0.0f), kVecRight, 100.0f, gameLayers::kNpcSearch).size(), 3u);

    // A collider moved to another layer is filtered by its new layer at once.
    world.setLayer(npc, gameLayers::kUi);
    EXPECT_EQ(world.layer(npc), gameLayers::kUi);
    EXPECT_EQ(world.raycast(Vec3(0.0f), kVecRight, 100.0f, gameLayers::kNpcSearch)->collider, glass);
    EXPECT_EQ(world.raycast(Vec3(0.0f), kVecRight, 100.0f, layers::bit(gameLayers::kUi))->collider,
              npc);
}

TEST(PhysicsQuery, TriggersAreSeenOnlyInCollideMode) {
    PhysicsWorld world;
    const ColliderId trigger = addBox(world, Vec3(2, 0, 0), Vec3(1, 2, 2), 0, true);
    const ColliderId wall = addBox(world, Vec3(4, 0, 0), Vec3(0.2f, 2, 2));

    auto hit = world.raycast(Vec3(0.0f), kVecRight);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, wall);
    hit = world.raycast(Vec3(0.0f), kVecRight, 100.0f, layers::kAll, TriggerMode::Collide);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, trigger);

    EXPECT_EQ(world.raycastAll(Vec3(0.0f), kVecRight).size(), 1u);
    EXPECT_EQ(
        world.raycastAll(Vec3(0.0f), kVecRight, 100.0f, layers::kAll, TriggerMode::Collide).size(),
        2u);
    // Sphere casts and overlaps skip triggers by default just as rays do.
    EXPECT_EQ(world.sphereCast(Vec3(0.0f), 0.3f, kVecRight)->collider, wall);
    EXPECT_EQ(world.overlapSphere(Vec3(2, 0, 0), 0.2f).size(), 0u);
    EXPECT_EQ(world.overlapSphere(Vec3(2, 0, 0), 0.2f, layers::kAll, TriggerMode::Collide),
              std::vector<ColliderId>{trigger});

    // Turning the trigger solid makes plain queries see it.
    world.setTrigger(trigger, false);
    EXPECT_EQ(world.raycast(Vec3(0.0f), kVecRight)->collider, trigger);
}

TEST(PhysicsQuery, MovedColliderIsSeenByTheNextRay) {
    PhysicsWorld world;
    const ColliderId box = addBox(world, Vec3(0, 0, 5), Vec3(1.0f));
    ASSERT_TRUE(world.raycast(Vec3(0.0f), kVecForward));

    world.setPose(box, Vec3(10, 0, 5), kQuatIdentity);
    EXPECT_FALSE(world.raycast(Vec3(0.0f), kVecForward));
    auto hit = world.raycast(Vec3(10, 0, 0), kVecForward);
    ASSERT_TRUE(hit);
    // The box is 1 m deep around z = 5, so its near face is at 4.5.
    EXPECT_NEAR(hit->distance, 4.5f, kTolerance);

    // Scale and rotation apply too: a 1 x 1 x 1 box scaled 4 along its local x, turned 90 degrees
    // about y, is 4 deep along world z.
    world.setPose(box, Vec3(10, 0, 5), glm::angleAxis(glm::radians(90.0f), kVecUp),
                  Vec3(4.0f, 1.0f, 1.0f));
    hit = world.raycast(Vec3(10, 0, 0), kVecForward);
    ASSERT_TRUE(hit);
    // Half of 4 m in front of z = 5 gives 3. If the scale were applied after the turn it would
    // stretch world x instead, and the distance would stay 4.5.
    EXPECT_NEAR(hit->distance, 3.0f, kTolerance);
    const auto bounds = world.bounds(box);
    ASSERT_TRUE(bounds);
    EXPECT_NEAR(bounds->max.z - bounds->min.z, 4.0f, 0.1f);
}

struct ShapeCase {
    const char* name;
    ColliderShape shape;
    Vec3 scale;
    float expectedTop;  // world y of the top surface at x = z = 0
};

TEST(PhysicsQuery, ShapesScaleWithTheirPose) {
    auto quad = std::make_shared<TriangleMeshData>();
    // Off-centre, so that the probing ray does not run down the diagonal between the triangles.
    quad->vertices = {{-1, 0.5f, -1}, {1.5f, 0.5f, -1}, {1.5f, 0.5f, 1}, {-1, 0.5f, 1}};
    // Both triangles are wound to face up, towards the ray, as the check of normal.y expects.
    quad->indices = {0, 2, 1, 0, 3, 2};
    // Scale acts on the centre offset as well as the size: the scaled box has its top at (1 + 1) *
    // 3 = 6. A sphere stays round, 0.5 * 3 = 1.5. A capsule's height includes its caps, so 3 m
    // along y tops out at 1.5, and at 3.0 with y scaled by 2; lying along x only its radius of 0.5
    // counts.
    const ShapeCase cases[] = {
        {"box", BoxShape{Vec3(0, 1, 0), Vec3(1, 2, 1)}, Vec3(1, 1, 1), 2.0f},
        {"box scaled", BoxShape{Vec3(0, 1, 0), Vec3(1, 2, 1)}, Vec3(1, 3, 1), 6.0f},
        {"sphere takes the largest scale", SphereShape{Vec3(0.0f), 0.5f}, Vec3(1, 2, 3), 1.5f},
        {"capsule along y", CapsuleShape{Vec3(0.0f), 0.5f, 3.0f, 1}, Vec3(1, 1, 1), 1.5f},
        {"capsule along x", CapsuleShape{Vec3(0.0f), 0.5f, 3.0f, 0}, Vec3(1, 1, 1), 0.5f},
        {"capsule scaled", CapsuleShape{Vec3(0.0f), 0.5f, 3.0f, 1}, Vec3(1, 2, 1), 3.0f},
        {"mesh", TriangleMeshShape{quad}, Vec3(1, 1, 1), 0.5f},
        {"mesh scaled", TriangleMeshShape{quad}, Vec3(2, 4, 2), 2.0f},
    };
    for (const auto& c : cases) {
        // A fresh world for each case, since all the shapes stand at the origin and would hide one
        // another.
        PhysicsWorld world;
        ColliderDesc desc;
        desc.shape = c.shape;
        desc.scale = c.scale;
        const ColliderId id = world.createCollider(desc);
        ASSERT_TRUE(id) << c.name;
        const auto hit = world.raycast(Vec3(0, 20, 0), kVecDown);
        ASSERT_TRUE(hit) << c.name;
        EXPECT_NEAR(hit->point.y, c.expectedTop, 2e-3f) << c.name;
        EXPECT_NEAR(hit->normal.y, 1.0f, 1e-2f) << c.name;
    }
}

TEST(PhysicsQuery, RayStartingInsideAConvexShapeDoesNotReportIt) {
    PhysicsWorld world;
    addBox(world, Vec3(0.0f), Vec3(2.0f));
    const ColliderId far = addBox(world, Vec3(5, 0, 0), Vec3(1.0f));
    // Starts at the centre of the 2 m box. That box is left out altogether, exit side included,
    // and the ray goes on to the next one.
    const auto hit = world.raycast(Vec3(0.0f), kVecRight);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, far);
}

TEST(PhysicsQuery, LinecastStopsAtItsEndPoint) {
    PhysicsWorld world;
    const ColliderId wall = addBox(world, Vec3(5, 0, 0), Vec3(1.0f));
    // The near face is at 4.5, so a line to x = 4 falls short and a line to x = 6 crosses it.
    EXPECT_FALSE(world.linecast(Vec3(0.0f), Vec3(4, 0, 0)));
    const auto hit = world.linecast(Vec3(0.0f), Vec3(6, 0, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, wall);
    // In metres from the start, not a fraction of the 6 m line.
    EXPECT_NEAR(hit->distance, 4.5f, kTolerance);
    // A line of no length has no direction and hits nothing.
    EXPECT_FALSE(world.linecast(Vec3(1.0f), Vec3(1.0f)));
}

TEST(PhysicsQuery, SphereCastFindsWhatARayWouldMiss) {
    PhysicsWorld world;
    const ColliderId box = addBox(world, Vec3(5, 0.8f, 0), Vec3(1.0f));  // bottom at y = 0.3
    EXPECT_FALSE(world.raycast(Vec3(0.0f), kVecRight));
    // The edge lies 0.3 above the path of the centre, so contact comes sqrt(0.5 * 0.5 - 0.3 * 0.3)
    // = 0.4 before the face, after 4.1 m of travel. The 3 m cast below stops before that.
    const auto hit = world.sphereCast(Vec3(0.0f), 0.5f, kVecRight, 10.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, box);
    // The sphere meets the bottom edge where its centre is 0.4 from the box face (boxes have
    // edges rounded by a few millimetres).
    EXPECT_NEAR(hit->distance, 4.5f - 0.4f, 0.005f);
    EXPECT_NEAR(hit->point.x, 4.5f, 0.02f);
    EXPECT_FALSE(world.sphereCast(Vec3(0.0f), 0.5f, kVecRight, 3.0f));
    // With a radius of 0.2 the sphere passes under the bottom at 0.3.
    EXPECT_FALSE(world.sphereCast(Vec3(0.0f), 0.2f, kVecRight, 10.0f));
}

TEST(PhysicsQuery, OverlapSphereListsTouchingCollidersInSlotOrder) {
    PhysicsWorld world;
    const ColliderId a = addBox(world, Vec3(1, 0, 0), Vec3(1.0f));
    const ColliderId b = addBox(world, Vec3(-1, 0, 0), Vec3(1.0f));
    addBox(world, Vec3(0, 0, 3), Vec3(1.0f));
    // Both faces are 0.5 from the centre, so distance cannot decide the order. In a new world the
    // slots follow creation, which puts a before b.
    EXPECT_EQ(world.overlapSphere(Vec3(0.0f), 0.6f), (std::vector<ColliderId>{a, b}));
    EXPECT_EQ(world.overlapSphere(Vec3(0.0f), 0.4f), std::vector<ColliderId>{});
}

TEST(PhysicsQuery, DestroyedHandlesStayInvalidAndLogOneError) {
    PhysicsWorld world;
    const ColliderId first = addBox(world, Vec3(2, 0, 0), Vec3(1.0f));
    world.destroyCollider(first);
    EXPECT_FALSE(world.isValid(first));
    EXPECT_FALSE(world.raycast(Vec3(0.0f), kVecRight));

    const ColliderId second = addBox(world, Vec3(4, 0, 0), Vec3(1.0f));
    EXPECT_EQ(second.index, first.index) << "the slot is reused";
    // The index is the same, so the handle must hold something more that tells the old collider
    // from the new one.
    EXPECT_NE(second, first);
    EXPECT_EQ(world.colliderCount(), 1u);

    // Starts only now, so the single line expected below comes from the setPose call.
    ErrorCapture errors;
    world.setPose(first, Vec3(0.0f), kQuatIdentity);
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_NE(errors.lines[0].find("setPose"), std::string::npos) << errors.lines[0];
    // Had the old handle moved the box to the origin, this ray would start inside it and not
    // report it.
    EXPECT_EQ(world.raycast(Vec3(0.0f), kVecRight)->collider, second) << "second did not move";
}

TEST(PhysicsQuery, MalformedDescriptionsAreRejectedWithAnError) {
    auto badIndex = std::make_shared<TriangleMeshData>();
    badIndex->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // Three vertices allow indices 0 to 2, so 3 is the first one out of range.
    badIndex->indices = {0, 1, 3};
    auto notTriangles = std::make_shared<TriangleMeshData>();
    notTriangles->vertices = badIndex->vertices;
    notTriangles->indices = {0, 1};

    struct Case {
        const char* name;
        ColliderDesc desc;
    };
    std::vector<Case> cases;
    // Each description spoils one field and leaves the rest at their defaults, so a rejection
    // points to that field. Layers end at 31, the last bit of a 32-bit mask.
    cases.push_back({"layer 32", {.layer = 32}});
    cases.push_back({"negative box", {.shape = BoxShape{Vec3(0.0f), Vec3(-1.0f)}}});
    cases.push_back({"zero sphere", {.shape = SphereShape{Vec3(0.0f), 0.0f}}});
    cases.push_back({"capsule axis 3", {.shape = CapsuleShape{Vec3(0.0f), 0.5f, 2.0f, 3}}});
    cases.push_back({"mesh without data", {.shape = TriangleMeshShape{}}});
    cases.push_back({"index past the vertices", {.shape = TriangleMeshShape{badIndex}}});
    cases.push_back({"indices not in threes", {.shape = TriangleMeshShape{notTriangles}}});
    cases.push_back({"zero rotation", {.rotation = Quat(0, 0, 0, 0)}});

    PhysicsWorld world;
    for (const auto& c : cases) {
        // A new capture for each case, so that errors from earlier cases do not add to the count.
        ErrorCapture errors;
        EXPECT_FALSE(world.createCollider(c.desc)) << c.name;
        EXPECT_EQ(errors.lines.size(), 1u) << c.name;
    }
    // A rejected description must not leave a collider behind in the world.
    EXPECT_EQ(world.colliderCount(), 0u);
}

}  // namespace
}  // namespace engine
