#pragma once
// Small effect objects the kit copies from templates: muzzle flashes, impacts and explosions
// (each removes itself after its lifetime), and the thrown grenade.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"

namespace kit {

// Removes its object `lifetime` seconds of game time after it starts.
class EffectLifetime : public engine::Behaviour {
public:
    float lifetime = 0.1f;
    float startScale = 1.0f;  // the object scales from this ...
    float endScale = 1.0f;    // ... to this over its life (a flash that grows or fades)

    void Start() override;
    void Update() override;

private:
    float bornAt_ = 0.0f;
};

// A thrown grenade: flies under gravity, bounces off the world, and after its fuse explodes with
// area damage (enemies, and the player when close) and copies its explosion effect.
class ThrownGrenade : public engine::Behaviour {
public:
    float fuseTime = 2.5f;
    float radius = 7.0f;
    float damage = 450.0f;   // at the centre; hit points of an enemy are 100, the player's 1000
    float gravity = 18.0f;
    float bounce = 0.35f;    // speed kept on a bounce
    float collisionRadius = 0.08f;
    engine::Ref<engine::GameObject> explosionEffect;
    engine::Vec3 velocity{0.0f};

    bool exploded = false;
    float thrownAt = 0.0f;

    void Start() override;
    void Update() override;
    void explode();
};

}  // namespace kit
