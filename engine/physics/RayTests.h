#pragma once
// Internal to engine_physics: ray tests of our convex primitives (box, sphere, capsule) in closed
// form. Bullet's own ray test runs an iterative convex cast (GJK) on every candidate the
// broadphase finds; these give the same answer for a fraction of the cost and exactly, not to
// the cast's tolerance.
//
// Segments run from `origin` to `origin + delta` (fractions 0..1) in the shape's local space,
// centred on the shape. A hit gives the fraction at which the segment enters the shape and the
// outward unit normal there.
//
// The rule for rays that start inside: a segment that starts inside the shape, or on its surface,
// does not hit it, whichever way it points. That is what Bullet's convex ray test reports (its
// cast starts in contact, finds no separating direction and so no time of impact): a ray leaving
// a box passes out of it unseen, and one starting inside a wall does not see that wall.
//
// Where these differ from Bullet, it is Bullet's tolerance: its cast stops once within about 1 cm
// of the shape, so it also reports rays that only pass that close (now and then a box a few
// centimetres off), reports hits up to 1 cm / cos(incidence) early, and misses a shape whose
// surface is within 1 cm of the ray's start. Here a ray starting 1 mm outside a box hits it 1 mm
// on.

#include <btBulletCollisionCommon.h>

#include <glm/glm.hpp>

namespace engine::physics_detail {

enum class RayOutcome { Miss, Hit, StartsInside };

struct LocalRayHit {
    double fraction = 0.0;
    glm::dvec3 normal{0.0};
};

// Box of half extents `half`.
RayOutcome rayBox(const glm::dvec3& origin, const glm::dvec3& delta, const glm::dvec3& half,
                  LocalRayHit& hit);
// Sphere of `radius`.
RayOutcome raySphere(const glm::dvec3& origin, const glm::dvec3& delta, double radius,
                     LocalRayHit& hit);
// Capsule along local `axis` (0 x, 1 y, 2 z): the points within `radius` of the segment from
// -halfHeight to +halfHeight on that axis (halfHeight excludes the caps, as in Bullet).
RayOutcome rayCapsule(const glm::dvec3& origin, const glm::dvec3& delta, int axis,
                      double halfHeight, double radius, LocalRayHit& hit);

enum class PrimitiveRay { Miss, Hit, NotPrimitive };

// The world-space segment `from`..`to` against `object` when its shape is a box, sphere or
// capsule (read from Bullet's shape, so the dimensions are exactly the ones Bullet collides
// with): on a hit, the entry fraction and the world-space unit outward normal. NotPrimitive for
// any other shape; the caller then falls back to btCollisionWorld::rayTestSingle.
PrimitiveRay rayTestPrimitive(const btCollisionObject& object, const btVector3& from,
                              const btVector3& to, btScalar& fraction, btVector3& normal);

}  // namespace engine::physics_detail
