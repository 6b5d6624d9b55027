// Scene and prefab files from untrusted hands: any bytes give a description or problems, never a
// crash, a hang or a sanitizer report. Prefabs that the input names resolve under the real
// assets folder (the seeds use them); the input is also read as a prefab file of its own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/data/SceneLoader.h"
#include "engine/runtime/WorldServices.h"
#include "engine/ui/UiTypes.h"
#include "game/GameTypes.h"

namespace {

const std::filesystem::path& assets() {
    static const std::filesystem::path root = std::filesystem::path(SORTIE_SOURCE_DIR) / "assets";
    return root;
}

bool registered() {
    engine::registerUiTypes();
    engine::registerWorldTypes();
    game::registerGameTypes();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = registered();
    (void)once;
    const std::string text(reinterpret_cast<const char*>(data), size);

    engine::AssetProblems problems;
    engine::ParseOptions scene;
    scene.assetsRoot = assets();
    const engine::SceneDescription d =
        engine::parseSceneText(text, "fuzz.scene.json", problems, scene);
    if (d.ok && hasErrors(problems)) __builtin_trap();  // ok means no errors

    // The same bytes as a prefab file; other prefabs it names come from the assets folder.
    engine::ParseOptions prefab;
    prefab.assetsRoot = assets();
    prefab.reader = [&](const std::filesystem::path& path, std::string& out) {
        if (path == assets() / "prefabs/Fuzz.prefab.json") {
            out = text;
            return true;
        }
        return engine::readFileFromDisk(path, out);
    };
    engine::AssetProblems prefabProblems;
    engine::parsePrefabFile("prefabs/Fuzz.prefab.json", prefabProblems, prefab);
    return 0;
}
