#pragma once
// The scenes of the game in build order: assets/scenes/build.json, {"scenes": ["Splash", ...]}.
// A scene's position is its build index; its file is scenes/NAME.scene.json.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/AssetProblem.h"

namespace engine {

class BuildList {
public:
    BuildList() = default;
    explicit BuildList(std::vector<std::string> scenes) : scenes_(std::move(scenes)) {}

    static BuildList loadFile(const std::filesystem::path& file, AssetProblems& problems);
    static BuildList parse(const std::string& text, const std::string& displayName,
                           AssetProblems& problems);

    int size() const { return static_cast<int>(scenes_.size()); }
    const std::vector<std::string>& scenes() const { return scenes_; }
    int indexOf(std::string_view name) const;  // -1 when absent
    bool contains(int index) const { return index >= 0 && index < size(); }
    const std::string& nameAt(int index) const {
        return scenes_.at(static_cast<std::size_t>(index));
    }
    // assets/scenes/NAME.scene.json
    static std::filesystem::path sceneFile(const std::filesystem::path& assetsRoot,
                                           std::string_view name);

private:
    std::vector<std::string> scenes_;
};

}  // namespace engine
