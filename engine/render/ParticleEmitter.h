#pragma once
// Effects drawn by the window: particle emitters and decals.
//
// A particle's whole life is a closed-form function of the time since its emission (a seeded
// direction and speed, gravity and drag), so emitters cost nothing in the simulation: headless
// runs never step them, and the window evaluates what is alive when it draws.
//
// ParticleEmitter, fields in registry order:
//   burst          particles emitted when the emitter is enabled
//   rate           particles a second while it stays enabled (0: the burst only)
//   lifetime       seconds each particle lives
//   speed          metres a second at emission; speedJitter: the fraction it varies by
//   spread         half-angle of the emission cone around the forward axis, degrees (180: all ways)
//   gravity        metres a second squared, downwards (negative: smoke rises)
//   drag           1/s; speed falls by e^-drag a second
//   startSize, endSize     billboard width in metres over the particle's life
//   startColor, endColor   linear RGBA over its life (alpha fades it)
//   additive       added to what is behind (fire, sparks); otherwise blended (smoke, dust)
//   stretch        seconds of travel a particle is drawn long (tracers, sparks); 0: round
//   lightColor, lightIntensity, lightRange
//                  a point light that flashes at emission and fades over the lifetime
//   maxParticles   at most this many alive at once
//
// Decal: a mark on the surface in front of the object (it faces along its forward axis), left
// for `lifetime` seconds and then faded out over `fadeTime`. Decals outlive their object: the
// newest kDecalCapacity of a world are kept.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Types.h"

namespace engine {

struct Particle {
    Vec3 position{0.0f};
    Vec3 velocity{0.0f};
    float size = 0.0f;
    Color color{1.0f};
};

class ParticleEmitter final : public Behaviour {
public:
    // ---- fields
    int burst = 12;
    float rate = 0.0f;
    float lifetime = 0.5f;
    float speed = 4.0f;
    float speedJitter = 0.5f;
    float spread = 30.0f;
    float gravity = 9.8f;
    float drag = 0.0f;
    float startSize = 0.1f;
    float endSize = 0.05f;
    Color startColor{1.0f, 0.8f, 0.4f, 1.0f};
    Color endColor{1.0f, 0.3f, 0.1f, 0.0f};
    bool additive = true;
    float stretch = 0.0f;
    Color lightColor{1.0f, 0.7f, 0.4f, 1.0f};
    float lightIntensity = 0.0f;
    float lightRange = 0.0f;
    int maxParticles = 64;

    ~ParticleEmitter() override;
    void OnEnable() override;
    void OnDisable() override;

    double startedAt() const { return startedAt_; }
    // Calls f(const Particle&) for each particle alive at world time `now`, emitted from
    // `origin` along `rotation`'s forward axis.
    template <class F>
    void forEachParticle(double now, Vec3 origin, Quat rotation, F&& f) const;
    // The flash light's intensity at `now` (0 once it has faded).
    float lightAt(double now) const;

    // The state of particle `index` `age` seconds after its emission (age in 0..lifetime).
    Particle particle(std::uint32_t index, float age, Vec3 origin, Quat rotation) const;

private:
    double startedAt_ = 0.0;
};

template <class F>
void ParticleEmitter::forEachParticle(double now, Vec3 origin, Quat rotation, F&& f) const {
    const double age = now - startedAt_;
    if (age < 0.0 || lifetime <= 0.0f) return;
    int drawn = 0;
    if (age < lifetime)
        for (int k = 0; k < burst && drawn < maxParticles; ++k, ++drawn)
            f(particle(static_cast<std::uint32_t>(k), static_cast<float>(age), origin, rotation));
    if (rate <= 0.0f) return;
    // Continuous particle k leaves at k / rate; those younger than their lifetime are alive.
    const double first = std::max(0.0, std::ceil((age - lifetime) * rate));
    const double last = std::floor(age * rate);
    for (double k = std::max(first, last - maxParticles + drawn + 1); k <= last; k += 1.0) {
        const auto index = static_cast<std::uint32_t>(burst) + static_cast<std::uint32_t>(k);
        f(particle(index, static_cast<float>(age - k / rate), origin, rotation));
    }
}

class Decal final : public Behaviour {
public:
    // ---- fields
    float size = 0.12f;
    Color color{0.05f, 0.05f, 0.05f, 0.85f};
    float lifetime = 6.0f;
    float fadeTime = 2.0f;

    void OnEnable() override;
};

// Decals left in a world, oldest first.
struct DecalMark {
    const void* world = nullptr;
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float size = 0.1f;
    Color color{0.0f};
    double bornAt = 0.0;
    float lifetime = 0.0f;
    float fadeTime = 0.0f;
    // Opacity at `now`: 1 through its lifetime, then down to 0.
    float opacity(double now) const;
};

inline constexpr std::size_t kDecalCapacity = 128;

// The newest decals, a ring of kDecalCapacity; `count` of them are valid from `first`.
struct DecalRing {
    DecalMark marks[kDecalCapacity];
    std::size_t first = 0;
    std::size_t count = 0;
    void push(const DecalMark& m);
    const DecalMark& at(std::size_t i) const { return marks[(first + i) % kDecalCapacity]; }
    static DecalRing& instance();
};

}  // namespace engine
