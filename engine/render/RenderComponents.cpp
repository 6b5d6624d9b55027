// The render components' small amount of logic and their registration.
#include <cmath>
#include <mutex>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/AnimatorComponent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RenderList.h"

namespace engine {

// ---- MeshRenderer

MeshRenderer::~MeshRenderer() {
    // Also covers a component destroyed without being disabled first. The list holds raw pointers,
    // so a leftover entry would dangle; removing one that is not listed does nothing.
    RenderList<MeshRenderer>::remove(this);
}
void MeshRenderer::OnEnable() {
    RenderList<MeshRenderer>::add(this);
}
void MeshRenderer::OnDisable() {
    RenderList<MeshRenderer>::remove(this);
}

Mat4 MeshRenderer::drawMatrix(const Mat4& localToWorld, double time) const {
    // spinSpeed is in degrees a second. At 90, time 5 gives 450, which wraps to 90 degrees.
    if (spinSpeed == 0.0f) return localToWorld;
    // Wrapped in double first: a float angle of a long run would lose its smoothness.
    const double turns = std::fmod(time * static_cast<double>(spinSpeed), 360.0);
    // glm::rotate multiplies on the right, so the spin is about the object's own up axis, before
    // its scale, rotation and position apply.
    return glm::rotate(localToWorld, glm::radians(static_cast<float>(turns)), kVecUp);
}

// ---- SkinnedMeshRenderer

SkinnedMeshRenderer::~SkinnedMeshRenderer() {
    RenderList<SkinnedMeshRenderer>::remove(this);
}

void SkinnedMeshRenderer::OnEnable() {
    // Listed apart from the static meshes: the renderer poses and draws them one by one.
    RenderList<SkinnedMeshRenderer>::add(this);
    // The component's own clip counts from here, so enabling it again restarts that clip.
    enabledAt_ = world().time().time;
}

void SkinnedMeshRenderer::OnDisable() {
    RenderList<SkinnedMeshRenderer>::remove(this);
}

// An assigned animator wins; otherwise the nearest one is used, starting at this object and going
// up through its parents.
const AnimatorComponent* SkinnedMeshRenderer::drivingAnimator() const {
    if (animator) return animator.get();
    if (!searched_) {
        // Set before the walk so that a miss is remembered too: the hierarchy is climbed at most
        // once, not on every frame, and later changes to it are not noticed.
        searched_ = true;
        for (const Transform* t = &transform(); t; t = t->parent())
            if (auto* a = t->gameObject().getComponent<AnimatorComponent>()) {
                found_ = Ref<AnimatorComponent>(a);
                break;
            }
    }
    return found_.get();
}

// Picks the clip and the second within it to pose at. An enabled animator comes first; if there is
// none, or the model has no animation named after its current state, the component's own clip is
// used. An empty result means there is nothing to play.
SkinnedMeshRenderer::ClipTime SkinnedMeshRenderer::clipAt(const Model& model, double time) const {
    auto wrap = [](float seconds, float length, bool loop) {
        // Keeps fmod from dividing by zero, which would give NaN. For a 2 s clip, 5 s becomes 1
        // when looping and holds at 2 otherwise; negative times become 0.
        if (length <= 0.0f) return 0.0f;
        return loop ? std::fmod(std::max(seconds, 0.0f), length)
                    : std::clamp(seconds, 0.0f, length);
    };
    if (const AnimatorComponent* a = drivingAnimator(); a && a->enabled()) {
        if (const ModelAnimation* c = model.animation(a->currentStateName())) {
            // Not currentStateInfo(): that copies the state's name, every frame.
            const Animator* run = a->runtime();
            const bool loop = run && run->stateLoops();
            // Normalized time is a fraction of the clip: 1.25 of a 2 s clip is 2.5 s, which loops
            // to 0.5 or holds at the end.
            return {c, wrap(a->normalizedTime() * c->duration, c->duration, loop)};
        }
    }
    const ModelAnimation* c = clip.empty() ? nullptr : model.animation(clip);
    if (!c) return {};
    // `time` must come from the same world clock as enabledAt_. The subtraction is done in double,
    // and only the small difference is narrowed to float.
    return {c, wrap(static_cast<float>(time - enabledAt_), c->duration, loopClip)};
}

// ---- Light and RenderSettings

Light::~Light() {
    RenderList<Light>::remove(this);
}
void Light::OnEnable() {
    RenderList<Light>::add(this);
}
void Light::OnDisable() {
    RenderList<Light>::remove(this);
}

RenderSettings::~RenderSettings() {
    RenderList<RenderSettings>::remove(this);
}
void RenderSettings::OnEnable() {
    RenderList<RenderSettings>::add(this);
}
void RenderSettings::OnDisable() {
    RenderList<RenderSettings>::remove(this);
}

// Several may be enabled at once: the one enabled earliest in the current world wins. Callers must
// handle null, returned when that world has none.
const RenderSettings* RenderSettings::active() {
    const World* w = World::current();
    for (const RenderSettings* s : RenderList<RenderSettings>::all())
        if (&s->world() == w) return s;
    return nullptr;
}

// ---- ParticleEmitter

namespace {

// A well-mixed 32-bit hash (lowbias32): the same emitter draws the same particles every run.
std::uint32_t mix(std::uint32_t x) {
    // Each step is reversible in 32 bits (the multipliers are odd), so different inputs never
    // collide. Zero stays zero.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

float unit(std::uint32_t h) {
    // Keeps the top 24 bits, which a float holds exactly, so the result is in 0..1 with 1
    // excluded. Converting all 32 bits could round up to 1.
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

}  // namespace

ParticleEmitter::~ParticleEmitter() {
    RenderList<ParticleEmitter>::remove(this);
}

void ParticleEmitter::OnEnable() {
    // Every particle and the light are computed from this time, so enabling again replays the
    // burst from age 0 and drops whatever was still in flight.
    startedAt_ = world().time().time;
    RenderList<ParticleEmitter>::add(this);
}

void ParticleEmitter::OnDisable() {
    RenderList<ParticleEmitter>::remove(this);
}

Particle ParticleEmitter::particle(std::uint32_t index, float age, Vec3 origin,
                                   Quat rotation) const {
    // Only the low 32 bits of the product are kept. The pattern repeats only where the instance id
    // does.
    const auto seed = static_cast<std::uint32_t>(instanceId() * 2654435761ULL);
    // The + 1 keeps index 0 from hashing to zero. Particles need no stored state: the same index
    // gives the same random draws on each call.
    const std::uint32_t h = mix(seed ^ mix(index + 1));
    // A direction inside the cone, uniform over its cap.
    const float cosMax = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
    // Equal steps of the cosine cover equal areas of a sphere, so directions do not crowd around
    // the axis. With spread 60, cosMax is 0.5, and a draw of 0.5 gives cosine 0.75, about 41
    // degrees.
    const float cosTheta = 1.0f - unit(h) * (1.0f - cosMax);
    // Rounding could push the difference just below zero, and the root would then be NaN.
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    // Hashing h again with a different constant for each use keeps the angle around the axis and
    // the speed independent of the tilt.
    const float phi = unit(mix(h ^ 0x9e3779b9U)) * 6.2831853f;
    const Vec3 local(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
    // Ranges from -speedJitter up to +speedJitter. With speed 4 and jitter 0.5, a draw of 0.75
    // gives 0.25, so the particle leaves at 5 m/s.
    const float jitter = (unit(mix(h ^ 0x85ebca6bU)) * 2.0f - 1.0f) * speedJitter;
    const Vec3 v0 = (rotation * local) * (speed * (1.0f + jitter));
    const Vec3 g(0.0f, -gravity, 0.0f);
    Particle p;
    // The drag solution divides by drag, so values near zero take the plain ballistic formula
    // instead.
    if (drag > 1e-4f) {
        // dv/dt = g - drag v, solved exactly.
        const float e = std::exp(-drag * age);
        // The velocity at which drag balances gravity. With gravity 9.8 and drag 1 it is 9.8 m/s
        // down; a particle starting at rest has fallen about 3.6 m after 1 s, against 4.9 m
        // without drag.
        const Vec3 terminal = g / drag;
        p.position = origin + terminal * age + (v0 - terminal) * ((1.0f - e) / drag);
        p.velocity = terminal + (v0 - terminal) * e;
    } else {
        p.position = origin + v0 * age + 0.5f * g * age * age;
        p.velocity = v0 + g * age;
    }
    // Clamped so that size and colour never run past their end values; a zero lifetime shows the
    // end look.
    const float f = lifetime > 0.0f ? std::clamp(age / lifetime, 0.0f, 1.0f) : 1.0f;
    p.size = startSize + (endSize - startSize) * f;
    p.color = startColor + (endColor - startColor) * f;
    return p;
}

float ParticleEmitter::lightAt(double now) const {
    const double age = now - startedAt_;
    // The flash is timed from enabling alone, so particles emitted later by `rate` do not light it
    // again.
    if (lightIntensity <= 0.0f || lifetime <= 0.0f || age < 0.0 || age >= lifetime) return 0.0f;
    const float f = 1.0f - static_cast<float>(age) / lifetime;
    // Squared for a fast drop: halfway through the lifetime an intensity of 8 is down to 2.
    return lightIntensity * f * f;
}

// ---- Decals

float DecalMark::opacity(double now) const {
    const double age = now - bornAt;
    if (age < 0.0) return 0.0f;  // a mark from before a scene load's clock reset
    if (age <= lifetime) return 1.0f;
    // Without a fade the mark vanishes right after its lifetime, and the division below never sees
    // zero.
    if (fadeTime <= 0.0f) return 0.0f;
    // With lifetime 6 and fadeTime 2, age 7 gives 0.5 and age 8 gives 0.
    return std::max(0.0f, 1.0f - static_cast<float>(age - lifetime) / fadeTime);
}

void DecalRing::push(const DecalMark& m) {
    if (count < kDecalCapacity) {
        // The old count picks the first free slot after the newest mark, then grows by one.
        marks[(first + count++) % kDecalCapacity] = m;
    } else {
        marks[first] = m;  // the oldest mark makes way
        // Moving `first` on makes the overwritten slot the newest: after slot 0 is replaced, at(0)
        // reads slot 1 and at(127) reads slot 0.
        first = (first + 1) % kDecalCapacity;
    }
}

DecalRing& DecalRing::instance() {
    // One ring is shared by all worlds, so their marks compete for the same slots and must be told
    // apart by `world`. Only its construction is guarded against threads; push takes no lock.
    static DecalRing ring;
    return ring;
}

// Copies everything into the mark, so later changes to the object, or its destruction, leave the
// mark as it is. Each enabling adds another one.
void Decal::OnEnable() {
    DecalMark m;
    m.world = &world();
    m.position = transform().position();
    m.rotation = transform().rotation();
    m.size = size;
    m.color = color;
    m.bornAt = world().time().time;
    m.lifetime = lifetime;
    m.fadeTime = fadeTime;
    DecalRing::instance().push(m);
}

// ---- registration

void registerRenderComponents() {
    // Repeated calls register nothing twice.
    static std::once_flag once;
    std::call_once(once, [] {
        TypeRegistry& r = TypeRegistry::instance();
        r.add<MeshRenderer>("MeshRenderer", [](TypeBuilder<MeshRenderer>& b) {
            b.field("mesh", &MeshRenderer::mesh)
                .color("color", &MeshRenderer::color)
                .field("castShadows", &MeshRenderer::castShadows)
                .field("receiveShadows", &MeshRenderer::receiveShadows)
                .field("uvScale", &MeshRenderer::uvScale)
                .field("spinSpeed", &MeshRenderer::spinSpeed)
                .field("glow", &MeshRenderer::glow);
        });
        r.add<SkinnedMeshRenderer, MeshRenderer>(
            "SkinnedMeshRenderer", [](TypeBuilder<SkinnedMeshRenderer>& b) {
                b.field("animator", &SkinnedMeshRenderer::animator)
                    .field("clip", &SkinnedMeshRenderer::clip)
                    .field("loopClip", &SkinnedMeshRenderer::loopClip);
            });
        r.add<Light>("Light", [](TypeBuilder<Light>& b) {
            b.enumField("type", &Light::type, {"Directional", "Point"})
                .color("color", &Light::color)
                .field("intensity", &Light::intensity)
                .field("range", &Light::range)
                .field("shadows", &Light::shadows);
        });
        r.add<RenderSettings>("RenderSettings", [](TypeBuilder<RenderSettings>& b) {
            b.color("skyColor", &RenderSettings::skyColor)
                .color("horizonColor", &RenderSettings::horizonColor)
                .color("groundColor", &RenderSettings::groundColor)
                .field("ambientIntensity", &RenderSettings::ambientIntensity)
                .color("fogColor", &RenderSettings::fogColor)
                .field("fogDensity", &RenderSettings::fogDensity)
                .field("exposure", &RenderSettings::exposure);
        });
        // The header lists these fields in this same order; keep the two in step when adding one.
        r.add<ParticleEmitter>("ParticleEmitter", [](TypeBuilder<ParticleEmitter>& b) {
            b.field("burst", &ParticleEmitter::burst)
                .field("rate", &ParticleEmitter::rate)
                .field("lifetime", &ParticleEmitter::lifetime)
                .field("speed", &ParticleEmitter::speed)
                .field("speedJitter", &ParticleEmitter::speedJitter)
                .field("spread", &ParticleEmitter::spread)
                .field("gravity", &ParticleEmitter::gravity)
                .field("drag", &ParticleEmitter::drag)
                .field("startSize", &ParticleEmitter::startSize)
                .field("endSize", &ParticleEmitter::endSize)
                .color("startColor", &ParticleEmitter::startColor)
                .color("endColor", &ParticleEmitter::endColor)
                .field("additive", &ParticleEmitter::additive)
                .field("stretch", &ParticleEmitter::stretch)
                .color("lightColor", &ParticleEmitter::lightColor)
                .field("lightIntensity", &ParticleEmitter::lightIntensity)
                .field("lightRange", &ParticleEmitter::lightRange)
                .field("maxParticles", &ParticleEmitter::maxParticles);
        });
        r.add<Decal>("Decal", [](TypeBuilder<Decal>& b) {
            b.field("size", &Decal::size)
                .color("color", &Decal::color)
                .field("lifetime", &Decal::lifetime)
                .field("fadeTime", &Decal::fadeTime);
        });
    });
}

}  // namespace engine
