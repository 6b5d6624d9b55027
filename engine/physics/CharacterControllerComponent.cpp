// The CharacterController component (engine/physics/CharacterController.h). The physics world's
// own character code is CharacterController.cpp beside this file.

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

Collider::ShapeKey CharacterController::shapeKey() const {
    ShapeKey k;
    k.bits[0] = bitsOf(skinWidth_);
    return k;
}

ColliderId CharacterController::create(PhysicsSystem& system) {
    CharacterDesc desc;
    desc.radius = radius_;
    desc.height = height_;
    desc.center = center_;
    desc.stepOffset = stepOffset_;
    desc.slopeLimitDeg = slopeLimit_;
    desc.skinWidth = skinWidth_;
    desc.layer = gameObject().layer();
    desc.userData = userDataValue();
    desc.enabled = isActiveAndEnabled();
    desc.position = transform().position();
    appliedCenter_ = center_;
    appliedRadius_ = radius_;
    appliedHeight_ = height_;
    appliedStep_ = stepOffset_;
    appliedSlope_ = slopeLimit_;
    return system.physicsWorld().createCharacter(desc);
}

void CharacterController::syncPose(PhysicsWorld& world) {
    // Only code moves the transform between syncs (move() records its own writes): a teleport.
    const Transform& t = transform();
    if (t.version() == poseVersion_) return;
    poseVersion_ = t.version();
    world.setCharacterPosition(handle(), t.position());
}

void CharacterController::syncExtra(PhysicsWorld& world) {
    const ColliderId id = handle();
    // The applied values are recorded even when the world refuses them: one log line per change.
    const bool radiusChanged = radius_ != appliedRadius_;
    const bool heightChanged = height_ != appliedHeight_;
    if (radiusChanged || heightChanged) {
        // Growing the radius first could pass through radius > height / 2.
        if (radius_ > appliedRadius_) {
            if (heightChanged) world.setCharacterHeight(id, height_);
            world.setCharacterRadius(id, radius_);
        } else {
            if (radiusChanged) world.setCharacterRadius(id, radius_);
            if (heightChanged) world.setCharacterHeight(id, height_);
        }
        appliedRadius_ = radius_;
        appliedHeight_ = height_;
    }
    if (center_ != appliedCenter_) {
        world.setCharacterCenter(id, center_);
        appliedCenter_ = center_;
    }
    if (stepOffset_ != appliedStep_) {
        world.setCharacterStepOffset(id, stepOffset_);
        appliedStep_ = stepOffset_;
    }
    if (slopeLimit_ != appliedSlope_) {
        world.setCharacterSlopeLimit(id, slopeLimit_);
        appliedSlope_ = slopeLimit_;
    }
}

CollisionFlags CharacterController::move(const Vec3& motion) {
    PhysicsSystem* sys = system();
    if (!sys) return CollisionFlags::None;
    sys->sync();  // teleports, sizes, and whatever else moved this frame
    const ColliderId id = handle();
    if (!id || !isActiveAndEnabled()) return CollisionFlags::None;
    PhysicsWorld& w = sys->physicsWorld();
    const Vec3 before = w.characterPosition(id);
    flags_ = w.move(id, motion);
    const Vec3 after = w.characterPosition(id);
    Transform& t = transform();
    t.setPosition(after);
    poseVersion_ = t.version();
    const float dt = world().time().deltaTime;
    velocity_ = dt > 0.0f ? (after - before) / dt : Vec3(0.0f);
    return flags_;
}

bool CharacterController::isGrounded() const {
    PhysicsSystem* sys = system();
    return sys && handle() && sys->physicsWorld().isGrounded(handle());
}

}  // namespace engine
