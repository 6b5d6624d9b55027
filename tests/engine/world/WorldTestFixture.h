#pragma once
// A world with every engine service installed (sound recorded, not played) and helpers to build
// small scenes in code.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/runtime/WorldServices.h"

namespace engine::worldtest {

constexpr float kStep = 1.0f / 60.0f;

inline std::filesystem::path assetsDir() {
    return std::filesystem::path(SORTIE_SOURCE_DIR) / "assets";
}

inline WorldServicesConfig testConfig() {
    WorldServicesConfig config;
    config.assetsDir = assetsDir();
    config.audio.backend = AudioBackend::Recording;
    return config;
}

// Records the names of the colliders' objects that OnTriggerEnter reports.
class TriggerLog : public Behaviour {
public:
    std::vector<std::string> entered;
    void OnTriggerEnter(Collider& other) override { entered.push_back(other.gameObject().name()); }
};

class WorldTest : public testing::Test {
protected:
    void SetUp() override {
        world_ = std::make_unique<World>();
        installWorldServices(*world_, testConfig());
    }
    void TearDown() override { world_.reset(); }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world_->stepFixed(kStep);
    }

    GameObject& object(const std::string& name, const Vec3& position = Vec3(0.0f), int layer = 0) {
        GameObject& go = world_->createObject(name);
        go.transform().setPosition(position);
        go.setLayer(layer);
        return go;
    }

    World& world() { return *world_; }

    std::unique_ptr<World> world_;
};

}  // namespace engine::worldtest
