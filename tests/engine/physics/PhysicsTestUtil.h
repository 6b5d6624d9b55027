#pragma once
// Small builders shared by the physics tests.

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/support/TestSupport.h"

namespace engine::physics_test {

inline ColliderId addBox(PhysicsWorld& world, const Vec3& position, const Vec3& size, int layer = 0,
                         bool trigger = false, uint64_t userData = 0) {
    ColliderDesc desc;
    desc.shape = BoxShape{Vec3(0.0f), size};
    desc.position = position;
    desc.layer = layer;
    desc.isTrigger = trigger;
    desc.userData = userData;
    return world.createCollider(desc);
}

// A 100 x 1 x 100 floor whose top is at y = 0.
inline ColliderId addFloor(PhysicsWorld& world) {
    return addBox(world, Vec3(0.0f, -0.5f, 0.0f), Vec3(100.0f, 1.0f, 100.0f));
}

// Collects error lines logged while it lives.
struct ErrorCapture : testsupport::LogLines {
    ErrorCapture() : LogLines(Options{.minimum = LogLevel::Error, .onlyThatLevel = true}) {}
};

}  // namespace engine::physics_test
