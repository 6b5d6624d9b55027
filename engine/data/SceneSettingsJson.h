#pragma once
// Engine-only: the JSON behind SceneSettings, for engine systems that read whole sections
// (navigation build settings). Game code uses SceneSettings' typed lookups instead.

#include <nlohmann/json.hpp>

#include "engine/data/SceneDescription.h"

namespace engine {

struct SceneSettings::Impl {
    nlohmann::json value = nlohmann::json::object();
};

inline const nlohmann::json& sceneSettingsJson(const SceneSettings& settings) {
    return settings.impl().value;
}

}  // namespace engine
