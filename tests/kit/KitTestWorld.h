/*
 * Gives each kit test a fresh world that moves only when the test steps it. SetUp prepares the
 * store, world, physics and input in that order, and TearDown drops the world before Prefs lets go
 * of the store. A test then adds a floor, a rig and soldiers, which the world owns while Rig and
 * SoldierParts keep plain pointers to them. makeRig also saves its result in the fixture, where
 * aimAt finds it, so a rig must exist before the view is aimed. Time passes through frame, frames
 * and seconds, in steps of kStep.
 */
#pragma once
// A small world for the kit's tests: physics, input and an in-memory settings store, a floor,
// the player rig built in code (the same parts as the prefab), soldiers with hit boxes, and
// tiny stand-ins for the game's mission controller ("GameStat") and death handler ("Die"). The
// rig built in code follows with the kit's plain CameraFollow; the prefab carries the game's
// camera controller.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ActorRegistry.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Math.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/SettingsStore.h"
#include "game/camera/CameraTypes.h"
#include "kit/GameLinks.h"
#include "kit/KitLayers.h"
#include "kit/KitTypes.h"
#include "kit/enemy/EnemyHealth.h"
#include "kit/enemy/Soldier.h"
#include "kit/player/CameraAnims.h"
#include "kit/player/GunSway.h"
#include "kit/player/InputControl.h"
#include "kit/player/Ironsights.h"
#include "kit/player/MouseLook.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/PlayerWalker.h"
#include "kit/player/PlayerWeapons.h"
#include "kit/player/WeaponBehavior.h"

namespace kittest {

using namespace engine;
using namespace kit;
namespace layers = kit::layers;

constexpr float kStep = 1.0f / 60.0f;

// Stand-in for the mission controller: counts failure reports and enrolls its object, as the
// game's does.
class GameStat : public Behaviour, public MissionController {
public:
    int fails = 0;
    void Awake() override { ActorRegistry::of(world()).enroll(gameObject()); }
    void FailFunction() override { ++fails; }
};

// Stand-in for the death handler: counts deaths.
class Die : public Behaviour, public DeathHandler {
public:
    int calls = 0;
    void DieFunction() override { ++calls; }
};

// Counts copies of a template that came alive (headshot rewards, effects).
class StartCounter : public Behaviour {
public:
    void Start() override { ++started(); }
    // One count for the whole test program, returned by reference so that SetUp can zero it;
    // otherwise copies from an earlier test would still be counted.
    static int& started() {
        static int n = 0;
        return n;
    }
};

inline void registerTestTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerKitTypes();
    game::registerCameraTypes();  // the rig prefab's camera controller
    TypeRegistry& r = TypeRegistry::instance();
    r.add<GameStat>("GameStat", [](TypeBuilder<GameStat>& b) { b.op("FailFunction", &GameStat::FailFunction); });
    r.add<Die>("Die", [](TypeBuilder<Die>& b) { b.op("DieFunction", &Die::DieFunction); });
    r.add<StartCounter>("StartCounter");
}

// The store's gun order and categories (what the prefab ships).
inline const std::vector<std::string>& gunNames() {
    static const std::vector<std::string> names = {
        "M4 Carbine", "AK-47", "MP5", "ScarL", "Dragunov", "Barrett M82",
        "Desert Eagle", "Glock 18", "M249 SAW", "Minigun", "AWP", "G36C"};
    return names;
}

// The pointers are dead once TearDown drops the world. guns and the weapon order are filled in the
// same loop over gunNames, so an index means the same gun in each.
struct Rig {
    GameObject* player = nullptr;
    PlayerBody* body = nullptr;
    PlayerWalker* walker = nullptr;
    InputControl* input = nullptr;
    CharacterController* capsule = nullptr;
    GameObject* pivot = nullptr;
    MouseLook* look = nullptr;
    GameObject* camera = nullptr;
    PlayerWeapons* weapons = nullptr;
    WeaponBehavior* grenade = nullptr;
    std::vector<WeaponBehavior*> guns;
};

// soldier stays null unless makeSoldier is asked for a brain. The legs box is built but not kept
// here.
struct SoldierParts {
    GameObject* root = nullptr;
    EnemyHealth* health = nullptr;
    Soldier* soldier = nullptr;
    Collider* head = nullptr;
    HitBox* headBox = nullptr;
    Collider* chest = nullptr;
};

class KitTest : public ::testing::Test {
protected:
    // The store is open before Prefs points at it, and Prefs is ready before there is a world
    // whose behaviours could read it. The fixed seed gives each test the same random numbers
    // however many tests ran before.
    void SetUp() override {
        registerTestTypes();
        StartCounter::started() = 0;
        Random::seed(1234);
        store.openInMemory();
        Prefs::use(&store);
        world = std::make_unique<World>();
        world->makeCurrent();
        PhysicsSystem::install(*world);
        input = &world->setService(std::make_shared<InputSystem>());
        // Starts a new input frame at the Input stage of every step. The hook captures the
        // fixture, so the world must not outlive it.
        world->addStageHook(FrameStage::Input, [this] { input->beginFrame(); });
    }
    void TearDown() override {
        // The world goes first, since its objects could still reach for Prefs while being
        // destroyed.
        world.reset();
        Prefs::use(nullptr);
    }

    void frame() { world->stepFixed(kStep); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Rounds to the nearest step: 0.3 s is about 18 steps, and the added half keeps a float just
    // under 18 from being cut to 17.
    void seconds(float s) { frames(static_cast<int>(s / kStep + 0.5f)); }

    GameObject& box(const std::string& name, Vec3 position, Vec3 size, int layer = layers::kDefault,
                    const std::string& tag = "Untagged") {
        GameObject& go = world->createObject(name);
        go.transform().setPosition(position);
        go.setLayer(layer);
        go.setTag(tag);
        go.addComponent<BoxCollider>().setSize(size);
        return go;
    }
    // The slab is 1 thick and centred at -0.5, so its top lies at y = 0, level with feet placed at
    // height 0.
    GameObject& floor() { return box("Floor", {0.0f, -0.5f, 0.0f}, {200.0f, 1.0f, 200.0f}); }

    // The player rig at `feet` (the capsule's centre stands 0.9 above), facing +z.
    Rig makeRig(Vec3 feet = {0.0f, 0.0f, 0.0f}) {
        // The root holds the player and the pivot side by side, the pivot holds the camera, and
        // the camera holds the weapons. The pivot is no child of the player, so it needs
        // CameraFollow to keep up, while the weapons turn with the view by hanging from the
        // camera.
        Rig r;
        GameObject& root = world->createObject("Player Rig");
        GameObject& p = world->createObject("FPS Player", &root.transform());
        p.setTag("Player");
        p.setLayer(layers::kPlayer);
        // Half the capsule's height of 1.8 is 0.9; the extra 0.01 starts it just clear of the
        // floor.
        p.transform().setPosition(feet + Vec3{0.0f, 0.91f, 0.0f});
        r.player = &p;
        r.input = &p.addComponent<InputControl>();
        r.capsule = &p.addComponent<CharacterController>();
        r.capsule->setRadius(0.4f);
        r.capsule->setHeight(1.8f);
        r.walker = &p.addComponent<PlayerWalker>();
        r.body = &p.addComponent<PlayerBody>();
        p.addComponent<Ironsights>();
        GameObject& hit = world->createObject("Body", &p.transform());
        hit.setTag("Player");
        hit.setLayer(layers::kHitBox);
        auto& hc = hit.addComponent<CapsuleCollider>();
        hc.setRadius(0.45f);
        hc.setHeight(1.8f);
        r.walker->bodyCol = &hc;
        GameObject& lean = world->createObject("Lean", &p.transform());
        r.walker->leanObj = &lean;
        r.walker->mainObj = &root;

        GameObject& pivot = world->createObject("Camera Pivot", &root.transform());
        r.pivot = &pivot;
        r.look = &pivot.addComponent<MouseLook>();
        r.look->input = r.input;
        r.look->playerObj = &p;
        pivot.addComponent<CameraAnims>().walker = r.walker;
        pivot.addComponent<CameraFollow>().walker = r.walker;
        r.walker->mouseLook = r.look;
        GameObject& cam = world->createObject("Main Camera", &pivot.transform());
        cam.setTag("MainCamera");
        r.camera = &cam;

        GameObject& wo = world->createObject("FPS Weapons", &cam.transform());
        r.weapons = &wo.addComponent<PlayerWeapons>();
        r.weapons->playerObj = &p;
        wo.addComponent<GunSway>().mouseLook = r.look;
        r.body->weaponObj = &wo;
        for (const std::string& name : gunNames()) {
            GameObject& g = world->createObject(name, &wo.transform());
            auto& w = g.addComponent<WeaponBehavior>();
            w.readyTime = 0.0f;
            r.guns.push_back(&w);
            r.weapons->weaponOrder.emplace_back(&w);
        }
        // The grenade is left out of weaponOrder and linked through grenadeWeapon, so it has no
        // place among the guns.
        GameObject& gren = world->createObject("Frag Grenade", &wo.transform());
        r.grenade = &gren.addComponent<WeaponBehavior>();
        r.grenade->fireRate = 0.5f;
        r.weapons->grenadeWeapon = r.grenade;
        rig = r;
        return r;
    }

    // Turns the view (mouse look) to look from the camera at `point`.
    void aimAt(const Vec3& point) {
        // Yaw comes from x against z, so straight along +z is 0 and equal x and z give 45 degrees;
        // pitch comes from y and is positive upwards. Recoil is cleared so that the last shot's
        // kick does not disturb the new aim.
        const Vec3 from = rig.camera->transform().position();
        const Vec3 d = math::normalized(point - from);
        rig.look->yaw = std::atan2(d.x, d.z) * math::kRad2Deg;
        rig.look->pitch = std::asin(d.y) * math::kRad2Deg;
        rig.look->recoilX = rig.look->recoilY = 0.0f;
    }

    // A soldier with its feet at `feet`, facing `yaw` degrees, with head, chest and leg boxes.
    SoldierParts makeSoldier(Vec3 feet, float yaw = 180.0f, float hp = 100.0f, bool withDie = true,
                             bool withBrain = false) {
        SoldierParts s;
        GameObject& root = world->createObject("Soldier");
        root.transform().setPosition(feet);
        root.transform().setRotation(math::angleAxis(yaw, kVecUp));
        s.root = &root;
        s.health = &root.addComponent<EnemyHealth>();
        s.health->hitPoints = s.health->maxHitPoints = hp;
        if (withDie) root.addComponent<Die>();
        if (withBrain) s.soldier = &root.addComponent<Soldier>();
        // Positions are measured from the feet: the legs cover heights 0 to 0.9, the chest 0.8 to
        // 1.5 and the head 1.5 to 1.8. With the multipliers 0.6, 1 and 10, a shot of 30 costs 18,
        // 30 or 300 points.
        auto part = [&](const std::string& name, Vec3 at, Vec3 size, float mult) -> GameObject& {
            GameObject& g = world->createObject(name, &root.transform());
            g.transform().setLocalPosition(at);
            g.setTag("HitBox");
            g.setLayer(layers::kHitBox);
            g.addComponent<BoxCollider>().setSize(size);
            g.addComponent<HitBox>().damageMultiplier = mult;
            return g;
        };
        GameObject& head = part("Head", {0.0f, 1.65f, 0.0f}, {0.28f, 0.3f, 0.28f}, 10.0f);
        s.head = head.getComponent<BoxCollider>();
        s.headBox = head.getComponent<HitBox>();
        s.chest = part("Chest", {0.0f, 1.15f, 0.0f}, {0.5f, 0.7f, 0.3f}, 1.0f).getComponent<BoxCollider>();
        part("Legs", {0.0f, 0.45f, 0.0f}, {0.45f, 0.9f, 0.3f}, 0.6f);
        return s;
    }

    // Zero can mean no death yet or no handler at all, so a test that leaves out Die must look at
    // health->dead.
    static int dieCalls(const SoldierParts& s) {
        auto* d = s.root->getComponent<Die>();
        return d ? d->calls : 0;
    }

    SettingsStore store;
    std::unique_ptr<World> world;
    InputSystem* input = nullptr;
    Rig rig;
};

}  // namespace kittest
