#include "game/frontend/MouseDragRotate.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/math/Math.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiSystem.h"

namespace game {

using namespace engine;

namespace {

constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kPickRange = 100.0f;  // metres: a preview sits well within this

bool isUnder(const Transform* t, const Transform& root) {
    for (; t; t = t->parent())
        if (t == &root) return true;
    return false;
}

}  // namespace

// A ray from the main camera through the press, tested against the scene's colliders: the first
// one it meets must be this object's (or one of its children's).
bool MouseDragRotate::pressHitsMe() const {
    const auto& press = UiSystem::of(World::get()).worldPress();
    const Camera* camera = Camera::main();
    if (!press || !camera) return false;
    const Vec2 screen = UiSystem::of(World::get()).screenSize();
    if (screen.x <= 0.0f || screen.y <= 0.0f) return false;
    const float tanHalf = std::tan(camera->fieldOfView * 0.5f * kDegToRad);
    const float x = (2.0f * press->point.x / screen.x - 1.0f) * tanHalf * (screen.x / screen.y);
    const float y = (2.0f * press->point.y / screen.y - 1.0f) * tanHalf;
    const Transform& eye = camera->transform();
    const Vec3 direction = math::rotate(eye.rotation(), Vec3{x, y, 1.0f});
    RayHit hit;
    // The handle may be a trigger (drawn by nothing, turned by dragging): triggers count here.
    if (!Physics::raycast(eye.position(), direction, hit, kPickRange, Physics::kDefaultLayers,
                          TriggerMode::Collide))
        return false;
    return isUnder(hit.transform(), transform());
}

void MouseDragRotate::Update() {
    const auto& press = UiSystem::of(World::get()).worldPress();
    if (!press) {
        dragging_ = false;
    } else if (press->serial != pressSeen_) {
        pressSeen_ = press->serial;
        dragging_ = pressHitsMe();
    }
    if (!dragging_) return;
    const float degrees = Input::axis("Mouse X") * rotationSpeed;
    if (degrees == 0.0f) return;
    transform().setLocalRotation(transform().localRotation() *
                                 math::angleAxis(degrees, Vec3{0.0f, -1.0f, 0.0f}));
}

}  // namespace game
