/*
 * Gives fixture scenes two small behaviours, one that starts a scene load and one that counts, and
 * registers both with the engine's type registry. The registered strings are the names by which
 * the registry knows the types, their fields and the Add operation.
 */
#pragma once
// Component types that the app tests' fixture scenes use.

#include <filesystem>
#include <string>

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"
#include "game/frontend/SceneLoad.h"

namespace apptest {

class TestLoader : public engine::Behaviour {
public:
    std::string target;
    engine::Ref<engine::GameObject> bar;
    void Start() override { game::StartSceneLoad(*this, game::SceneTarget::named(target), bar); }
};

class TestCounter : public engine::Behaviour {
public:
    int count = 0;
    engine::Ref<engine::Text> label;
    void Add(int n) {
        count += n;
        // The label is optional, and the count changes without it. With count at 2, Add(3) stores
        // 5 and writes "5".
        if (label) label->setText(std::to_string(count));
    }
};

inline void registerAppTestTypes() {
    auto& r = engine::TypeRegistry::instance();
    r.add<TestLoader>("TestLoader", [](engine::TypeBuilder<TestLoader>& b) {
        b.field("target", &TestLoader::target).field("bar", &TestLoader::bar);
    });
    r.add<TestCounter>("TestCounter", [](engine::TypeBuilder<TestCounter>& b) {
        b.field("count", &TestCounter::count).field("label", &TestCounter::label).op("Add", &TestCounter::Add);
    });
}

inline std::filesystem::path fixtureAssets() {
    return std::filesystem::path(SORTIE_SOURCE_DIR) / "tests/apps/fixtures/assets";
}

}  // namespace apptest
