/*
 * Supplies the component types that the data tests load from scene and prefab text, together with
 * their registration. A test calls registerDataTestTypes before it parses anything, since the
 * registered names are what the text refers to. Loaded values and called operations end up in
 * plain public members, and Target also writes its lifecycle to a shared journal that tests clear
 * and compare.
 */
#pragma once
// Small component types for the data tests: one with a field of every kind, a receiver of
// bound operations that records its lifecycle, a plain (non-behaviour) component and a spawner
// that holds a prefab template.

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "tests/support/TestSupport.h"

namespace datatest {

using namespace engine;

inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

// The order matters: the names are registered in the same order, giving the indices 0 to 2, and
// the loader tests expect 3 to be refused.
enum class Mood { Calm, Alert, Panic };

// Its operations store their argument in a member of matching kind, so a test can tell which
// binding ran and with which value.
class Target : public Behaviour {
public:
    std::string label = "t";
    int pings = 0;
    int level = 0;
    float volume = 0.0f;
    bool flag = false;
    std::string said;
    bool updated = false;

    void Awake() override { journal().push_back(label + ".Awake"); }
    void OnEnable() override { journal().push_back(label + ".OnEnable"); }
    void Start() override { journal().push_back(label + ".Start"); }
    void Update() override {
        // Just the first Update is written, so the journal stays short however many frames a test
        // runs.
        if (!updated) journal().push_back(label + ".Update");
        updated = true;
    }
    void OnDestroy() override { journal().push_back(label + ".OnDestroy"); }

    void Ping() { ++pings; }
    void SetLevel(int v) { level = v; }
    void SetVolume(float v) { volume = v; }
    void SetFlag(bool v) { flag = v; }
    void Say(const std::string& v) { said = v; }
};

// Lets tests check that a reference to a Target also accepts a derived type, and that the fields
// of the base can be set on it.
class LoudTarget : public Target {
public:
    int loudness = 11;
};

class Marker : public Component {
public:
    int value = 0;
};

class Everything : public Behaviour {
public:
    int count = 0;
    float speed = 0.0f;
    bool on = false;
    std::string text;
    Vec2 uv{0.0f};
    Vec3 offset{0.0f};
    Vec4 plane{0.0f};
    Vec4 tint{0.0f};
    // Starts as no rotation; a Quat without an initial value would not be a valid one.
    Quat turn = kQuatIdentity;
    Mood mood = Mood::Calm;
    Ref<GameObject> other;
    Ref<Transform> anchor;
    Ref<Target> target;
    Event onUse;
    std::vector<int> numbers;
    std::vector<std::string> words;
    std::vector<Ref<GameObject>> others;
    std::vector<Ref<Target>> targets;
    std::vector<Vec3> points;
};

class Spawner : public Behaviour {
public:
    Ref<GameObject> prefab;
    // May name the same prefab as the field above; the loader tests then expect both to lead into
    // one shared template.
    Ref<Target> prefabTarget;
};

// Fields with constraints: sizes of 0 or more, a sound under the assets folder.
class Bounded : public Component {
public:
    Vec3 size{1.0f};
    float radius = 0.5f;
    std::string clip;
};

inline void registerDataTestTypes() {
    TypeRegistry& r = TypeRegistry::instance();
    r.add<Target>("Target", [](TypeBuilder<Target>& b) {
        // Of the members just label can be set from a file. The others change through the
        // operations, so a value in them proves that a call arrived. The loader tests compare the
        // list of operations in an error message, so their order counts.
        b.field("label", &Target::label)
            .op("Ping", &Target::Ping)
            .op("SetLevel", &Target::SetLevel)
            .op("SetVolume", &Target::SetVolume)
            .op("SetFlag", &Target::SetFlag)
            .op("Say", &Target::Say);
    });
    // Naming Target as the base makes its label available to LoudTarget too, so a file can set
    // both label and loudness.
    r.add<LoudTarget, Target>("LoudTarget", [](TypeBuilder<LoudTarget>& b) {
        b.field("loudness", &LoudTarget::loudness);
    });
    r.add<Marker>("Marker", [](TypeBuilder<Marker>& b) { b.field("value", &Marker::value); });
    r.add<Everything>("Everything", [](TypeBuilder<Everything>& b) {
        // The loader tests expect the message for an unknown field to list "count, speed" first,
        // which is the order used here.
        b.field("count", &Everything::count)
            .field("speed", &Everything::speed)
            .field("on", &Everything::on)
            .field("text", &Everything::text)
            .field("uv", &Everything::uv)
            .field("offset", &Everything::offset)
            .field("plane", &Everything::plane)
            .color("tint", &Everything::tint)
            .field("turn", &Everything::turn)
            .enumField("mood", &Everything::mood, {"Calm", "Alert", "Panic"})
            .field("other", &Everything::other)
            .field("anchor", &Everything::anchor)
            .field("target", &Everything::target)
            .field("onUse", &Everything::onUse)
            .field("numbers", &Everything::numbers)
            .field("words", &Everything::words)
            .field("others", &Everything::others)
            .field("targets", &Everything::targets)
            .field("points", &Everything::points);
    });
    r.add<Spawner>("Spawner", [](TypeBuilder<Spawner>& b) {
        b.field("prefab", &Spawner::prefab).field("prefabTarget", &Spawner::prefabTarget);
    });
    r.add<Bounded>("Bounded", [](TypeBuilder<Bounded>& b) {
        // A constraint applies to the field named just before it: atLeast to size and then to
        // radius, asset to clip. For the vector it holds for each number, so [1, -2, 1] is
        // refused.
        b.field("size", &Bounded::size)
            .atLeast(0.0f)
            .field("radius", &Bounded::radius)
            .atLeast(0.0f)
            .field("clip", &Bounded::clip)
            .asset();
    });
}

// SORTIE_SOURCE_DIR has to be defined as a string by the build; the fixtures are read from the
// source tree, not from the folder the tests run in.
inline std::string fixturesRoot() {
    return std::string(SORTIE_SOURCE_DIR) + "/tests/engine/data/fixtures";
}

// Collects log lines, as "level: text", while it lives.
struct LogCapture : testsupport::LogLines {
    LogCapture() : LogLines(Options{.form = Form::LevelColon}) {}
};

constexpr float kStep = 1.0f / 60.0f;

}  // namespace datatest
