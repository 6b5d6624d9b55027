// The closed-form ray tests of boxes, spheres and capsules, on random shapes, poses and rays:
// against an exact reference (the shapes' signed distance along the segment), against Bullet's own
// convex ray test where that test is well conditioned, and through the world's ray queries.
//
// The signed distance of a convex shape is convex along a line, so its minimum over a segment and
// the first root before it (the entry point) are found to any precision by golden-section search
// and bisection: a reference that shares nothing with the code under test.
//
// Bullet's convex cast is not exact: it stops once within about 1 cm of the shape (squared
// distance tolerance 1e-4), so it reports rays passing that close, misses shapes whose surface is
// that close to the ray's start, and now and then reports a box a ray passes a few centimetres
// off. It is compared only where the ray clears the shape, or goes deep into it, by kBulletClear.

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RayTests.h"

namespace engine {
namespace {

using glm::dvec3;
using physics_detail::PrimitiveRay;
using physics_detail::rayTestPrimitive;

constexpr float kBoxMargin = 0.005f;       // as the engine sets it
constexpr double kExact = 1e-5;            // metres; reference and ours on the same float inputs
constexpr double kBulletTolerance = 0.01;  // metres
constexpr double kBulletClear = 5.0 * kBulletTolerance;

btVector3 toBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
dvec3 toD(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

// Reproducible across standard libraries: the engine is specified, distributions are not.
class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    float operator()(float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(engine_() >> 8) * (1.0f / 16777216.0f);
    }
    int index(int count) { return static_cast<int>(engine_() % static_cast<uint32_t>(count)); }
    bool chance(float p) { return (*this)(0.0f, 1.0f) < p; }
    Vec3 inCube(float half) {
        return {(*this)(-half, half), (*this)(-half, half), (*this)(-half, half)};
    }
    Vec3 direction() {
        for (;;) {
            const Vec3 v = inCube(1.0f);
            const float length = glm::length(v);
            if (length > 0.1f && length <= 1.0f) return v / length;
        }
    }
    Quat rotation() {
        for (;;) {
            const Quat q((*this)(-1.0f, 1.0f), (*this)(-1.0f, 1.0f), (*this)(-1.0f, 1.0f),
                         (*this)(-1.0f, 1.0f));
            const float length = glm::length(q);
            if (length > 0.1f && length <= 1.0f) return q / length;
        }
    }

private:
    std::mt19937 engine_;
};

enum class Kind { Box, Sphere, Capsule };

const char* kindName(Kind kind) {
    return kind == Kind::Box ? "box" : kind == Kind::Sphere ? "sphere" : "capsule";
}

// A primitive in its local frame, as Bullet holds it once the pose's scale is baked in.
struct Primitive {
    Kind kind = Kind::Box;
    Vec3 half{0.5f};          // box
    float radius = 0.5f;      // sphere, capsule
    float halfHeight = 0.5f;  // capsule, caps excluded
    int axis = 1;             // capsule

    // Built as the engine builds its colliders.
    std::unique_ptr<btCollisionShape> shape() const {
        switch (kind) {
            case Kind::Box: {
                auto box = std::make_unique<btBoxShape>(toBt(half));
                box->setMargin(std::min(box->getMargin(), kBoxMargin));
                return box;
            }
            case Kind::Sphere:
                return std::make_unique<btSphereShape>(radius);
            case Kind::Capsule:
                if (axis == 0) return std::make_unique<btCapsuleShapeX>(radius, 2.0f * halfHeight);
                if (axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, 2.0f * halfHeight);
                return std::make_unique<btCapsuleShape>(radius, 2.0f * halfHeight);
        }
        return nullptr;
    }

    // The nearest point of the core: the capsule's segment, the sphere's centre.
    dvec3 core(const dvec3& p) const {
        dvec3 c(0.0);
        if (kind == Kind::Capsule)
            c[axis] = std::clamp(p[axis], -double(halfHeight), double(halfHeight));
        return c;
    }

    double signedDistance(const dvec3& p) const {
        if (kind == Kind::Box) {
            const dvec3 q = glm::abs(p) - dvec3(half);
            return glm::length(glm::max(q, dvec3(0.0))) + std::min(std::max({q.x, q.y, q.z}), 0.0);
        }
        return glm::length(p - core(p)) - radius;
    }

    float boundingRadius() const {
        if (kind == Kind::Box) return glm::length(half);
        return radius + (kind == Kind::Capsule ? halfHeight : 0.0f);
    }

    // A point at least a little inside.
    Vec3 inside(Random& random) const {
        if (kind == Kind::Box) {
            return Vec3(random(-0.9f, 0.9f), random(-0.9f, 0.9f), random(-0.9f, 0.9f)) * half;
        }
        Vec3 p = random.direction() * (radius * random(0.0f, 0.9f));
        if (kind == Kind::Capsule) p[axis] += random(-halfHeight, halfHeight);
        return p;
    }

    // A point on the surface and the outward normal there.
    Vec3 surface(Random& random, Vec3& normal) const {
        if (kind == Kind::Box) {
            const int face = random.index(3);
            const float side = random.chance(0.5f) ? 1.0f : -1.0f;
            Vec3 p = Vec3(random(-1.0f, 1.0f), random(-1.0f, 1.0f), random(-1.0f, 1.0f)) * half;
            p[face] = side * half[face];
            normal = Vec3(0.0f);
            normal[face] = side;
            return p;
        }
        normal = random.direction();
        Vec3 p = normal * radius;
        if (kind == Kind::Capsule) {
            if (random.chance(0.5f)) {
                normal[axis] = 0.0f;
                normal = glm::normalize(normal);
                p = normal * radius;
                p[axis] = random(-halfHeight, halfHeight);
            } else {
                p[axis] += normal[axis] < 0.0f ? -halfHeight : halfHeight;
            }
        }
        return p;
    }
};

Primitive randomPrimitive(Kind kind, Random& random) {
    Primitive p;
    p.kind = kind;
    // Non-uniform boxes with thin plates among them; any capsule axis, sphere-like ones too.
    p.half = Vec3(random(0.05f, 4.0f), random(0.05f, 4.0f), random(0.05f, 4.0f));
    if (random.chance(0.15f)) p.half[random.index(3)] = random(0.001f, 0.05f);
    p.radius = random(0.02f, 2.0f);
    p.halfHeight = random.chance(0.1f) ? 0.0f : random(0.05f, 3.0f);
    p.axis = random.index(3);
    return p;
}

// The reference answer for a segment, in the shape's frame and in metres.
struct Reference {
    double start = 0.0;    // signed distance of the start point
    double minimum = 0.0;  // least signed distance along the segment
    double entry = -1.0;   // distance to the first surface point, when it goes in
};

Reference reference(const Primitive& p, const dvec3& from, const dvec3& to) {
    const double length = glm::length(to - from);
    const dvec3 unit = (to - from) / length;
    auto f = [&](double s) { return p.signedDistance(from + unit * s); };
    Reference r;
    r.start = f(0.0);
    // Golden-section search for the minimum of the convex f on [0, length].
    constexpr double kRatio = 0.6180339887498949;
    double lo = 0.0;
    double hi = length;
    double a = hi - kRatio * (hi - lo);
    double b = lo + kRatio * (hi - lo);
    double fa = f(a);
    double fb = f(b);
    for (int i = 0; i < 90; ++i) {
        if (fa < fb) {
            hi = b;
            b = a;
            fb = fa;
            a = hi - kRatio * (hi - lo);
            fa = f(a);
        } else {
            lo = a;
            a = b;
            fa = fb;
            b = lo + kRatio * (hi - lo);
            fb = f(b);
        }
    }
    double atMinimum = 0.5 * (lo + hi);
    r.minimum = f(atMinimum);
    if (f(length) < r.minimum) {
        atMinimum = length;
        r.minimum = f(length);
    }
    if (r.start > 0.0 && r.minimum < 0.0) {
        // f falls monotonically to its minimum: one root before it.
        lo = 0.0;
        hi = atMinimum;
        for (int i = 0; i < 100; ++i) {
            const double mid = 0.5 * (lo + hi);
            (f(mid) > 0.0 ? lo : hi) = mid;
        }
        r.entry = 0.5 * (lo + hi);
    }
    return r;
}

// A shape with its pose, in the frame both Bullet and the reference see.
struct Posed {
    Primitive primitive;
    btTransform transform;
    std::unique_ptr<btCollisionShape> shape;
    btCollisionObject object;

    Posed(const Primitive& p, const btTransform& pose)
        : primitive(p), transform(pose), shape(p.shape()) {
        object.setCollisionShape(shape.get());
        object.setWorldTransform(pose);
    }
    // In double from the float transform, so the reference sees exactly the pose Bullet has.
    dvec3 local(const Vec3& world) const {
        const dvec3 offset = dvec3(world) - toD(transform.getOrigin());
        const btMatrix3x3& basis = transform.getBasis();
        dvec3 result(0.0);
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) result[j] += double(basis[i][j]) * offset[i];
        }
        return result;
    }
    dvec3 localDirection(const btVector3& world) const {
        return toD(transform.getBasis().transpose() * world);
    }
    Vec3 world(const Vec3& local) const { return toVec(transform(toBt(local))); }
};

struct BulletHit {
    bool hit = false;
    float fraction = 1.0f;
    Vec3 normal{0.0f};
};

BulletHit bulletRay(btCollisionObject& object, const Vec3& from, const Vec3& to) {
    btCollisionWorld::ClosestRayResultCallback callback(toBt(from), toBt(to));
    const btTransform start(btQuaternion::getIdentity(), toBt(from));
    const btTransform end(btQuaternion::getIdentity(), toBt(to));
    btCollisionWorld::rayTestSingle(start, end, &object, object.getCollisionShape(),
                                    object.getWorldTransform(), callback);
    BulletHit hit;
    if (callback.hasHit()) {
        hit.hit = true;
        hit.fraction = callback.m_closestHitFraction;
        hit.normal = toVec(callback.m_hitNormalWorld);
    }
    return hit;
}

enum class RayKind { Aimed, Random, Short, Grazing, Inside, NearStart, Count };

const char* rayKindName(RayKind kind) {
    constexpr const char* kNames[] = {"aimed",   "random", "short",
                                      "grazing", "inside", "near start"};
    return kNames[static_cast<int>(kind)];
}

// A segment of the given kind, in the shape's local frame.
void makeRay(RayKind kind, const Primitive& p, Random& random, Vec3& from, Vec3& to) {
    const float reach = p.boundingRadius();
    Vec3 normal;
    switch (kind) {
        case RayKind::Aimed: {
            from = random.direction() * (reach + random(0.05f, 30.0f));
            const Vec3 target = p.inside(random);
            to = from + (target - from) * random(1.0f, 3.0f);
            return;
        }
        case RayKind::Random:
            from = random.direction() * (reach * random(0.0f, 3.0f));
            to = from + random.direction() * random(0.01f, 3.0f * reach + 5.0f);
            return;
        case RayKind::Short: {
            // Towards the shape, ending around its surface.
            from = random.direction() * (reach + random(0.5f, 10.0f));
            const Vec3 target = p.inside(random);
            const float toSurface = glm::length(target - from) - reach;
            to = from + glm::normalize(target - from) * (toSurface * random(0.5f, 1.5f));
            return;
        }
        case RayKind::Grazing: {
            // Along a tangent plane, a few millimetres off or into the surface.
            const Vec3 point = p.surface(random, normal);
            Vec3 tangent = glm::cross(normal, random.direction());
            if (glm::length(tangent) < 1e-3f) tangent = glm::cross(normal, Vec3(0.3f, 0.5f, 0.8f));
            tangent = glm::normalize(tangent);
            const Vec3 touch = point + normal * random(-0.005f, 0.005f);
            from = touch - tangent * (reach + random(0.1f, 5.0f));
            to = touch + tangent * (reach + random(0.1f, 5.0f));
            return;
        }
        case RayKind::Inside:
            from = p.inside(random);
            to = from + random.direction() * random(0.01f, 3.0f * reach);
            return;
        case RayKind::NearStart: {
            // Up to a few centimetres off the surface, heading in.
            const Vec3 point = p.surface(random, normal);
            from = point + normal * random(1e-4f, 0.03f);
            const Vec3 heading = glm::normalize(-normal + random.direction() * 0.6f);
            to = from + heading * random(0.1f, 2.0f * reach);
            return;
        }
        case RayKind::Count:
            break;
    }
}

struct Tally {
    int hits = 0;
    int misses = 0;     // starting inside included
    int undecided = 0;  // within kExact of the surface: not compared
    int bulletCompared = 0;
};

TEST(PhysicsRayTests, ClosedFormRayTestsAreExactAndAgreeWithBullet) {
    Random random(20240905u);
    constexpr int kPoses = 150;
    constexpr int kRaysPerKind = 3;
    std::array<Tally, static_cast<int>(RayKind::Count)> tallies{};
    int bulletFalseHits = 0;
    double worstBulletOff = 0.0;     // metres from the surface
    double worstBulletNormal = 1.0;  // dot product, away from box edges

    for (Kind kind : {Kind::Box, Kind::Sphere, Kind::Capsule}) {
        for (int pose = 0; pose < kPoses; ++pose) {
            const Primitive primitive = randomPrimitive(kind, random);
            // Mostly within a level, a few far out where float positions are coarse.
            const Vec3 position =
                random.chance(0.1f) ? random.inCube(1000.0f) : random.inCube(50.0f);
            const Quat q = random.rotation();
            Posed posed(primitive, btTransform(btQuaternion(q.x, q.y, q.z, q.w), toBt(position)));

            for (int k = 0; k < static_cast<int>(RayKind::Count); ++k) {
                const auto rayKind = static_cast<RayKind>(k);
                for (int r = 0; r < kRaysPerKind; ++r) {
                    Vec3 localFrom, localTo;
                    makeRay(rayKind, primitive, random, localFrom, localTo);
                    const Vec3 from = posed.world(localFrom);
                    const Vec3 to = posed.world(localTo);
                    const double length = glm::length(dvec3(to) - dvec3(from));
                    if (length <= 1e-3) continue;
                    SCOPED_TRACE(testing::Message() << kindName(kind) << " pose " << pose << ", "
                                                    << rayKindName(rayKind) << " ray " << r);

                    btScalar fraction = 0.0f;
                    btVector3 normal;
                    const PrimitiveRay ours =
                        rayTestPrimitive(posed.object, toBt(from), toBt(to), fraction, normal);
                    ASSERT_NE(ours, PrimitiveRay::NotPrimitive);
                    const Reference ref = reference(primitive, posed.local(from), posed.local(to));

                    Tally& tally = tallies[k];
                    const bool goesIn = ref.start > kExact && ref.minimum < -kExact;
                    if (std::abs(ref.start) <= kExact ||
                        (ref.start > kExact && std::abs(ref.minimum) <= kExact)) {
                        ++tally.undecided;
                        continue;
                    }
                    if (!goesIn) {
                        ++tally.misses;
                        EXPECT_EQ(ours, PrimitiveRay::Miss)
                            << "start " << ref.start << " minimum " << ref.minimum;
                    } else {
                        ++tally.hits;
                        ASSERT_EQ(ours, PrimitiveRay::Hit)
                            << "start " << ref.start << " minimum " << ref.minimum;
                        EXPECT_NEAR(fraction * length, ref.entry, kExact + 1e-6 * length);

                        // The outward unit normal at the entry point, facing the ray.
                        EXPECT_NEAR(normal.length(), 1.0f, 1e-5f);
                        EXPECT_LT(normal.dot(toBt(to - from)), 0.0f);
                        const dvec3 unit = glm::normalize(posed.local(to) - posed.local(from));
                        const dvec3 point = posed.local(from) + unit * ref.entry;
                        const dvec3 localNormal = posed.localDirection(normal);
                        if (kind == Kind::Box) {
                            // A face normal, of a face the entry point lies on (either face at
                            // an edge).
                            const dvec3 a = glm::abs(localNormal);
                            const int face = a.x > 0.5 ? 0 : a.y > 0.5 ? 1 : 2;
                            EXPECT_NEAR(a[face], 1.0, 1e-6);
                            EXPECT_NEAR(point[face] * localNormal[face], primitive.half[face],
                                        kExact);
                        } else {
                            const dvec3 expected = glm::normalize(point - primitive.core(point));
                            EXPECT_GT(glm::dot(localNormal, expected), 1.0 - 1e-6);
                        }
                    }

                    // Bullet, where its tolerance cannot decide the answer.
                    const bool clear = ref.start > kBulletClear &&
                                       (ref.minimum > kBulletClear || ref.minimum < -kBulletClear);
                    const bool deepInside = ref.start < -kBulletClear;
                    if (!clear && !deepInside) continue;
                    ++tally.bulletCompared;
                    const BulletHit bullet = bulletRay(posed.object, from, to);
                    const dvec3 bulletPoint = posed.local(from + (to - from) * bullet.fraction);
                    const double bulletOff = primitive.signedDistance(bulletPoint);
                    if (bullet.hit && ours != PrimitiveRay::Hit &&
                        bulletOff > 2.0 * kBulletTolerance) {
                        // Its cast gave up far from the shape: Bullet's fault, counted below.
                        ++bulletFalseHits;
                        continue;
                    }
                    ASSERT_EQ(bullet.hit, ours == PrimitiveRay::Hit)
                        << "start " << ref.start << " minimum " << ref.minimum;
                    if (!bullet.hit) continue;
                    // Bullet stops early, within its tolerance of the surface.
                    const double bulletDistance = double(bullet.fraction) * length;
                    EXPECT_LE(bulletDistance, fraction * length + kExact + 1e-6 * length);
                    EXPECT_LT(bulletOff, 1.5 * kBulletTolerance);
                    worstBulletOff = std::max(worstBulletOff, bulletOff);
                    // Its normal is the direction its cast last advanced along: near an edge
                    // that can be the edge's, not the face's.
                    bool nearEdge = false;
                    if (kind == Kind::Box) {
                        int faces = 0;
                        for (int i = 0; i < 3; ++i) {
                            faces += std::abs(std::abs(bulletPoint[i]) - primitive.half[i]) <
                                     3.0 * kBulletTolerance;
                        }
                        nearEdge = faces > 1;
                    }
                    if (!nearEdge) {
                        const double dot = glm::dot(toVec(normal), glm::normalize(bullet.normal));
                        EXPECT_GT(dot, 0.95);
                        worstBulletNormal = std::min(worstBulletNormal, dot);
                    }
                }
            }
        }
    }

    Tally total;
    for (int k = 0; k < static_cast<int>(RayKind::Count); ++k) {
        const Tally& t = tallies[k];
        std::printf("%-11s hits %4d  misses %4d  undecided %3d  compared with Bullet %4d\n",
                    rayKindName(static_cast<RayKind>(k)), t.hits, t.misses, t.undecided,
                    t.bulletCompared);
        total.hits += t.hits;
        total.misses += t.misses;
        total.undecided += t.undecided;
        total.bulletCompared += t.bulletCompared;
    }
    std::printf("Bullet: %d false hits, hit points up to %.4f m off, normals down to %.4f\n",
                bulletFalseHits, worstBulletOff, worstBulletNormal);
    // Every kind took part, as the table above shows.
    EXPECT_GT(tallies[static_cast<int>(RayKind::Aimed)].hits, kPoses);
    EXPECT_GT(tallies[static_cast<int>(RayKind::NearStart)].hits, kPoses);
    EXPECT_GT(tallies[static_cast<int>(RayKind::Inside)].misses, kPoses);
    EXPECT_GT(tallies[static_cast<int>(RayKind::Random)].misses, 0);
    EXPECT_GT(tallies[static_cast<int>(RayKind::Short)].misses, 0);
    EXPECT_GT(tallies[static_cast<int>(RayKind::Grazing)].hits, 0);
    EXPECT_GT(tallies[static_cast<int>(RayKind::Grazing)].misses, 0);
    EXPECT_GT(total.bulletCompared, total.hits);
    EXPECT_LE(bulletFalseHits * 1000, total.bulletCompared);
}

// The rule for rays that start in or on a shape, and the one place where the exact tests differ
// from Bullet's: a ray starting just outside a shape hits it (Bullet's cast, starting within its
// tolerance, reported nothing).
TEST(PhysicsRayTests, RaysStartingInOrOnAShapeDoNotReportIt) {
    struct Case {
        const char* name;
        ColliderShape shape;
        float top;  // y of the top of the shape above its centre
    };
    const Case shapes[] = {
        {"box", BoxShape{Vec3(0.0f), Vec3(2.0f, 1.0f, 2.0f)}, 0.5f},
        {"sphere", SphereShape{Vec3(0.0f), 0.5f}, 0.5f},
        {"capsule", CapsuleShape{Vec3(0.0f), 0.5f, 2.0f, 1}, 1.0f},
    };
    struct Ray {
        const char* name;
        float startAboveTop;
        Vec3 direction;
        float expected;  // distance, or -1 for no hit
    };
    const Ray rays[] = {
        {"from the centre, up", -1.0f, kVecUp, -1.0f},
        {"from the centre, down", -1.0f, kVecDown, -1.0f},
        {"from just inside, down", -1e-3f, kVecDown, -1.0f},
        {"from the surface, down", 0.0f, kVecDown, -1.0f},
        {"from the surface, up", 0.0f, kVecUp, -1.0f},
        {"from 5 mm above, down", 5e-3f, kVecDown, 5e-3f},
        {"from 1 m above, down", 1.0f, kVecDown, 1.0f},
        {"from 5 mm above, up", 5e-3f, kVecUp, -1.0f},
    };
    for (const Case& shape : shapes) {
        PhysicsWorld world;
        ColliderDesc desc;
        desc.shape = shape.shape;
        desc.position = Vec3(3.0f, 2.0f, -1.0f);
        const ColliderId id = world.createCollider(desc);
        for (const Ray& ray : rays) {
            SCOPED_TRACE(testing::Message() << shape.name << ", " << ray.name);
            const float y = ray.startAboveTop < -0.5f ? 0.0f : shape.top + ray.startAboveTop;
            const Vec3 origin = desc.position + Vec3(0.0f, y, 0.0f);
            const auto hit = world.raycast(origin, ray.direction, 10.0f);
            const auto all = world.raycastAll(origin, ray.direction, 10.0f);
            if (ray.expected < 0.0f) {
                EXPECT_FALSE(hit);
                EXPECT_TRUE(all.empty());
                continue;
            }
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->collider, id);
            EXPECT_NEAR(hit->distance, ray.expected, 1e-5f);
            EXPECT_NEAR(hit->normal.y, 1.0f, 1e-5f);
            ASSERT_EQ(all.size(), 1u);
            EXPECT_EQ(all[0].distance, hit->distance);
        }
    }
}

// Two overlapping boxes whose tops are level, hit where they overlap: the first hit is the lower
// slot's, as raycastAll orders equal distances, even when the broadphase holds the other one
// first (slot 0 is reused after slot 1 went in).
TEST(PhysicsRayTests, EqualDistancesGoToTheLowerSlot) {
    PhysicsWorld world;
    ColliderDesc desc;
    desc.shape = BoxShape{Vec3(0.0f), Vec3(2.0f)};
    desc.position = Vec3(50.0f, 0.0f, 0.0f);
    const ColliderId placeholder = world.createCollider(desc);
    desc.position = Vec3(1.0f, 0.0f, 0.0f);
    const ColliderId older = world.createCollider(desc);
    world.destroyCollider(placeholder);
    desc.position = Vec3(0.0f, 0.0f, 0.0f);
    const ColliderId newer = world.createCollider(desc);
    ASSERT_LT(newer.index, older.index);

    const auto hit = world.raycast(Vec3(0.5f, 5.0f, 0.0f), kVecDown);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, newer);
    const auto all = world.raycastAll(Vec3(0.5f, 5.0f, 0.0f), kVecDown);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider, newer);
    EXPECT_EQ(all[1].collider, older);
    EXPECT_EQ(all[0].distance, hit->distance);
    EXPECT_EQ(all[1].distance, hit->distance);
}

// A collider description with the primitive and pose Bullet ends up with: the pose's scale baked
// into the shape, the shape's centre offset into the pose.
struct SceneCollider {
    ColliderDesc desc;
    Primitive primitive;
    dvec3 origin{0.0};
    glm::dmat3 rotation{1.0};
    bool mesh = false;
    Vec2 meshHalf{0.0f};  // the mesh: a quad across local x and z, before scale
    ColliderId id;

    dvec3 local(const dvec3& world) const {
        dvec3 p = glm::transpose(rotation) * (world - origin);
        if (mesh) p /= dvec3(desc.scale);
        return p;
    }
};

SceneCollider randomCollider(Random& random, const std::shared_ptr<TriangleMeshData>& quad) {
    SceneCollider c;
    ColliderDesc& d = c.desc;
    d.position = random.inCube(15.0f);
    d.rotation = random.rotation();
    d.isTrigger = random.chance(0.2f);
    d.scale = Vec3(random(0.3f, 2.5f), random(0.3f, 2.5f), random(0.3f, 2.5f));
    if (random.chance(0.3f)) d.scale[random.index(3)] *= -1.0f;  // mirrored
    const Vec3 size = glm::abs(d.scale);
    const Vec3 center = random.inCube(0.5f);
    const int kind = random.index(4);
    Primitive& p = c.primitive;
    if (kind == 0) {
        const Vec3 edges(random(0.1f, 3.0f), random(0.1f, 3.0f), random(0.1f, 3.0f));
        d.shape = BoxShape{center, edges};
        p.kind = Kind::Box;
        p.half = edges * size * 0.5f;
    } else if (kind == 1) {
        const float radius = random(0.1f, 1.5f);
        d.shape = SphereShape{center, radius};
        p.kind = Kind::Sphere;
        p.radius = radius * std::max({size.x, size.y, size.z});
    } else if (kind == 2) {
        const int axis = random.index(3);
        const float radius = random(0.1f, 1.0f);
        const float height = random(2.0f * radius, 4.0f);
        d.shape = CapsuleShape{center, radius, height, axis};
        p.kind = Kind::Capsule;
        p.axis = axis;
        p.radius = radius * std::max(size[(axis + 1) % 3], size[(axis + 2) % 3]);
        p.halfHeight = std::max(0.0f, height * size[axis] - 2.0f * p.radius) * 0.5f;
    } else {
        d.shape = TriangleMeshShape{quad};
        d.isTrigger = false;
        c.mesh = true;
        c.meshHalf = Vec2(1.0f, 1.5f);
    }
    const glm::dquat q(d.rotation.w, d.rotation.x, d.rotation.y, d.rotation.z);
    c.rotation = glm::mat3_cast(glm::normalize(q));
    const Vec3 offset = c.mesh ? Vec3(0.0f) : center * d.scale;
    c.origin = dvec3(d.position) + c.rotation * dvec3(offset);
    return c;
}

// Reference distance along the ray to the collider, -1 for a certain miss, NaN when the ray comes
// too close to the surface (or to the mesh's edges) to call.
double referenceDistance(const SceneCollider& c, const dvec3& from, const dvec3& to) {
    constexpr double kCall = 1e-3;
    const dvec3 a = c.local(from);
    const dvec3 b = c.local(to);
    if (c.mesh) {
        // Two-sided quad in the local y = 0 plane.
        if (std::abs(a.y) < kCall || std::abs(b.y) < kCall) return NAN;
        if ((a.y > 0.0) == (b.y > 0.0)) return -1.0;
        const double t = a.y / (a.y - b.y);
        const dvec3 p = a + (b - a) * t;
        const double outside = std::max(std::abs(p.x) - c.meshHalf.x, std::abs(p.z) - c.meshHalf.y);
        if (std::abs(outside) < kCall) return NAN;
        return outside > 0.0 ? -1.0 : t * glm::length(to - from);
    }
    const Reference r = reference(c.primitive, a, b);
    if (std::abs(r.start) < kCall || (r.start > 0.0 && std::abs(r.minimum) < kCall)) return NAN;
    return r.entry;  // -1 unless it goes in
}

TEST(PhysicsRayTests, WorldQueriesReportEveryShapeExactlyAndInOrder) {
    Random random(77031u);
    auto quad = std::make_shared<TriangleMeshData>();
    quad->vertices = {
        {-1.0f, 0.0f, -1.5f}, {1.0f, 0.0f, -1.5f}, {1.0f, 0.0f, 1.5f}, {-1.0f, 0.0f, 1.5f}};
    quad->indices = {0, 2, 1, 0, 3, 2};

    PhysicsWorld world;
    std::vector<SceneCollider> colliders;
    for (int i = 0; i < 60; ++i) {
        SceneCollider c = randomCollider(random, quad);
        c.desc.userData = 1000 + static_cast<uint64_t>(i);
        c.id = world.createCollider(c.desc);
        ASSERT_TRUE(c.id);
        colliders.push_back(c);
    }
    world.optimizeBroadphase();

    int hitsSeen = 0;
    int meshHits = 0;
    std::vector<RaycastHit> hits;
    for (int r = 0; r < 600; ++r) {
        const Vec3 origin = random.inCube(20.0f);
        // Most of them aimed at a collider; not unit length on purpose.
        Vec3 direction = random.direction();
        if (random.chance(0.75f)) {
            const Vec3 target = colliders[random.index(60)].desc.position + random.inCube(0.5f);
            direction = glm::normalize(target - origin);
        }
        direction *= random(0.5f, 2.0f);
        const float maxDistance = random(1.0f, 60.0f);
        const TriggerMode mode = random.chance(0.5f) ? TriggerMode::Collide : TriggerMode::Ignore;
        SCOPED_TRACE(testing::Message() << "ray " << r);
        world.raycastAll(origin, direction, maxDistance, layers::kAll, mode, hits);
        const auto first = world.raycast(origin, direction, maxDistance, layers::kAll, mode);

        ASSERT_TRUE(std::is_sorted(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
            return a.distance < b.distance;
        }));
        if (hits.empty()) {
            EXPECT_FALSE(first);
        } else {
            ASSERT_TRUE(first);
            EXPECT_EQ(first->collider, hits[0].collider);
            EXPECT_NEAR(first->distance, hits[0].distance, 1e-5f);
            EXPECT_NEAR(glm::distance(first->point, hits[0].point), 0.0f, 1e-4f);
        }

        const Vec3 unit = glm::normalize(direction);
        const dvec3 from(origin);
        const dvec3 to = from + dvec3(unit) * double(maxDistance);
        for (const SceneCollider& c : colliders) {
            const bool visible = !c.desc.isTrigger || mode == TriggerMode::Collide;
            const double expected = visible ? referenceDistance(c, from, to) : -1.0;
            if (std::isnan(expected)) continue;
            const auto found = std::find_if(hits.begin(), hits.end(),
                                            [&](const auto& h) { return h.collider == c.id; });
            if (expected < 0.0) {
                EXPECT_EQ(found, hits.end())
                    << "collider " << c.id.index << " hit at " << found->distance;
                continue;
            }
            ASSERT_NE(found, hits.end())
                << "collider " << c.id.index << " missed, expected at " << expected;
            ++hitsSeen;
            meshHits += c.mesh ? 1 : 0;
            EXPECT_NEAR(found->distance, expected, 1e-4);
            EXPECT_EQ(found->userData, c.desc.userData);
            EXPECT_NEAR(glm::length(found->normal), 1.0f, 1e-5f);
            EXPECT_LT(glm::dot(found->normal, unit), 0.0f) << "faces the ray";
            if (c.mesh) {
                // Perpendicular to the quad as scaled, mirrored ones too.
                const dvec3 across = glm::normalize(c.rotation * dvec3(0.0, 1.0, 0.0));
                EXPECT_NEAR(std::abs(glm::dot(dvec3(found->normal), across)), 1.0, 1e-5);
            }
            EXPECT_NEAR(glm::distance(found->point, origin + unit * found->distance), 0.0f, 1e-4f);
        }
    }
    EXPECT_GT(hitsSeen, 250);
    EXPECT_GT(meshHits, 10);
}

}  // namespace
}  // namespace engine
