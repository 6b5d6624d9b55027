/*
 * Runs two timed objects that destroy themselves. EffectLifetime scales its object by age and
 * removes it at the end. ThrownGrenade moves itself step by step with a sphere cast until the fuse
 * runs out, then deals its damage, leaves a copy of its effect and goes.
 */
#include "kit/player/Effects.h"
#include "kit/KitLayers.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "kit/enemy/EnemyHealth.h"

namespace kit {

using namespace engine;

void EffectLifetime::Start() { bornAt_ = Time::time(); }

void EffectLifetime::Update() {
    const float age = Time::time() - bornAt_;
    // Equal scales leave the object's own scale alone, and the lifetime test prevents a division
    // by zero.
    if (lifetime > 0.0f && startScale != endScale)
        transform().setLocalScale(Vec3{math::lerp(startScale, endScale, age / lifetime)});
    if (age >= lifetime) destroy(gameObject());
}

void ThrownGrenade::Start() { thrownAt = Time::time(); }

void ThrownGrenade::Update() {
    if (exploded) return;
    const float dt = Time::deltaTime();
    if (dt <= 0.0f) return;
    if (Time::time() >= thrownAt + fuseTime) {
        explode();
        return;
    }
    velocity.y -= gravity * dt;
    const Vec3 from = transform().position();
    const Vec3 step = velocity * dt;
    const float len = math::magnitude(step);
    if (len <= 0.0f) return;
    const std::uint32_t mask = layers::mask({layers::kDefault, layers::kObstacle, layers::kTerrain});
    RayHit hit;
    if (Physics::sphereCast(from, collisionRadius, step / len, hit, len, mask)) {
        // Bounce: reflect about the surface and lose most of the speed.
        const Vec3 n = hit.normal;
        // Falling at 10 onto flat ground with bounce 0.35 gives 3.5 upwards; speed along the
        // surface shrinks by the same factor.
        velocity = (velocity - 2.0f * math::dot(velocity, n) * n) * bounce;
        // Stops just short of the contact and lifts off along the normal, so the next cast does
        // not begin touching the surface.
        transform().setPosition(from + step / len * std::max(0.0f, hit.distance - 0.01f) +
                                n * 0.01f);
        if (math::magnitude(velocity) < 0.4f) velocity = Vec3{0.0f};
    } else {
        transform().setPosition(from + step);
    }
}

void ThrownGrenade::explode() {
    if (exploded) return;
    // Set first, so a second call, even one made while the damage is dealt, does nothing.
    exploded = true;
    const Vec3 at = transform().position();
    applyExplosion(at, radius, damage);
    if (explosionEffect) instantiate(*explosionEffect, at, kQuatIdentity);
    destroy(gameObject());
}

}  // namespace kit
