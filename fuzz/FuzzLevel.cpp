// Level descriptions (assets/levels) through the scene builder: any bytes are refused with a
// message or expanded into a scene that the writer can print.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/scene-builder/SceneBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    scene_builder::Level level;
    std::string error;
    if (!scene_builder::readLevel(text, "fuzz.json", level, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    for (const std::string& name : {level.scene, level.chapterScene}) {
        if (name.empty()) continue;
        const std::string scene = scene_builder::buildScene(level, "levels/fuzz.json", name).dump();
        if (scene.empty()) __builtin_trap();
    }
    return 0;
}
