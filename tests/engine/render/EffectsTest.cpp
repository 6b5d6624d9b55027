// Effects and skinned poses as the window would draw them: particles as closed-form functions of
// time, decals that fade and make way, and the clip a skinned model plays.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/AnimatorComponent.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/ParticleEmitter.h"

namespace {

using namespace engine;

constexpr float kStep = 1.0f / 60.0f;

struct Effects : ::testing::Test {
    World world;
    ParticleEmitter& emitter(float gravity, float drag) {
        auto& e = world.createObject("Emitter").addComponent<ParticleEmitter>();
        e.burst = 32;
        e.speed = 5.0f;
        e.speedJitter = 0.2f;
        e.spread = 30.0f;
        e.gravity = gravity;
        e.drag = drag;
        e.lifetime = 2.0f;
        e.maxParticles = 64;
        return e;
    }
};

TEST_F(Effects, ABurstLeavesItsOriginInsideItsConeAtItsSpeed) {
    ParticleEmitter& e = emitter(0.0f, 0.0f);
    const Vec3 origin(1, 2, 3);
    const Quat facingRight = math::fromEuler(0, 90, 0);  // forward turned to +x
    const Vec3 axis = facingRight * kVecForward;
    for (std::uint32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(e.particle(i, 0.0f, origin, facingRight).position, origin);
        const Particle p = e.particle(i, 1.0f, origin, facingRight);
        const Vec3 d = p.position - origin;
        const float speed = glm::length(d);
        EXPECT_GE(speed, 5.0f * 0.8f - 1e-3f);
        EXPECT_LE(speed, 5.0f * 1.2f + 1e-3f);
        EXPECT_LE(std::acos(std::clamp(glm::dot(d / speed, axis), -1.0f, 1.0f)),
                  glm::radians(30.0f) + 1e-3f);
        // The same particle at the same age is the same particle: nothing is stepped or stored.
        EXPECT_EQ(e.particle(i, 1.0f, origin, facingRight).position, p.position);
    }
    // The particles spread out: they are not all on one line.
    const Vec3 a = e.particle(0, 1.0f, origin, facingRight).position;
    const Vec3 b = e.particle(1, 1.0f, origin, facingRight).position;
    EXPECT_GT(glm::distance(a, b), 0.05f);
}

TEST_F(Effects, GravityPullsAndDragSettlesOnTheTerminalSpeed) {
    ParticleEmitter& falling = emitter(9.8f, 0.0f);
    const Particle p = falling.particle(3, 1.0f, Vec3(0), kQuatIdentity);
    const Particle q = falling.particle(3, 0.0f, Vec3(0), kQuatIdentity);
    EXPECT_NEAR(p.velocity.y - q.velocity.y, -9.8f, 1e-3f);
    ParticleEmitter& smoke = emitter(-2.0f, 3.0f);  // rises, held back by the air
    const Particle late = smoke.particle(3, 10.0f, Vec3(0), kQuatIdentity);
    EXPECT_NEAR(late.velocity.x, 0.0f, 1e-3f);
    EXPECT_NEAR(late.velocity.y, 2.0f / 3.0f, 1e-3f);
    // The exact solution agrees with small steps of dv = (g - drag v) dt.
    Particle s = smoke.particle(3, 0.0f, Vec3(0), kQuatIdentity);
    for (int i = 0; i < 10000; ++i) {
        s.position += s.velocity * 1e-4f;
        s.velocity += (Vec3(0, 2.0f, 0) - 3.0f * s.velocity) * 1e-4f;
    }
    EXPECT_NEAR(glm::distance(s.position, smoke.particle(3, 1.0f, Vec3(0), kQuatIdentity).position),
                0.0f, 2e-3f);
}

TEST_F(Effects, ParticlesLiveTheirLifetimeAndAStreamKeepsItsRate) {
    ParticleEmitter& e = emitter(0.0f, 0.0f);
    world.stepFixed(kStep);
    const double t0 = e.startedAt();
    auto alive = [&](double at) {
        int n = 0;
        e.forEachParticle(at, Vec3(0), kQuatIdentity, [&](const Particle&) { ++n; });
        return n;
    };
    EXPECT_EQ(alive(t0 - 0.1), 0);  // nothing before the start
    EXPECT_EQ(alive(t0 + 1.0), 32);
    EXPECT_EQ(alive(t0 + 2.5), 0);
    e.burst = 0;
    e.rate = 10.0f;  // with a 2 s lifetime, about 20 alive once it runs steady
    EXPECT_NEAR(alive(t0 + 10.0), 20, 1);
    e.maxParticles = 5;
    EXPECT_EQ(alive(t0 + 10.0), 5);
    // Colour and size run from start to end over the life.
    e.startSize = 1.0f;
    e.endSize = 3.0f;
    EXPECT_FLOAT_EQ(e.particle(0, 1.0f, Vec3(0), kQuatIdentity).size, 2.0f);
}

TEST_F(Effects, AFlashLightFadesOverTheLifetime) {
    ParticleEmitter& e = emitter(0.0f, 0.0f);
    e.lightIntensity = 8.0f;
    e.lightRange = 10.0f;
    world.stepFixed(kStep);
    const double t0 = e.startedAt();
    EXPECT_FLOAT_EQ(e.lightAt(t0), 8.0f);
    EXPECT_GT(e.lightAt(t0 + 0.5), e.lightAt(t0 + 1.0));
    EXPECT_EQ(e.lightAt(t0 + 2.0), 0.0f);
    EXPECT_EQ(e.lightAt(t0 - 1.0), 0.0f);
}

TEST_F(Effects, DecalsFadeAfterTheirLifetimeAndTheOldestMakeWay) {
    DecalMark m;
    m.bornAt = 10.0;
    m.lifetime = 6.0f;
    m.fadeTime = 2.0f;
    EXPECT_EQ(m.opacity(12.0), 1.0f);
    EXPECT_NEAR(m.opacity(17.0), 0.5f, 1e-5f);
    EXPECT_EQ(m.opacity(18.5), 0.0f);
    EXPECT_EQ(m.opacity(5.0), 0.0f);  // the clock went back: a mark of an earlier scene

    DecalRing ring;
    for (std::size_t i = 0; i < kDecalCapacity + 3; ++i) {
        m.bornAt = static_cast<double>(i);
        ring.push(m);
    }
    EXPECT_EQ(ring.count, kDecalCapacity);
    EXPECT_EQ(ring.at(0).bornAt, 3.0);
    EXPECT_EQ(ring.at(kDecalCapacity - 1).bornAt, static_cast<double>(kDecalCapacity + 2));

    // A decal component leaves its mark where it was, and the mark outlives it.
    DecalRing& shared = DecalRing::instance();
    const std::size_t before = shared.count;
    GameObject& hit = world.createObject("Impact");
    hit.transform().setPosition(Vec3(4, 0, 2));
    hit.addComponent<Decal>();
    world.destroy(hit);
    world.stepFixed(kStep);
    ASSERT_EQ(shared.count, std::min(before + 1, kDecalCapacity));
    EXPECT_EQ(shared.at(shared.count - 1).position, Vec3(4, 0, 2));
}

TEST_F(Effects, ASkinnedModelPlaysItsAnimatorsStateOrElseItsOwnClip) {
    std::string error;
    auto model = loadModel(
        std::filesystem::path(SORTIE_SOURCE_DIR) / "assets/models/soldier_enemy.glb", error);
    ASSERT_TRUE(model) << error;
    AnimationSystem::install(world, std::filesystem::path(SORTIE_SOURCE_DIR) / "assets");
    GameObject& soldier = world.createObject("Soldier");
    GameObject& body = world.createObject("Model", &soldier.transform());
    auto& skin = body.addComponent<SkinnedMeshRenderer>();
    skin.clip = "death";
    skin.loopClip = false;
    world.stepFixed(kStep);
    // No animator: the renderer's own clip, held at its end.
    for (int i = 0; i < 300; ++i) world.stepFixed(kStep);
    SkinnedMeshRenderer::ClipTime t = skin.clipAt(*model, world.time().time);
    ASSERT_TRUE(t.clip);
    EXPECT_EQ(t.clip->name, "death");
    EXPECT_FLOAT_EQ(t.seconds, t.clip->duration);

    // An animator above the model drives it: its state picks the clip, its time the pose.
    auto& animator = soldier.addComponent<AnimatorComponent>();
    animator.controller = "anim/npc.controller.json";
    animator.setInteger("AnimState", 1);  // walking
    for (int i = 0; i < 20; ++i) world.stepFixed(kStep);
    // (The search for an animator runs once per renderer: a new one finds it.)
    GameObject& other = world.createObject("Model2", &soldier.transform());
    auto& driven = other.addComponent<SkinnedMeshRenderer>();
    world.stepFixed(kStep);
    t = driven.clipAt(*model, world.time().time);
    ASSERT_TRUE(t.clip);
    EXPECT_EQ(t.clip->name, "walk");
    const AnimatorStateInfo s = animator.currentStateInfo();
    EXPECT_NEAR(t.seconds, std::fmod(s.normalizedTime, 1.0f) * t.clip->duration, 1e-4f);
    // A one-shot state starts its clip from the beginning.
    animator.setTrigger("Attack");
    world.stepFixed(kStep);
    animator.play("attack");
    t = driven.clipAt(*model, world.time().time);
    ASSERT_TRUE(t.clip);
    EXPECT_EQ(t.clip->name, "attack");
    EXPECT_FLOAT_EQ(t.seconds, 0.0f);
    // A disabled animator no longer drives the model: it plays its own clip (none: rest pose).
    animator.setEnabled(false);
    EXPECT_EQ(driven.clipAt(*model, world.time().time).clip, nullptr);
}

}  // namespace
