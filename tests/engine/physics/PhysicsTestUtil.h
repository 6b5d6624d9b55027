#pragma once
// Small builders shared by the physics tests.

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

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
class ErrorCapture {
public:
    ErrorCapture()
        : id_(Log::addSink([this](LogLevel level, std::string_view line) {
              if (level == LogLevel::Error) lines.emplace_back(line);
          })) {}
    ~ErrorCapture() { Log::removeSink(id_); }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    std::vector<std::string> lines;

private:
    Log::SinkId id_;
};

}  // namespace engine::physics_test
