#pragma once
// Engine-only: the JSON behind SceneSettings, for engine systems that read whole sections
// (navigation build settings). Game code uses SceneSettings' typed lookups instead. The section is
// the loader's own tree, copied out of the scene file's: nothing is converted to another library.

#include "engine/data/JsonTree.h"
#include "engine/data/SceneDescription.h"

namespace engine {

struct SceneSettings::Impl {
    json::Tree tree;  // an object, or empty
};

// The settings object (an invalid value when the scene has none).
inline json::Value sceneSettingsJson(const SceneSettings& settings) {
    return settings.impl().tree.root();
}

}  // namespace engine
