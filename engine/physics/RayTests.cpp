// Closed-form ray tests of boxes, spheres and capsules. Computed in double: a 10 km query ray
// against a 10 cm box would otherwise lose most of its float precision in the quadratics.

#include "engine/physics/RayTests.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

namespace engine::physics_detail {

namespace {

using glm::dvec3;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

dvec3 unitOr(const dvec3& v, const dvec3& fallback) {
    const double length = glm::length(v);
    return length > 0.0 ? v / length : fallback;
}

}  // namespace

RayOutcome rayBox(const dvec3& origin, const dvec3& delta, const dvec3& half, LocalRayHit& hit) {
    // Slabs: the segment is in the box between the last entry and the first exit of the three.
    double tNear = -kInfinity;
    double tFar = kInfinity;
    int entryAxis = -1;
    for (int i = 0; i < 3; ++i) {
        if (delta[i] == 0.0) {
            if (std::abs(origin[i]) > half[i]) return RayOutcome::Miss;
            continue;
        }
        const double inverse = 1.0 / delta[i];
        double t0 = (-half[i] - origin[i]) * inverse;
        double t1 = (half[i] - origin[i]) * inverse;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > tNear) {
            tNear = t0;
            entryAxis = i;
        }
        if (t1 < tFar) tFar = t1;
    }
    if (tNear > tFar || tFar < 0.0) return RayOutcome::Miss;
    if (tNear <= 0.0) return RayOutcome::StartsInside;  // inside every slab at the start
    if (tNear > 1.0) return RayOutcome::Miss;
    hit.fraction = tNear;
    hit.normal = dvec3(0.0);
    hit.normal[entryAxis] = delta[entryAxis] > 0.0 ? -1.0 : 1.0;
    return RayOutcome::Hit;
}

RayOutcome raySphere(const dvec3& origin, const dvec3& delta, double radius, LocalRayHit& hit) {
    const double c = glm::dot(origin, origin) - radius * radius;
    if (c <= 0.0) return RayOutcome::StartsInside;
    const double a = glm::dot(delta, delta);
    const double b = glm::dot(origin, delta);
    if (a <= 0.0 || b >= 0.0) return RayOutcome::Miss;  // standing still or moving away
    // The discriminant from the line's closest approach, which keeps its precision when the
    // sphere is small and far away.
    const dvec3 closest = origin - (b / a) * delta;
    const double disc = radius * radius - glm::dot(closest, closest);
    if (disc < 0.0) return RayOutcome::Miss;
    // The nearer root as c / (a * farther root): no cancellation when starting close by.
    const double t = c / (-b + std::sqrt(a * disc));
    if (t > 1.0) return RayOutcome::Miss;
    hit.fraction = t;
    hit.normal = unitOr(origin + t * delta, -delta);
    return RayOutcome::Hit;
}

RayOutcome rayCapsule(const dvec3& origin, const dvec3& delta, int axis, double halfHeight,
                      double radius, LocalRayHit& hit) {
    dvec3 fromCore = origin;
    fromCore[axis] -= std::clamp(origin[axis], -halfHeight, halfHeight);
    if (glm::dot(fromCore, fromCore) <= radius * radius) return RayOutcome::StartsInside;

    // Starting outside the union of the cylinder and the two end spheres, the segment enters the
    // capsule where it first enters any of them.
    bool found = false;
    LocalRayHit best;
    best.fraction = kInfinity;

    // The cylinder's side, across the axis.
    dvec3 p = origin;
    dvec3 d = delta;
    p[axis] = 0.0;
    d[axis] = 0.0;
    const double a = glm::dot(d, d);
    const double b = glm::dot(p, d);
    const double c = glm::dot(p, p) - radius * radius;
    if (c > 0.0 && a > 0.0 && b < 0.0) {
        const dvec3 closest = p - (b / a) * d;
        const double disc = radius * radius - glm::dot(closest, closest);
        if (disc >= 0.0) {
            const double t = c / (-b + std::sqrt(a * disc));
            if (t <= 1.0 && std::abs(origin[axis] + t * delta[axis]) <= halfHeight) {
                found = true;
                best.fraction = t;
                best.normal = unitOr(p + t * d, -d);
            }
        }
    }

    for (double end : {-halfHeight, halfHeight}) {
        dvec3 fromEnd = origin;
        fromEnd[axis] -= end;
        LocalRayHit cap;
        if (raySphere(fromEnd, delta, radius, cap) == RayOutcome::Hit &&
            cap.fraction < best.fraction) {
            found = true;
            best = cap;
        }
    }
    if (!found) return RayOutcome::Miss;
    hit = best;
    return RayOutcome::Hit;
}

PrimitiveRay rayTestPrimitive(const btCollisionObject& object, const btVector3& from,
                              const btVector3& to, btScalar& fraction, btVector3& normal) {
    const btCollisionShape* shape = object.getCollisionShape();
    const int type = shape->getShapeType();
    if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE &&
        type != CAPSULE_SHAPE_PROXYTYPE) {
        return PrimitiveRay::NotPrimitive;
    }

    // Into the shape's frame: basis transposed times the offset from its origin.
    const btTransform& transform = object.getWorldTransform();
    const btMatrix3x3& basis = transform.getBasis();
    const btVector3& position = transform.getOrigin();
    const dvec3 offset(double(from.x()) - position.x(), double(from.y()) - position.y(),
                       double(from.z()) - position.z());
    const dvec3 span(double(to.x()) - from.x(), double(to.y()) - from.y(),
                     double(to.z()) - from.z());
    dvec3 origin(0.0);
    dvec3 delta(0.0);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            origin[j] += double(basis[i][j]) * offset[i];
            delta[j] += double(basis[i][j]) * span[i];
        }
    }

    LocalRayHit hit;
    RayOutcome outcome = RayOutcome::Miss;
    if (type == BOX_SHAPE_PROXYTYPE) {
        const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        outcome = rayBox(origin, delta, dvec3(half.x(), half.y(), half.z()), hit);
    } else if (type == SPHERE_SHAPE_PROXYTYPE) {
        outcome =
            raySphere(origin, delta, static_cast<const btSphereShape*>(shape)->getRadius(), hit);
    } else {
        const auto* capsule = static_cast<const btCapsuleShape*>(shape);
        outcome = rayCapsule(origin, delta, capsule->getUpAxis(), capsule->getHalfHeight(),
                             capsule->getRadius(), hit);
    }
    if (outcome != RayOutcome::Hit) return PrimitiveRay::Miss;

    fraction = static_cast<btScalar>(hit.fraction);
    dvec3 world(0.0);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) world[i] += double(basis[i][j]) * hit.normal[j];
    }
    world = unitOr(world, hit.normal);
    normal.setValue(static_cast<btScalar>(world.x), static_cast<btScalar>(world.y),
                    static_cast<btScalar>(world.z));
    return PrimitiveRay::Hit;
}

}  // namespace engine::physics_detail
