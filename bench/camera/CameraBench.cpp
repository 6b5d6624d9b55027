// The camera controller's frame, first and third person, on a rig built in code in a small walled
// yard, beside a bare Bullet sphere sweep of the same radius and length as the third-person line
// of sight (goal: the controller's frame under 2 µs on one core).
//
//   bench_camera
// Camera/FirstPerson       follow, eye height, stance, bob and roll, landing dip
// Camera/ThirdPerson       the orbit with its line-of-sight sweep, nothing in the way
// Camera/ThirdPersonWall   the same with a wall behind the player (the sweep hits)
// BareBullet/SphereSweep*  btCollisionWorld::convexSweepTest of a 0.3 sphere over 6.5 units,
//                          open and hitting the wall, in a bare world holding the same boxes

#include <benchmark/benchmark.h>

#include "bench/common/BenchMain.h"
#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

#include "engine/anim/AnimatorComponent.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Math.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/SettingsStore.h"
#include "game/GameTypes.h"
#include "game/camera/CameraControl.h"
#include "kit/KitLayers.h"

namespace {

using namespace engine;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kSweepRadius = 0.3f;
constexpr float kSweepLength = 6.5f;  // maxZoom 10 × 0.65, the third-person distance

// Position is the box's centre and size its full edge lengths, so anything that wants half extents
// must halve the size itself.
struct Box {
    Vec3 position;
    Vec3 size;
};

// The yard: a floor, four walls and a ring of crates; `wall` adds one 3 m behind the player.
std::vector<Box> yard(bool wall) {
    // The floor is 1 thick and centred at y = -0.5, which puts its top at y = 0. The outer walls
    // are centred 40 out and 1 thick, so their inner faces lie at 39.5, far beyond a 6.5 sweep
    // from the middle.
    std::vector<Box> boxes = {{{0, -0.5f, 0}, {80, 1, 80}},
                              {{0, 2, 40}, {80, 4, 1}},
                              {{0, 2, -40}, {80, 4, 1}},
                              {{40, 2, 0}, {1, 4, 80}},
                              {{-40, 2, 0}, {1, 4, 80}}};
    // Forty steps of 0.157 rad come to 6.28, about one full turn, so the crates close the ring at
    // radius 20, roughly 3.1 apart. Centred at y = 0.6 with an edge of 1.2, each one rests on the
    // floor.
    for (int i = 0; i < 40; ++i) {
        const float a = static_cast<float>(i) * 0.157f;
        boxes.push_back({{std::sin(a) * 20.0f, 0.6f, std::cos(a) * 20.0f}, {1.2f, 1.2f, 1.2f}});
    }
    // With a depth of 0.4 around z = -3, the face towards the player is at z = -2.8, well inside
    // the sweep length. The wall spans y from 0 to 3 and x from -3 to 3.
    if (wall) boxes.push_back({{0, 1.5f, -3.0f}, {6, 3, 0.4f}});
    return boxes;
}

// Builds the whole player hierarchy in a private world and steps it until the view is ready to
// measure. The world holds the input service and the camera component, so `input` and `cam` are
// plain pointers that go stale once `world` is reset. The input hook captures `this`, so a Rig has
// to stay at one address; its destructor and unique_ptr member already rule out copying and
// moving.
struct Rig {
    SettingsStore store;
    std::unique_ptr<World> world;
    InputSystem* input = nullptr;
    game::CameraControl* cam = nullptr;

    Rig(bool thirdPerson, bool wall) {
        game::registerGameTypes();
        // A fixed seed makes the draws from this generator repeat from run to run.
        Random::seed(3);
        store.openInMemory();
        Prefs::use(&store);
        world = std::make_unique<World>();
        world->makeCurrent();
        PhysicsSystem::install(*world);
        input = &world->setService(std::make_shared<InputSystem>());
        world->addStageHook(FrameStage::Input, [this] { input->beginFrame(); });
        for (const Box& b : yard(wall)) {
            GameObject& go = world->createObject("Box");
            go.transform().setPosition(b.position);
            go.addComponent<BoxCollider>().setSize(b.size);
        }

        GameObject& root = world->createObject("Player Rig");
        GameObject& player = world->createObject("FPS Player", &root.transform());
        player.setTag("Player");
        player.setLayer(kit::layers::kPlayer);
        // 0.91 is half the 1.8 capsule height plus 0.01, so a capsule centred on the transform
        // starts just clear of the floor top at y = 0.
        player.transform().setPosition({0, 0.91f, 0});
        auto& in = player.addComponent<kit::InputControl>();
        auto& capsule = player.addComponent<CharacterController>();
        capsule.setRadius(0.4f);
        capsule.setHeight(1.8f);
        auto& walker = player.addComponent<kit::PlayerWalker>();
        auto& body = player.addComponent<kit::PlayerBody>();
        player.addComponent<kit::Ironsights>();
        walker.mainObj = &root;

        // The pivot is a sibling of the player, not its child, so moving the player's transform
        // does not carry the camera along; the components reach each other through the pointers
        // set here. The weapons hang below the camera. All these links are made before the first
        // step below.
        GameObject& pivot = world->createObject("Camera Pivot", &root.transform());
        auto& look = pivot.addComponent<kit::MouseLook>();
        look.input = &in;
        look.playerObj = &player;
        walker.mouseLook = &look;
        pivot.addComponent<kit::CameraAnims>().walker = &walker;
        GameObject& camera = world->createObject("Main Camera", &pivot.transform());
        camera.setTag("MainCamera");
        camera.addComponent<AnimatorComponent>();
        cam = &camera.addComponent<game::CameraControl>();
        cam->playerObj = &player;
        cam->offset = {-0.45f, 0.55f};
        cam->clipMask = static_cast<int>(kit::layers::kLevelGeometry);

        GameObject& weapons = world->createObject("FPS Weapons", &camera.transform());
        auto& pw = weapons.addComponent<kit::PlayerWeapons>();
        pw.playerObj = &player;
        weapons.addComponent<kit::GunSway>().mouseLook = &look;
        body.weaponObj = &weapons;
        GameObject& gun = world->createObject("M4 Carbine", &weapons.transform());
        auto& w = gun.addComponent<kit::WeaponBehavior>();
        w.haveWeapon = true;
        pw.weaponOrder.emplace_back(&w);

        // 90 steps are 1.5 simulated seconds in which the components start and the player settles,
        // keeping that work out of the timed loop.
        for (int i = 0; i < 90; ++i) world->stepFixed(kStep);
        if (thirdPerson) {
            // The toggle is scripted input, and input frames advance through the hook as the world
            // steps. The 120 steps that follow, 2 simulated seconds, give the view time to change
            // before `runCamera` checks it.
            input->scripted().tap("CameraToggle");
            for (int i = 0; i < 120; ++i) world->stepFixed(kStep);
        }
    }
    ~Rig() {
        // The world goes first, while Prefs still points at an open store. Prefs is then detached
        // before the `store` member itself is destroyed.
        world.reset();
        Prefs::use(nullptr);
    }
};

// The controller's frame alone: the rest of the world holds still between calls.
void runCamera(benchmark::State& state, bool thirdPerson, bool wall) {
    Rig rig(thirdPerson, wall);
    // No return is needed: after an error reported ahead of the loop, Google Benchmark runs none
    // of its iterations.
    if (rig.cam->thirdPersonActive != thirdPerson) state.SkipWithError("the view did not switch");
    for (auto _ : state) {
        rig.cam->Update();
        benchmark::DoNotOptimize(rig.cam->camPos);
    }
    state.counters["currentDistance"] = rig.cam->currentDistance;
}

void CameraFirstPerson(benchmark::State& state) {
    runCamera(state, false, false);
}
void CameraThirdPerson(benchmark::State& state) {
    runCamera(state, true, false);
}
void CameraThirdPersonWall(benchmark::State& state) {
    runCamera(state, true, true);
}

// The same boxes in a bare Bullet collision world.
struct Bare {
    // Members are constructed in declaration order, and the dispatcher takes the configuration's
    // address while the world takes all three of the others, so they have to stay above it.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    explicit Bare(bool wall) {
        for (const Box& b : yard(wall)) {
            // btBoxShape takes half extents, hence the 0.5: the 80 by 1 by 80 floor becomes 40,
            // 0.5, 40.
            auto shape =
                std::make_unique<btBoxShape>(btVector3(b.size.x, b.size.y, b.size.z) * 0.5f);
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(shape.get());
            object->setWorldTransform(btTransform(
                btQuaternion::getIdentity(), btVector3(b.position.x, b.position.y, b.position.z)));
            world.addCollisionObject(object.get());
            shapes.push_back(std::move(shape));
            objects.push_back(std::move(object));
        }
        world.updateAabbs();
    }
};

void runBareSweep(benchmark::State& state, bool wall) {
    Bare bare(wall);
    btSphereShape sphere(kSweepRadius);
    const btVector3 from(0.0f, 1.6f, 0.0f);
    const btVector3 to = from + btVector3(0.0f, 0.0f, -kSweepLength);
    const btTransform start(btQuaternion::getIdentity(), from);
    const btTransform end(btQuaternion::getIdentity(), to);
    bool hit = false;
    for (auto _ : state) {
        // A new callback is needed for each sweep, because it keeps the closest fraction found so
        // far and a reused one would accept only nearer hits.
        btCollisionWorld::ClosestConvexResultCallback callback(from, to);
        bare.world.convexSweepTest(&sphere, start, end, callback);
        hit = callback.hasHit();
        benchmark::DoNotOptimize(hit);
    }
    // Checks the last sweep against the yard, so a sweep that missed the wall, or struck something
    // in the open yard, is reported as an error instead of a timing.
    if (hit != wall) state.SkipWithError("the sweep did not see what the yard holds");
}

void BareBulletSphereSweep(benchmark::State& state) {
    runBareSweep(state, false);
}
void BareBulletSphereSweepWall(benchmark::State& state) {
    runBareSweep(state, true);
}

}  // namespace

// The given names replace the function names in the output and are what a benchmark filter
// matches. No unit is set, so times print in nanoseconds and the 2 µs goal reads as 2000.
BENCHMARK(CameraFirstPerson)->Name("Camera/FirstPerson");
BENCHMARK(CameraThirdPerson)->Name("Camera/ThirdPerson");
BENCHMARK(CameraThirdPersonWall)->Name("Camera/ThirdPersonWall");
BENCHMARK(BareBulletSphereSweep)->Name("BareBullet/SphereSweep");
BENCHMARK(BareBulletSphereSweepWall)->Name("BareBullet/SphereSweepWall");

// Stays outside the unnamed namespace, since the `main` it expands to must be the program's global
// entry point.
SORTIE_BENCHMARK_MAIN()
