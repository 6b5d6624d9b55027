/*
 * Gives the core tests behaviours whose effects can be read back. Recorder writes each lifecycle
 * call to a journal shared by the whole test program, and Linker holds references of several kinds
 * for checking copies. Tests call registerTestTypes before using the types by name and clear the
 * journal themselves.
 */
#pragma once
// Small behaviours that record what the world did to them.

#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace enginetest {

using namespace engine;

// A static inside an inline function is one object for the whole program, so test files that
// include this header share it.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

class Recorder : public Behaviour {
public:
    std::string label = "r";
    int updates = 0;
    int calls = 0;
    Ref<GameObject> showOnAwake;

    void Awake() override {
        journal().push_back(label + ".Awake");
        // Its own entry is written first, so whatever activating the other object writes comes
        // after it.
        if (showOnAwake) showOnAwake->setActive(true);
    }
    void OnEnable() override { journal().push_back(label + ".OnEnable"); }
    void Start() override { journal().push_back(label + ".Start"); }
    void Update() override {
        ++updates;
        journal().push_back(label + ".Update");
    }
    void OnDisable() override { journal().push_back(label + ".OnDisable"); }
    void OnDestroy() override { journal().push_back(label + ".OnDestroy"); }
    void Ping() { ++calls; }
};

class Linker : public Behaviour {
public:
    Ref<GameObject> target;
    Ref<Transform> targetTransform;
    Ref<Recorder> recorder;
    std::vector<Ref<GameObject>> list;
    float speed = 1.5f;
};

// The names given here are the ones that bindings, delayed calls and lookups by name have to use.
// The updates and calls counters are left out.
inline void registerTestTypes() {
    TypeRegistry& r = TypeRegistry::instance();
    r.add<Recorder>("Recorder", [](TypeBuilder<Recorder>& b) {
        b.field("label", &Recorder::label).field("showOnAwake", &Recorder::showOnAwake).op("Ping", &Recorder::Ping);
    });
    r.add<Linker>("Linker", [](TypeBuilder<Linker>& b) {
        b.field("target", &Linker::target)
            .field("targetTransform", &Linker::targetTransform)
            .field("recorder", &Linker::recorder)
            .field("list", &Linker::list)
            .field("speed", &Linker::speed);
    });
}

constexpr float kStep = 1.0f / 60.0f;

}  // namespace enginetest
