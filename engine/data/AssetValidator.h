#pragma once
// `sortie validate`: every scene of the build list and every prefab under assets/prefabs,
// every problem (not only the first). Scene files that the build list leaves out are a warning
// (and are checked all the same). Game code adds its own content checks on parsed scenes.

#include <filesystem>
#include <functional>
#include <vector>

#include "engine/data/AssetProblem.h"
#include "engine/data/SceneDescription.h"

namespace engine {

// Runs on every scene that parsed cleanly; adds what it finds.
using SceneCheck = std::function<void(const SceneDescription&, AssetProblems&)>;

class AssetValidator {
public:
    void addSceneCheck(SceneCheck check) { sceneChecks_.push_back(std::move(check)); }
    // Problems in a stable order (build list, other scenes by name, prefabs by path), each once.
    AssetProblems validate(const std::filesystem::path& assetsRoot) const;

    // The one `sortie validate` runs; the game adds its checks at start-up.
    static AssetValidator& standard();

private:
    std::vector<SceneCheck> sceneChecks_;
};

AssetProblems validateAssets(const std::filesystem::path& assetsRoot);
void addSceneCheck(SceneCheck check);  // to the standard validator

}  // namespace engine
