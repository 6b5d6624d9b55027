#pragma once
// The character controller component: an upright capsule that moves by sweep and slide (the
// physics world's character, see PhysicsWorld.h for the rules of a move). Its position is its
// object's position (the feet, with the default centre at 0: set `center` to half the height to
// stand the capsule on the object's origin); rotation and scale do not shape it.
//
// move() sweeps from where the capsule is and writes the result to the object's transform.
// Setting the transform from code (a respawn, a warp) teleports the capsule at the next sync: no
// sweep, and the next move first pushes it out of anything it overlaps.
//
// A character is always a mover: it raises trigger events. isTrigger and mover are ignored.
// Fields, in registry order: isTrigger, mover (from Collider), center, radius, height,
// stepOffset, slopeLimit (degrees), skinWidth. A changed skinWidth rebuilds the capsule; the
// others apply at the next sync or move.

#include "engine/physics/Collider.h"

namespace engine {

class CharacterController final : public Collider {
public:
    const Vec3& center() const { return center_; }
    void setCenter(const Vec3& c) { setField(center_, c); }
    float radius() const { return radius_; }
    void setRadius(float r) { setField(radius_, r); }
    float height() const { return height_; }
    void setHeight(float h) { setField(height_, h); }
    float stepOffset() const { return stepOffset_; }
    void setStepOffset(float metres) { setField(stepOffset_, metres); }
    float slopeLimit() const { return slopeLimit_; }
    void setSlopeLimit(float degrees) { setField(slopeLimit_, degrees); }
    float skinWidth() const { return skinWidth_; }
    void setSkinWidth(float metres) { setField(skinWidth_, metres); }

    // Moves by `motion` (metres this frame, not a velocity). Does nothing (None) while the
    // controller is disabled or has no physics handle.
    CollisionFlags move(const Vec3& motion);
    bool isGrounded() const;
    CollisionFlags collisionFlags() const { return flags_; }
    // The last move's actual displacement divided by that frame's delta time.
    Vec3 velocity() const { return velocity_; }

protected:
    ShapeKey shapeKey() const override;
    ColliderId create(PhysicsSystem& system) override;
    void syncExtra(PhysicsWorld& world) override;
    void syncPose(PhysicsWorld& world) override;
    bool isCharacter() const override { return true; }

private:
    friend void registerPhysicsTypes();
    Vec3 center_{0.0f};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    float stepOffset_ = 0.3f;
    float slopeLimit_ = 45.0f;
    float skinWidth_ = 0.08f;

    CollisionFlags flags_ = CollisionFlags::None;
    Vec3 velocity_{0.0f};
    // Sizes the physics world has.
    Vec3 appliedCenter_{0.0f};
    float appliedRadius_ = 0.0f;
    float appliedHeight_ = 0.0f;
    float appliedStep_ = 0.0f;
    float appliedSlope_ = 0.0f;
};

}  // namespace engine
