#pragma once
// A gameplay world as the game runs it, with stand-ins for the character kit. The mission code
// reaches the kit by type, so the stand-ins are the kit's own classes with what the mission
// tests do not want switched off (the grenade count from the store, mouse look) and registered
// under the fixture's names; the weapons controller is reached by its registered GiveSlot3.

#include <unistd.h>

#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>

#include <memory>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/ActorRegistry.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/data/SceneManager.h"
#include "engine/platform/LogSinks.h"
#include "engine/platform/Network.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/SettingsStore.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTypes.h"
#include "game/mission/EnemyCounter.h"
#include "game/mission/GameStat.h"
#include "game/mission/MissionTypes.h"
#include "game/monetisation/FirebaseHandler.h"
#include "kit/enemy/EnemyHealth.h"
#include "kit/player/MouseLook.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/WeaponBehavior.h"
#include "sdk/analytics/AnalyticsDevice.h"
#include "tests/support/TestSupport.h"

namespace missiontest {

using namespace engine;

constexpr float kStep = 1.0f / 60.0f;

// The kit's player body itself: its one-shot failure report reaches GameStat by type. Cleared,
// `armed` holds the body still (for tests about the display alone).
class StandInPlayerBody : public kit::PlayerBody {
public:
    bool armed = true;
    void Update() override {
        if (armed) kit::PlayerBody::Update();
    }
};

// A weapon behaviour that keeps the fixture's ammunition (the kit's grenade takes the stored
// count).
class StandInWeapon : public kit::WeaponBehavior {
public:
    void Awake() override {}
};

class StandInWeapons : public Behaviour {
public:
    int givenSlot = -1;
    void Awake() override { ActorRegistry::of(world()).enroll(gameObject()); }
    void GiveSlot3() { givenSlot = 3; }
};

// A mouse look that only holds its sensitivity.
class StandInMouseLook : public kit::MouseLook {
public:
    void Start() override {}
    void Update() override {}
};

// The kit's enemy health itself: it calls DieFunction by type, once, at 0 hit points or below.
class StandInEnemyHealth : public kit::EnemyHealth {};

inline void registerStandIns() {
    TypeRegistry& r = TypeRegistry::instance();
    r.add<StandInPlayerBody>("StandInPlayerBody", [](TypeBuilder<StandInPlayerBody>& b) {
        b.field<float>("hitPoints", &StandInPlayerBody::hitPoints);
    });
    r.add<StandInWeapon>("WeaponBehavior", [](TypeBuilder<StandInWeapon>& b) {
        b.field<int>("ammo", &StandInWeapon::ammo);
    });
    r.add<StandInWeapons>("StandInWeapons", [](TypeBuilder<StandInWeapons>& b) {
        b.field("givenSlot", &StandInWeapons::givenSlot)
            .op("GiveSlot3", &StandInWeapons::GiveSlot3);
    });
    r.add<StandInMouseLook>("StandInMouseLook", [](TypeBuilder<StandInMouseLook>& b) {
        b.field<float>("sensitivity", &StandInMouseLook::sensitivity);
    });
    r.add<StandInEnemyHealth>("EnemyHealth", [](TypeBuilder<StandInEnemyHealth>& b) {
        b.field<float>("hitPoints", &StandInEnemyHealth::hitPoints)
            .op("ApplyDamage", &StandInEnemyHealth::ApplyDamage);
    });
}

inline std::string sourceFixtureRoot() {
    return std::string(SORTIE_SOURCE_DIR) + "/tests/game/mission/fixtures";
}

// The unit tests' fixture root: the one mission fixture (MissionScenario, with the kit's own body,
// weapons and mouse look) written again under the name "MissionPlay" with the stand-ins in their
// place, beside the fixture's other scenes and its build list. Made once per test process.
inline const std::string& fixtureRoot() {
    static const std::string root = [] {
        namespace fs = std::filesystem;
        const fs::path from = fs::path(sourceFixtureRoot()) / "scenes";
        const fs::path dir = fs::path(::testing::TempDir()) /
                             ("sortie-mission-fixture-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "scenes");
        for (const char* f : {"build.json", "Menu.scene.json"})
            fs::copy_file(from / f, dir / "scenes" / f);
        std::string text = testsupport::readFile(from / "MissionScenario.scene.json");
        const std::pair<const char*, const char*> swaps[] = {
            {"\"scene\": \"MissionScenario\"", "\"scene\": \"MissionPlay\""},
            {"\"type\": \"PlayerBody\"", "\"type\": \"StandInPlayerBody\""},
            {"\"type\": \"PlayerWeapons\"", "\"type\": \"StandInWeapons\""},
            {"\"type\": \"MouseLook\"", "\"type\": \"StandInMouseLook\""},
        };
        for (const auto& [a, b] : swaps) {
            const std::size_t at = text.find(a);
            if (at == std::string::npos)
                std::abort();  // the fixture lost what the stand-ins replace
            text.replace(at, std::strlen(a), b);
        }
        testsupport::writeFile(dir / "scenes" / "MissionPlay.scene.json", text);
        return dir.string();
    }();
    return root;
}

class MissionTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerUiTypes();
        game::registerMissionTypes();
        registerStandIns();
        store.openInMemory();
        Prefs::use(&store);
        Network::setReachable(true);
        sdk::analytics::AnalyticsDevice::reset();
        world = std::make_unique<World>();
        world->makeCurrent();
        AudioSystemConfig audio;
        audio.backend = AudioBackend::Recording;
        world->setService(std::make_shared<AudioSystem>(audio));
        scenes = &SceneManager::install(*world, fixtureRoot());
    }
    void TearDown() override {
        world.reset();
        Prefs::use(nullptr);
        sdk::analytics::AnalyticsDevice::reset();
        Network::setReachable(true);
    }

    // Writes the hand-over a menu makes, loads the fixture scene and runs until it is active.
    void play(const std::string& episode, int level) {
        Prefs::SetString("Selected_Episode", episode);
        Prefs::SetInt("Selected_Level", level);
        load("MissionPlay");
    }
    void load(const std::string& scene) {
        std::shared_ptr<AsyncOperation> op = scenes->loadSceneAsync(scene);
        for (int i = 0; i < 10 && !op->isDone(); ++i) frame();
        ASSERT_FALSE(op->failed());
        ASSERT_EQ(world->sceneName(), scene);
    }
    void frame() { world->stepFixed(kStep); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Frames until `s` more seconds of game time have passed (the time scale must be above 0).
    void seconds(float s) {
        const double until = world->time().time + s - 1e-6;
        while (world->time().time < until) frame();
    }

    GameObject& object(const std::string& path) {
        GameObject* go = world->findPath(path);
        if (!go) ADD_FAILURE() << "no object " << path;
        return *go;
    }
    bool active(const std::string& path) { return object(path).activeInHierarchy(); }
    std::string text(const std::string& path) { return object(path).getComponent<Text>()->text(); }
    bool click(const std::string& path) { return UiSystem::click(object(path)); }
    game::GameStat& stat() { return *object("Scripts").getComponent<game::GameStat>(); }
    game::EnemyCounter& counter() { return *object("Scripts").getComponent<game::EnemyCounter>(); }
    StandInPlayerBody& body() { return *object("FPS Player").getComponent<StandInPlayerBody>(); }
    void killEnemy(const std::string& missionPath, int child) {
        object(missionPath)
            .transform()
            .child(child)
            ->gameObject()
            .getComponent<StandInEnemyHealth>()
            ->ApplyDamage(1000.0f);
    }
    void kill(const std::string& enemyPath) {
        object(enemyPath).getComponent<StandInEnemyHealth>()->ApplyDamage(1000.0f);
    }
    // A copy of a template under "Templates", as a pickup or a headshot makes one.
    void grant(const std::string& templateName) {
        instantiate(object("Templates/" + templateName));
    }
    int roots(const std::string& name) {
        int n = 0;
        for (GameObject* r : world->rootsInOrder()) n += r->name() == name ? 1 : 0;
        return n;
    }
    std::vector<std::string> eventNames() {
        std::vector<std::string> out;
        for (const auto& e : sdk::analytics::AnalyticsDevice::events()) out.push_back(e.name);
        return out;
    }

    SettingsStore store;
    std::unique_ptr<World> world;
    SceneManager* scenes = nullptr;
    LogCapture log;
};

}  // namespace missiontest
