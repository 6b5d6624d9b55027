// Collider components in the physics world: what queries see as objects move, change layer or
// switch colliders off; trigger entries of a walking character; ignored pairs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/math/Math.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "tests/engine/world/WorldTestFixture.h"
#include "tests/support/TestSupport.h"

namespace engine::worldtest {
namespace {

// Layers as the game numbers them (the engine gives meaning to Default and IgnoreRaycast only).
constexpr int kPlayerLayer = 8;
constexpr int kTriggersLayer = 12;
constexpr int kObstacleLayer = 13;

class PhysicsComponentsTest : public WorldTest {
protected:
    // Two unit boxes on the +z axis: `near` at z 5, `far` at z 10.
    void SetUp() override {
        WorldTest::SetUp();
        nearBox_ = &object("Near", {0, 0, 5}).addComponent<BoxCollider>();
        farBox_ = &object("Far", {0, 0, 10}).addComponent<BoxCollider>();
    }

    // Name of the first object the ray from the origin along +z hits, or "".
    static std::string firstHit(std::uint32_t mask = Physics::kDefaultLayers,
                                Vec3 origin = {0, 0, 0}) {
        RayHit hit;
        if (!Physics::raycast(origin, kVecForward, hit, 100.0f, mask)) return "";
        return hit.gameObject() ? hit.gameObject()->name() : "?";
    }

    BoxCollider* nearBox_ = nullptr;
    BoxCollider* farBox_ = nullptr;
};

TEST_F(PhysicsComponentsTest, RayPassesDisabledCollidersAndInactiveObjects) {
    RayHit hit;
    ASSERT_TRUE(Physics::raycast(Vec3(0.0f), kVecForward, hit));
    EXPECT_EQ(hit.collider(), nearBox_);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

    nearBox_->setEnabled(false);
    EXPECT_EQ(firstHit(), "Far");
    nearBox_->setEnabled(true);
    EXPECT_EQ(firstHit(), "Near");

    nearBox_->gameObject().setActive(false);
    EXPECT_EQ(firstHit(), "Far");
    nearBox_->gameObject().setActive(true);
    EXPECT_EQ(firstHit(), "Near");

    world().destroyImmediate(nearBox_->gameObject());
    EXPECT_EQ(firstHit(), "Far");
}

TEST_F(PhysicsComponentsTest, ColliderFollowsItsTransformAndFields) {
    nearBox_->transform().setPosition({3, 0, 5});
    EXPECT_EQ(firstHit(), "Far");
    EXPECT_EQ(firstHit(Physics::kDefaultLayers, {3, 0, 0}), "Near");

    // A parent's move carries the child's collider along.
    GameObject& parent = object("Parent", {0, 0, 0});
    nearBox_->transform().setParent(&parent.transform());
    parent.transform().setPosition({-3, 0, 0});
    EXPECT_EQ(firstHit(), "Near");

    // Shape fields rebuild the shape at the next query.
    nearBox_->setSize(Vec3(1, 1, 3));
    RayHit hit;
    ASSERT_TRUE(Physics::raycast(Vec3(0.0f), kVecForward, hit));
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
}

TEST_F(PhysicsComponentsTest, ASyncTouchesOnlyTheCollidersThatChanged) {
    PhysicsSystem& physics = *PhysicsSystem::of(world());
    for (int i = 0; i < 50; ++i)
        object("Crate" + std::to_string(i), {20.0f + i, 0, 0}).addComponent<BoxCollider>();
    EXPECT_EQ(firstHit(), "Near");
    EXPECT_EQ(physics.queuedCount(), 0u);

    // A parent's move queues the colliders below it, and only those.
    GameObject& rig = object("Rig", {0, 0, 0});
    nearBox_->transform().setParent(&rig.transform());
    physics.sync();
    rig.transform().setPosition({0, 3, 0});
    EXPECT_EQ(physics.queuedCount(), 1u);
    nearBox_->setEnabled(false);
    farBox_->gameObject().setActive(false);
    EXPECT_EQ(physics.queuedCount(), 2u);
    EXPECT_EQ(firstHit(), "");
    EXPECT_EQ(physics.queuedCount(), 0u);

    // A collider destroyed while queued leaves the queue with it.
    farBox_->gameObject().setActive(true);
    world().destroyImmediate(farBox_->gameObject());
    EXPECT_EQ(physics.queuedCount(), 0u);
    EXPECT_EQ(firstHit(), "");
}

TEST_F(PhysicsComponentsTest, EveryMoveAboveAColliderReachesItAtAnyDepth) {
    // A rig as the player's and the soldiers' are: root, a pivot, and the collider below it,
    // off the lane of the fixture's boxes. Each query in between leaves every pose clean, so
    // only the move itself can tell the collider.
    GameObject& root = object("Root", {50, 0, 0});
    GameObject& pivot = world().createObject("Pivot", &root.transform());
    GameObject& part = world().createObject("Part", &pivot.transform());
    part.transform().setLocalPosition({0, 0, 5});
    part.addComponent<BoxCollider>();
    GameObject& carrier = object("Carrier", {0, 0, 0});
    // Which lanes (rays along +z from z -10, at these x) hit the part.
    auto lanes = [](std::initializer_list<float> xs) {
        std::string out;
        for (float x : xs)
            out += firstHit(Physics::kDefaultLayers, {x, 0, -10}) == "Part" ? "x" : ".";
        return out;
    };
    EXPECT_EQ(lanes({50, 60, 65, 70, 80}), "x....");

    root.transform().setPosition({60, 0, 0});
    EXPECT_EQ(lanes({50, 60, 65, 70, 80}), ".x...");  // the root moved
    root.transform().setRotation(math::angleAxis(90.0f, kVecUp));
    EXPECT_EQ(lanes({50, 60, 65, 70, 80}), "..x..");  // the root turned: +z local is +x
    pivot.transform().setLocalPosition({0, 0, 5});
    EXPECT_EQ(lanes({50, 60, 65, 70, 80}), "...x.");  // the pivot moved: 60 + 5 + 5
    root.transform().setLocalScale(Vec3(2.0f));
    EXPECT_EQ(lanes({50, 60, 65, 70, 80}), "....x");  // scaled: 60 + 2 * (5 + 5)
    carrier.transform().setPosition({-20, 0, 0});
    root.transform().setParent(&carrier.transform(), false);
    EXPECT_EQ(lanes({40, 50, 60, 70, 80}), "..x..");  // under a carrier at x -20: 40 + 20
    carrier.transform().setPosition({-30, 0, 0});
    EXPECT_EQ(lanes({40, 50, 60, 70, 80}), ".x...");  // and the carrier moved
}

TEST_F(PhysicsComponentsTest, LayerChangesReachTheCollider) {
    nearBox_->gameObject().setLayer(layers::kIgnoreRaycast);
    EXPECT_EQ(firstHit(), "Far");
    EXPECT_EQ(firstHit(layers::bit(layers::kIgnoreRaycast)), "Near");
    nearBox_->gameObject().setLayer(kObstacleLayer);
    EXPECT_EQ(firstHit(layers::bit(kObstacleLayer)), "Near");
    EXPECT_EQ(firstHit(layers::bit(layers::kDefault)), "Far");
}

TEST_F(PhysicsComponentsTest, QueriesSkipTriggersUnlessAskedAndSortAllHits) {
    BoxCollider& zone = object("Zone", {0, 0, 2}).addComponent<BoxCollider>();
    zone.setTrigger(true);
    EXPECT_EQ(firstHit(), "Near");
    RayHit hit;
    ASSERT_TRUE(Physics::raycast(Vec3(0.0f), kVecForward, hit, 100.0f, Physics::kDefaultLayers,
                                 TriggerMode::Collide));
    EXPECT_EQ(hit.collider(), &zone);

    const std::vector<RayHit> all = Physics::raycastAll(Vec3(0.0f), kVecForward, 100.0f);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider(), nearBox_);
    EXPECT_EQ(all[1].collider(), farBox_);
    EXPECT_TRUE(Physics::linecast({0, 0, 0}, {0, 0, 20}));
    EXPECT_FALSE(Physics::linecast({0, 0, 0}, {0, 0, 4}));
    const std::vector<Collider*> touching = Physics::overlapSphere({0, 0, 9}, 1.0f);
    ASSERT_EQ(touching.size(), 1u);
    EXPECT_EQ(touching[0], farBox_);
}

TEST_F(PhysicsComponentsTest, MeshCollidersFromInlineTrianglesAndObjAssets) {
    // Mesh assets come from the assets folder only: this world's is a temporary one.
    const testsupport::TempDir temp("sortie-world-assets");
    const std::filesystem::path& assets = temp.path();
    world_ = std::make_unique<World>();
    WorldServicesConfig config = testConfig();
    config.assetsDir = assets;
    installWorldServices(*world_, config);

    // A 2 x 2 m quad at y 0 under x 20, inline.
    MeshCollider& inlineMesh = object("Inline", {20, 0, 0}).addComponent<MeshCollider>();
    inlineMesh.setTriangles({{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}}, {0, 1, 2, 0, 2, 3});
    // The same quad from an OBJ file, under x 30; its absolute path is refused at x 40.
    const std::filesystem::path obj = assets / "quad.obj";
    std::ofstream(obj) << "v -1 0 -1\nv -1 0 1\nv 1 0 1\nv 1 0 -1\nf 1 2 3 4\n";
    MeshCollider& fileMesh = object("File", {30, 0, 0}).addComponent<MeshCollider>();
    fileMesh.setMesh("quad.obj");
    object("Absolute", {40, 0, 0}).addComponent<MeshCollider>().setMesh(obj.string());

    RayHit hit;
    ASSERT_TRUE(Physics::raycast({20, 5, 0}, kVecDown, hit));
    EXPECT_EQ(hit.collider(), &inlineMesh);
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
    ASSERT_TRUE(Physics::raycast({30, 5, 0.5f}, kVecDown, hit));
    EXPECT_EQ(hit.collider(), &fileMesh);
    EXPECT_FALSE(Physics::raycast({32, 5, 0}, kVecDown, hit));
    EXPECT_FALSE(Physics::raycast({40, 5, 0}, kVecDown, hit));

    // New triangles with the old counts (the quad raised by 2 m) are a new shape.
    inlineMesh.setTriangles({{-1, 2, -1}, {-1, 2, 1}, {1, 2, 1}, {1, 2, -1}}, {0, 1, 2, 0, 2, 3});
    ASSERT_TRUE(Physics::raycast({20, 5, 0}, kVecDown, hit));
    EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
}

// A floor, a trigger volume across the path and a character that walks through it.
class CharacterTest : public PhysicsComponentsTest {
protected:
    void SetUp() override {
        PhysicsComponentsTest::SetUp();
        object("Floor", {0, -0.5f, 0}).addComponent<BoxCollider>().setSize(Vec3(40, 1, 40));
        GameObject& player = object("Player", {-4, 0, -5}, kPlayerLayer);
        controller_ = &player.addComponent<CharacterController>();
        controller_->setCenter(Vec3(0, 1, 0));
        playerLog_ = &player.addComponent<TriggerLog>();
    }

    // Walks along x at 6 m/s for `frames` frames (with a little gravity).
    void walk(float direction, int frames) {
        for (int i = 0; i < frames; ++i) {
            controller_->move(Vec3(direction * 6.0f * kStep, -0.05f, 0.0f));
            step();
        }
    }

    CharacterController* controller_ = nullptr;
    TriggerLog* playerLog_ = nullptr;
};

TEST_F(CharacterTest, TriggerEnterOncePerEntryOnBothSides) {
    GameObject& zone = object("Zone", {0, 1, -5}, kTriggersLayer);
    BoxCollider& box = zone.addComponent<BoxCollider>();
    box.setTrigger(true);
    box.setSize(Vec3(2, 2, 2));
    TriggerLog& zoneLog = zone.addComponent<TriggerLog>();

    walk(+1, 80);  // x -4 .. 4: in and out again
    EXPECT_GT(controller_->transform().position().x, 3.0f);
    EXPECT_TRUE(controller_->isGrounded());
    EXPECT_EQ(zoneLog.entered, std::vector<std::string>{"Player"});
    EXPECT_EQ(playerLog_->entered, std::vector<std::string>{"Zone"});

    walk(-1, 80);  // and back: a second entry
    EXPECT_EQ(zoneLog.entered.size(), 2u);
    EXPECT_EQ(playerLog_->entered.size(), 2u);

    // A disabled trigger raises nothing.
    box.setEnabled(false);
    walk(+1, 80);
    EXPECT_EQ(zoneLog.entered.size(), 2u);
}

TEST_F(CharacterTest, IgnoredWallLetsTheCharacterThroughAndTeleportsFollowTheTransform) {
    BoxCollider& wall = object("Wall", {0, 1.5f, -5}).addComponent<BoxCollider>();
    wall.setSize(Vec3(1, 3, 6));

    walk(+1, 60);
    const float blockedAt = controller_->transform().position().x;
    EXPECT_LT(blockedAt, -0.9f);
    EXPECT_TRUE(hasAny(controller_->collisionFlags(), CollisionFlags::Sides));

    // Setting the transform is a teleport, not a sweep.
    controller_->transform().setPosition({-4, 0, -5});
    controller_->move(Vec3(0.0f));
    EXPECT_NEAR(controller_->transform().position().x, -4.0f, 1e-3f);

    Physics::ignoreCollision(*controller_, wall);
    EXPECT_TRUE(Physics::isCollisionIgnored(wall, *controller_));
    walk(+1, 60);
    EXPECT_GT(controller_->transform().position().x, 1.0f);
    EXPECT_GT(controller_->velocity().x, 5.0f);
}

}  // namespace
}  // namespace engine::worldtest
