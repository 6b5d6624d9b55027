// The character controller: ground, steps, slopes, walls, ignored pairs and the layer matrix.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/physics/PhysicsWorld.h"
#include "tests/engine/physics/PhysicsTestUtil.h"

namespace engine {
namespace {

using physics_test::addBox;
using physics_test::addFloor;

// Drives a capsule character through a PhysicsWorld frame by frame and checks where it ends up,
// whether it is grounded and which sides it touched. Scene holds the world, floor, character and
// the vertical speed carried from frame to frame; tests add obstacles to it and call walk() or
// frame(). Most of them stand still for two frames first, because frame() picks its vertical speed
// from the outcome of the previous move. Expected positions follow from speed times time: 60
// frames at 3 m/s ask for 3 m.
constexpr float kDt = 1.0f / 60.0f;
constexpr float kGravity = 9.81f;
constexpr float kRadius = 0.4f;
constexpr float kHeight = 1.8f;
// The gap kept between the capsule and what it touches. Feet on the floor rest at y = 0.02, not 0,
// and a wall face at x = 1.9 stops the character at 1.9 - 0.4 - 0.02 = 1.48.
constexpr float kSkin = 0.02f;

// A character on a 100 x 100 floor (top at y = 0) and the game loop's usual move: horizontal speed
// plus gravity, reset to a small push down while grounded.
struct Scene {
    PhysicsWorld world;
    // Members initialise in declaration order and this one uses world, so world has to stay above
    // it.
    ColliderId floor = addFloor(world);
    ColliderId character;
    float verticalSpeed = 0.0f;

    explicit Scene(const Vec3& feet = Vec3(0.0f, 0.0f, 0.0f), int layer = 8) {
        CharacterDesc desc;
        desc.radius = kRadius;
        desc.height = kHeight;
        desc.center = Vec3(0.0f, kHeight / 2.0f, 0.0f);  // position is the feet, as on our objects
        desc.stepOffset = 0.3f;
        desc.slopeLimitDeg = 45.0f;
        desc.skinWidth = kSkin;
        desc.layer = layer;
        // Lifted by the skin width, so that feet given at y = 0 start at the height where the
        // character comes to rest.
        desc.position = feet + Vec3(0.0f, kSkin, 0.0f);
        character = world.createCharacter(desc);
    }

    CollisionFlags frame(const Vec3& horizontalVelocity) {
        // isGrounded() still tells the outcome of the last move here. In the air each frame adds
        // 9.81 / 60 = 0.16 m/s of fall; on the ground the speed is held at -1 m/s, about 1.7 cm a
        // frame, which presses the capsule to the floor and keeps fall speed from building up.
        verticalSpeed = world.isGrounded(character) ? -1.0f : verticalSpeed - kGravity * kDt;
        return world.move(character,
                          horizontalVelocity * kDt + Vec3(0.0f, verticalSpeed * kDt, 0.0f));
    }

    void walk(const Vec3& velocity, int frames) {
        for (int i = 0; i < frames; ++i) frame(velocity);
    }

    Vec3 feet() const { return world.characterPosition(character); }
};

TEST(CharacterController, FallsOntoAFlatFloorAndStaysOnIt) {
    Scene s(Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(s.world.isGrounded(s.character));
    // After n frames the fall is 9.81 / 3600 * n(n + 1) / 2: 0.96 m at 26 frames, 1.03 m at 27.
    // The other 13 frames let it settle.
    s.walk(Vec3(0.0f), 40);  // a 1 m fall takes 27 frames
    ASSERT_TRUE(s.world.isGrounded(s.character));
    const float restingHeight = s.feet().y;
    EXPECT_NEAR(restingHeight, kSkin, 0.005f);

    for (int i = 0; i < 120; ++i) {
        // x moves at 4 m/s for the first 60 frames and then stops, z moves at 1 m/s for all 120,
        // which gives the 4 m and 2 m checked below.
        const CollisionFlags flags = s.frame(Vec3(i < 60 ? 4.0f : 0.0f, 0.0f, 1.0f));
        ASSERT_TRUE(hasAny(flags, CollisionFlags::Below)) << "frame " << i;
        EXPECT_FALSE(hasAny(flags, CollisionFlags::Sides)) << "frame " << i;
        ASSERT_NEAR(s.feet().y, restingHeight, 1e-3f) << "frame " << i;
    }
    EXPECT_NEAR(s.feet().x, 4.0f, 0.01f);
    EXPECT_NEAR(s.feet().z, 2.0f, 0.01f);
}

struct StepCase {
    float height;
    bool climbs;
};

TEST(CharacterController, ClimbsStepsUpToTheStepOffsetOnly) {
    // Heights on both sides of Scene's 0.3 m step offset, the closest 5 cm away from it.
    const StepCase cases[] = {{0.1f, true}, {0.25f, true}, {0.35f, false}, {0.6f, false}};
    for (const auto& c : cases) {
        Scene s;
        // The step's face is at x = 1.
        addBox(s.world, Vec3(3.0f, c.height / 2.0f, 0.0f), Vec3(4.0f, c.height, 4.0f));
        s.walk(Vec3(0.0f), 2);
        // Asks for 3 m. The box reaches from x = 1 to x = 5, so a character that climbs is still
        // on top at the end.
        s.walk(Vec3(3.0f, 0.0f, 0.0f), 60);
        if (c.climbs) {
            EXPECT_GT(s.feet().x, 2.5f) << "step " << c.height;
            EXPECT_NEAR(s.feet().y, c.height + kSkin, 0.005f) << "step " << c.height;
            EXPECT_TRUE(s.world.isGrounded(s.character)) << "step " << c.height;
        } else {
            // Stopped in front of the step, the skin width off its face or edge.
            EXPECT_LT(s.feet().x, 1.0f - kRadius) << "step " << c.height;
            // Together with the check above this holds x between 0.56 and 0.6, around the expected
            // 1 - 0.4 - 0.02 = 0.58.
            EXPECT_GT(s.feet().x, 1.0f - kRadius - 2.0f * kSkin) << "step " << c.height;
            EXPECT_NEAR(s.feet().y, kSkin, 0.005f) << "step " << c.height;
            EXPECT_TRUE(hasAny(s.world.collisionFlags(s.character), CollisionFlags::Sides))
                << "step " << c.height;
        }
    }
}

TEST(CharacterController, WalksDownStairsWithoutLeavingTheGround) {
    Scene s(Vec3(0.0f, 1.0f, 0.0f));
    // Five 0.2 m steps down along +x from a landing at y = 1.
    addBox(s.world, Vec3(-1.0f, 0.5f, 0.0f), Vec3(4.0f, 1.0f, 4.0f));
    for (int i = 0; i < 5; ++i) {
        const float top = 0.8f - 0.2f * i;
        addBox(s.world, Vec3(1.0f + 0.3f * i + 0.15f, top / 2.0f, 0.0f), Vec3(0.3f, top, 4.0f));
    }
    s.walk(Vec3(0.0f), 2);
    ASSERT_TRUE(s.world.isGrounded(s.character));
    // Asks for 3 m, past the end of the treads at x = 2.5. Contact is checked after every frame:
    // the downward push covers only 1.7 cm a frame against drops of 0.2 m, so a gap would show
    // while the capsule passes an edge.
    for (int i = 0; i < 90; ++i) {
        s.frame(Vec3(2.0f, 0.0f, 0.0f));
        EXPECT_TRUE(s.world.isGrounded(s.character)) << "frame " << i;
    }
    EXPECT_GT(s.feet().x, 2.5f + kRadius);
    EXPECT_NEAR(s.feet().y, kSkin, 0.005f);
}

// A ramp rising along +x from the floor at x = 1, as a two-triangle mesh.
std::shared_ptr<TriangleMeshData> ramp(float angleDeg) {
    // Measured along the slope, so steeper ramps take less ground: at 20 degrees run is 5.64 and
    // rise 2.05, at 70 degrees the two swap.
    const float length = 6.0f;
    const float run = length * std::cos(glm::radians(angleDeg));
    const float rise = length * std::sin(glm::radians(angleDeg));
    auto mesh = std::make_shared<TriangleMeshData>();
    // This corner order turns both triangles' normals up and towards -x, the side the character
    // comes from.
    mesh->vertices = {{1, 0, -3}, {1, 0, 3}, {1 + run, rise, 3}, {1 + run, rise, -3}};
    mesh->indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

struct SlopeCase {
    float angleDeg;
    bool walksUp;
};

TEST(CharacterController, WalksUpSlopesWithinTheLimitButNotSteeperOnes) {
    // Two angles on each side of Scene's 45 degree limit.
    const SlopeCase cases[] = {{20.0f, true}, {40.0f, true}, {55.0f, false}, {70.0f, false}};
    for (const auto& c : cases) {
        Scene s;
        ColliderDesc desc;
        desc.shape = TriangleMeshShape{ramp(c.angleDeg)};
        s.world.createCollider(desc);
        s.walk(Vec3(0.0f), 2);
        float highest = 0.0f;
        for (int i = 0; i < 90; ++i) {
            s.frame(Vec3(3.0f, 0.0f, 0.0f));
            // The peak is kept because a character that crept up and slid back would not show it
            // in its final height.
            highest = std::max(highest, s.feet().y);
        }
        if (c.walksUp) {
            // The walk asks for 4.5 m. At 20 degrees, x = 4.5 lies at a height of 3.5 * tan 20 =
            // 1.27 m, so the 1 m bound allows for some lost travel.
            EXPECT_GT(s.feet().y, 1.0f) << c.angleDeg << " degrees";
        } else {
            // The capsule's bottom sphere stays against the foot of the slope all along.
            EXPECT_LT(highest, kSkin + 0.01f) << c.angleDeg << " degrees";
            EXPECT_LT(s.feet().x, 1.0f) << c.angleDeg << " degrees";
            EXPECT_TRUE(hasAny(s.world.collisionFlags(s.character), CollisionFlags::Sides));
        }
    }
}

TEST(CharacterController, SlidesAlongAWallMetAtAnAngle) {
    Scene s;
    // A wall through (2, 0, 0) turned 45 degrees: its face normal is (-1, 0, 1) / sqrt 2.
    ColliderDesc wall;
    wall.shape = BoxShape{Vec3(0.0f), Vec3(0.2f, 3.0f, 20.0f)};
    wall.position = Vec3(2.0f, 1.5f, 0.0f);
    wall.rotation = glm::angleAxis(glm::radians(45.0f), kVecUp);
    s.world.createCollider(wall);
    const Vec3 normal = glm::normalize(Vec3(-1.0f, 0.0f, 1.0f));

    s.walk(Vec3(0.0f), 2);
    bool touched = false;
    // Asks for 6 m along x. About 1.26 m of it brings the capsule to the wall; the remaining 4.74
    // m, projected on a wall at 45 degrees, moves it half as far in x and in z, so z ends near
    // 2.37.
    for (int i = 0; i < 120; ++i) {
        // The |= runs frame() on every pass; a short-circuiting || would stop moving the character
        // after the first touch.
        touched |= hasAny(s.frame(Vec3(3.0f, 0.0f, 0.0f)), CollisionFlags::Sides);
        const Vec3 centre = s.feet() + Vec3(0.0f, kHeight / 2.0f, 0.0f);
        // Distance from the wall's middle plane to the capsule's axis, less half the wall's
        // thickness and the radius. It starts at 2 / sqrt 2 - 0.5 = 0.91 and would turn negative
        // if the capsule entered the wall.
        const float gap = glm::dot(centre - Vec3(2.0f, 0.0f, 0.0f), normal) - 0.1f - kRadius;
        ASSERT_GT(gap, -1e-3f) << "frame " << i;
    }
    EXPECT_TRUE(touched);
    // Pushing along +x against the wall slides it along the wall, up and to the left (+z).
    EXPECT_GT(s.feet().z, 2.0f);
    EXPECT_NEAR(s.feet().y, kSkin, 0.005f);
}

TEST(CharacterController, PassesThroughAnIgnoredWallThatRaysStillHit) {
    for (bool ignored : {false, true}) {
        Scene s;
        const ColliderId wall = addBox(s.world, Vec3(2.0f, 1.5f, 0.0f), Vec3(0.2f, 3.0f, 4.0f));
        if (ignored) s.world.ignorePair(s.character, wall);
        // The ids are swapped on purpose: an ignored pair has no order.
        EXPECT_EQ(s.world.isPairIgnored(wall, s.character), ignored);
        s.walk(Vec3(0.0f), 2);
        s.walk(Vec3(3.0f, 0.0f, 0.0f), 60);
        if (ignored) {
            EXPECT_GT(s.feet().x, 2.9f);
        } else {
            EXPECT_NEAR(s.feet().x, 1.9f - kRadius - kSkin, 0.01f);
        }
        // Ignored, the character has walked on to about x = 3 and the wall at 1.9 comes first.
        // Otherwise it stands at 1.48, and its near side at 1.08 hides the wall.
        const auto hit = s.world.raycast(Vec3(0.0f, 1.0f, 0.0f), kVecRight, 10.0f);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider, ignored ? wall : s.character)
            << "rays see the wall and the capsule";
        const auto hits = s.world.raycastAll(Vec3(-1.0f, 1.0f, 0.0f), kVecRight, 10.0f);
        EXPECT_EQ(hits.size(), 2u);
    }
}

TEST(CharacterController, LayerMatrixDecidesWhatBlocksIt) {
    for (bool collide : {true, false}) {
        Scene s(Vec3(0.0f), 8);
        addBox(s.world, Vec3(2.0f, 1.5f, 0.0f), Vec3(0.2f, 3.0f, 4.0f), 13);
        // Changes the matrix after both colliders exist. The floor is on layer 0, so the character
        // keeps its ground in both runs.
        s.world.setLayerCollision(8, 13, collide);
        EXPECT_EQ(s.world.layersCollide(13, 8), collide);
        s.walk(Vec3(0.0f), 2);
        s.walk(Vec3(3.0f, 0.0f, 0.0f), 60);
        EXPECT_EQ(s.feet().x > 2.9f, !collide);
    }
}

TEST(CharacterController, ReportsCeilingsAboveAndIgnoresTriggers) {
    Scene s;
    addBox(s.world, Vec3(0.0f, 2.5f, 0.0f), Vec3(4.0f, 0.2f, 4.0f));  // ceiling bottom at 2.4
    // It spans y = 0.5 to 1.5 and overlaps the capsule from the start.
    addBox(s.world, Vec3(0.0f, 1.0f, 0.0f), Vec3(1.0f), 0, true);     // a trigger inside it
    s.walk(Vec3(0.0f), 2);
    // One bare move without gravity. The head starts at 1.82, so only 0.58 m of the 1 m is free
    // below the ceiling.
    const CollisionFlags flags = s.world.move(s.character, Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(hasAny(flags, CollisionFlags::Above));
    EXPECT_NEAR(s.feet().y + kHeight, 2.4f - kSkin, 0.005f);
}

TEST(CharacterController, CrouchedFitsUnderABarThatBlocksItStanding) {
    Scene s;
    addBox(s.world, Vec3(2.0f, 1.6f, 0.0f), Vec3(0.5f, 0.4f, 4.0f));  // bar bottom at 1.4
    s.walk(Vec3(0.0f), 2);
    s.walk(Vec3(3.0f, 0.0f, 0.0f), 30);
    EXPECT_LT(s.feet().x, 1.75f - kRadius + 0.01f) << "standing it is stopped";

    s.world.setCharacterHeight(s.character, 1.2f);
    // The centre has to follow the height to keep the feet at the position. Left at 0.9, the 1.2 m
    // capsule would span 0.3 to 1.5 and still meet the bar at 1.4.
    s.world.setCharacterCenter(s.character, Vec3(0.0f, 0.6f, 0.0f));
    const auto desc = s.world.characterDesc(s.character);
    ASSERT_TRUE(desc);
    EXPECT_FLOAT_EQ(desc->height, 1.2f);
    EXPECT_FLOAT_EQ(desc->radius, kRadius);
    s.walk(Vec3(3.0f, 0.0f, 0.0f), 30);
    EXPECT_GT(s.feet().x, 2.5f) << "crouched it passes";
}

TEST(CharacterController, TeleportedIntoAWallItIsPushedOutOnTheNextMove) {
    Scene s;
    addBox(s.world, Vec3(2.0f, 1.5f, 0.0f), Vec3(1.0f, 3.0f, 4.0f));  // faces at x = 1.5, 2.5
    s.walk(Vec3(0.0f), 2);
    s.world.setCharacterPosition(s.character, Vec3(1.3f, kSkin, 0.0f));  // 0.2 m deep
    // No horizontal speed is asked for, so any change in x comes from the push out of the wall.
    s.frame(Vec3(0.0f));
    EXPECT_LE(s.feet().x, 1.5f - kRadius + 1e-3f);
    EXPECT_NEAR(s.feet().y, kSkin, 0.01f);
}

// Rough ground: boxes at random heights and turns, a ramp and the floor. Characters wandering
// over it must never end a move inside anything, whatever they run into.
TEST(CharacterController, RandomWalksNeverEndInsideGeometry) {
    uint32_t seed = 12345;
    auto random = [&seed](float lo, float hi) {
        // Unsigned overflow wraps, as the generator needs. The top 24 bits fit a float exactly.
        // One more or one fewer call shifts every later value, and with it the whole level.
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    Scene s;
    for (int i = 0; i < 30; ++i) {
        ColliderDesc box;
        box.shape =
            BoxShape{Vec3(0.0f), Vec3(random(0.3f, 3.0f), random(0.1f, 1.5f), random(0.3f, 3.0f))};
        box.position = Vec3(random(-8.0f, 8.0f), random(-0.3f, 0.6f), random(-8.0f, 8.0f));
        box.rotation = glm::angleAxis(random(0.0f, 6.28f), kVecUp) *
                       glm::angleAxis(random(-0.3f, 0.3f), kVecRight);
        s.world.createCollider(box);
    }
    ColliderDesc rampDesc;
    rampDesc.shape = TriangleMeshShape{ramp(30.0f)};
    s.world.createCollider(rampDesc);

    std::vector<ColliderId> walkers{s.character};
    for (int i = 0; i < 3; ++i) {
        // Step offset, slope limit, skin and layer keep CharacterDesc's defaults here, unlike
        // Scene's character.
        CharacterDesc desc;
        desc.radius = kRadius;
        desc.height = kHeight;
        desc.center = Vec3(0.0f, kHeight / 2.0f, 0.0f);
        desc.position = Vec3(random(-6.0f, 6.0f), 3.0f, random(-6.0f, 6.0f));
        walkers.push_back(s.world.createCharacter(desc));
    }
    // One fall speed per walker, because these moves bypass Scene::frame() and its verticalSpeed.
    std::vector<float> fall(walkers.size(), 0.0f);
    Vec3 heading(1.0f, 0.0f, 0.0f);
    for (int frame = 0; frame < 240; ++frame) {
        for (std::size_t w = 0; w < walkers.size(); ++w) {
            if (frame % 30 == 0) {
                const float angle = random(0.0f, 6.28f);
                heading = Vec3(std::cos(angle), 0.0f, std::sin(angle)) * 4.0f;
            }
            fall[w] = s.world.isGrounded(walkers[w]) ? -1.0f : fall[w] - kGravity * kDt;
            s.world.move(walkers[w], heading * kDt + Vec3(0.0f, fall[w] * kDt, 0.0f));

            // Probe the capsule's core with slightly smaller spheres.
            const Vec3 feet = s.world.characterPosition(walkers[w]);
            // Centres at 0.4, 0.9 and 1.4 above the feet: the two cap centres and the middle. The
            // radius of 0.39 leaves 1 cm for touching contact.
            for (float h : {kRadius, kHeight / 2.0f, kHeight - kRadius}) {
                for (ColliderId other :
                     s.world.overlapSphere(feet + Vec3(0.0f, h, 0.0f), kRadius - 0.01f)) {
                    // The walker's own capsule is in the overlap and is the one id allowed, so
                    // standing inside another walker fails as well.
                    ASSERT_EQ(other, walkers[w]) << "walker " << w << " frame " << frame;
                }
            }
        }
    }
}

}  // namespace
}  // namespace engine
