// Collider shapes on Bullet: the pose's scale is baked into each collider's own primitive (so
// non-uniform scale stays exact and queries skip a scaling wrapper), triangle meshes share one
// bounding-volume tree per mesh and take a scaling wrapper only when the scale is not one.

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <variant>

#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using physics_detail::finiteVec;
using physics_detail::logError;
using physics_detail::MeshShape;
using physics_detail::toBt;

namespace {

// Turns a collider's shape description into the Bullet shape its collision object uses, and places
// that object in the world. buildShape picks a capsule for a character or visits the shape variant
// for everything else, checks the fields, applies the scale and swaps the result in only after
// success. Triangle meshes pass through meshShape, which hands out one shared tree per data block
// from a cache. applyTransform works separately: it sets only position and rotation, because scale
// already sits in the shape.
constexpr float kMinExtent = 1e-4f;   // metres; keeps zero-scaled shapes valid for Bullet
constexpr float kBoxMargin = 0.005f;  // metres; Bullet's default of 0.04 visibly rounds edges

static_assert(sizeof(Vec3) == 3 * sizeof(btScalar), "mesh vertices are handed to Bullet as is");

float maxComponent(const Vec3& v) {
    return std::max({v.x, v.y, v.z});
}

// Lifts near-zero components away from zero but keeps their sign, so mirroring survives: (-2, 0,
// -0.00001) becomes (-2, 0.0001, -0.0001).
Vec3 clampedScale(const Vec3& scale) {
    Vec3 result = scale;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(result[i]) < kMinExtent)
            result[i] = result[i] < 0.0f ? -kMinExtent : kMinExtent;
    }
    return result;
}

// `cylinder` is the length between the cap centres, as Bullet expects, not the end-to-end height.
// Axis 1 takes the default branch, since btCapsuleShape itself runs along y.
std::unique_ptr<btCapsuleShape> makeCapsule(int axis, float radius, float cylinder) {
    switch (axis) {
        case 0:
            return std::make_unique<btCapsuleShapeX>(radius, cylinder);
        case 2:
            return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
        default:
            return std::make_unique<btCapsuleShape>(radius, cylinder);
    }
}

}  // namespace

std::shared_ptr<MeshShape> PhysicsWorld::Impl::meshShape(
    const std::shared_ptr<const TriangleMeshData>& data, std::string_view where) {
    if (!data) {
        logError(where, "triangle mesh without data");
        return nullptr;
    }
    // The cache holds weak pointers keyed by the data's address. A live MeshShape also owns its
    // data, so that address cannot be reused while the entry still locks; an expired entry fails
    // to lock and is rebuilt and overwritten below.
    if (auto it = meshes.find(data.get()); it != meshes.end()) {
        if (auto shared = it->second.lock()) return shared;
    }

    const std::size_t vertexCount = data->vertices.size();
    const std::size_t indexCount = data->indices.size();
    // Seven indices leave one over and are refused, as is an empty list.
    if (indexCount == 0 || indexCount % 3 != 0) {
        logError(where, "triangle mesh needs a positive multiple of 3 indices, has " +
                            std::to_string(indexCount));
        return nullptr;
    }
    // Both counts are cast to int for Bullet below, so larger ones would wrap.
    if (vertexCount > 0x7fffffff || indexCount / 3 > 0x7fffffff) {
        logError(where, "triangle mesh too large");
        return nullptr;
    }
    for (std::size_t i = 0; i < indexCount; ++i) {
        // Bullet would read vertices through these indices unchecked. With 3 vertices, 2 passes
        // and 3 fails. With no vertices every index fails, so taking the address of vertex 0
        // further down is never reached on an empty list.
        if (data->indices[i] >= vertexCount) {
            logError(where, "triangle mesh index " + std::to_string(i) + " is " +
                                std::to_string(data->indices[i]) + ", past its " +
                                std::to_string(vertexCount) + " vertices");
            return nullptr;
        }
    }
    for (std::size_t i = 0; i < vertexCount; ++i) {
        if (!finiteVec(data->vertices[i])) {
            logError(where, "triangle mesh vertex " + std::to_string(i) + " is not finite");
            return nullptr;
        }
    }

    auto mesh = std::make_shared<MeshShape>();
    mesh->data = data;
    // Bullet only reads through these pointers for a static mesh; the data stays alive with `mesh`.
    mesh->array = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(indexCount / 3),
        reinterpret_cast<int*>(const_cast<uint32_t*>(data->indices.data())),
        static_cast<int>(3 * sizeof(uint32_t)), static_cast<int>(vertexCount),
        const_cast<btScalar*>(&data->vertices[0].x), static_cast<int>(sizeof(Vec3)));
    // Bullet builds the tree in this constructor, and `true` asks for quantized bounds, which take
    // less memory.
    mesh->shape = std::make_unique<btBvhTriangleMeshShape>(mesh->array.get(), true);
    meshes[data.get()] = mesh;
    return mesh;
}

// On failure returns false before touching `c`, so the collider keeps the shape it had. On success
// the shape is either owned by this collider or borrowed from the shared mesh.
bool PhysicsWorld::Impl::buildShape(Collider& c, std::string_view where) {
    std::unique_ptr<btCollisionShape> shape;
    std::shared_ptr<MeshShape> mesh;
    btCollisionShape* active = nullptr;

    if (c.character) {
        const auto& ch = *c.character;
        // Character height includes the caps: height 1.8 with radius 0.3 leaves a cylinder of 1.2.
        // A height below twice the radius gives 0, which is a sphere. The object's scale plays no
        // part here.
        shape = makeCapsule(1, ch.radius, std::max(0.0f, ch.height - 2.0f * ch.radius));
    } else {
        // Boxes, spheres and capsules are symmetric, so a mirrored scale needs only its magnitude.
        // Meshes use the signed scale instead.
        const Vec3 absScale = glm::abs(clampedScale(c.scale));
        bool ok = true;
        std::visit(
            [&](const auto& s) {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, BoxShape>) {
                    if (!finiteVec(s.size) || !finiteVec(s.center) || s.size.x < 0.0f ||
                        s.size.y < 0.0f || s.size.z < 0.0f) {
                        logError(where, "box size must be finite and not negative");
                        ok = false;
                        return;
                    }
                    // btBoxShape takes half extents: size (1, 2, 0) at scale (2, 1, 1) gives (1,
                    // 1, 0), and the floor raises the last to 0.0001.
                    const Vec3 half = glm::max(s.size * absScale * 0.5f, Vec3(kMinExtent));
                    auto box = std::make_unique<btBoxShape>(toBt(half));
                    // Bullet rounds box edges by the margin; keep the rounding negligible.
                    box->setMargin(std::min(box->getMargin(), kBoxMargin));
                    shape = std::move(box);
                } else if constexpr (std::is_same_v<S, SphereShape>) {
                    if (!std::isfinite(s.radius) || s.radius <= 0.0f || !finiteVec(s.center)) {
                        logError(where, "sphere radius must be finite and positive");
                        ok = false;
                        return;
                    }
                    shape = std::make_unique<btSphereShape>(
                        std::max(kMinExtent, s.radius * maxComponent(absScale)));
                } else if constexpr (std::is_same_v<S, CapsuleShape>) {
                    // A zero or negative height is accepted; the cylinder length then clamps to 0
                    // and a sphere of the given radius remains.
                    if (!std::isfinite(s.radius) || s.radius <= 0.0f || !std::isfinite(s.height) ||
                        !finiteVec(s.center) || s.axis < 0 || s.axis > 2) {
                        logError(where,
                                 "capsule needs a finite positive radius, a finite height and "
                                 "axis 0, 1 or 2");
                        ok = false;
                        return;
                    }
                    const int a = s.axis;
                    // The two axes across the capsule set its radius, the larger one winning. With
                    // axis 1, scale (2, 3, 1), radius 0.5 and height 2, the radius becomes 1, the
                    // height 6 and the cylinder 4.
                    const float radial = std::max(absScale[(a + 1) % 3], absScale[(a + 2) % 3]);
                    const float radius = std::max(kMinExtent, s.radius * radial);
                    const float height = s.height * absScale[a];
                    shape = makeCapsule(a, radius, std::max(0.0f, height - 2.0f * radius));
                } else {
                    mesh = meshShape(s.mesh, where);
                    if (!mesh) {
                        ok = false;
                        return;
                    }
                    // At scale one `shape` stays null and the collider points straight at the
                    // shared tree; otherwise it owns a thin wrapper around it.
                    if (c.scale != Vec3(1.0f)) {
                        shape = std::make_unique<btScaledBvhTriangleMeshShape>(
                            mesh->shape.get(), toBt(clampedScale(c.scale)));
                    } else {
                        active = mesh->shape.get();
                    }
                }
            },
            c.shapeDesc);
        // The returns inside the visitor leave only the lambda, so `ok` carries the failure out
        // here.
        if (!ok) return false;
    }

    if (shape) active = shape.get();
    // The order matters. The object must point at the new shape before the old one is freed, and
    // the old wrapper must go before the mesh it refers to is released.
    c.object->setCollisionShape(active);
    c.ownedShape = std::move(shape);
    c.mesh = std::move(mesh);
    return true;
}

// A character's capsule stays upright, so only its position and centre offset count.
void PhysicsWorld::Impl::applyTransform(Collider& c) {
    btTransform transform;
    if (c.character) {
        transform.setIdentity();
        transform.setOrigin(toBt(c.character->position + c.character->center));
    } else {
        const Vec3 center = std::visit(
            [](const auto& s) -> Vec3 {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, TriangleMeshShape>) {
                    // Mesh vertices already sit in the object's local space, so there is no offset
                    // to add.
                    return Vec3(0.0f);
                } else {
                    return s.center;
                }
            },
            c.shapeDesc);
        transform.setRotation(toBt(c.rotation));
        // The offset is scaled first, then rotated: centre (1, 0, 0) at scale (2, 1, 1), turned 90
        // degrees about y, lands at (0, 0, -2) from the position. The signed scale lets a mirrored
        // object carry its offset to the other side.
        transform.setOrigin(toBt(c.position + c.rotation * (center * c.scale)));
    }
    c.object->setWorldTransform(transform);
}

}  // namespace engine
