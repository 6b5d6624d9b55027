// scene-builder LEVEL.json SCENE.json          writes the gameplay scene for a level description
// scene-builder --check LEVEL.json SCENE.json  exits 1 when SCENE.json is not what LEVEL.json makes
// --chapter (with either form): the same missions under the description's chapterScene name, the
// scene the chapter menu loads
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/scene-builder/SceneBuilder.h"

namespace {

// Reads in binary so the bytes arrive unchanged, because --check compares them exactly with the
// generated text. When the file cannot be opened, returns false and leaves `out` untouched.
bool readFile(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: scene-builder [--check] [--chapter] LEVEL.json SCENE.json\n");
    return 2;
}

}  // namespace

// Exits 0 on success, 1 when a file or the description fails or --check finds a difference, and 2
// on a usage error.
int main(int argc, char** argv) {
    bool check = false, chapter = false;
    int first = 1;
    // Flags must come before the paths: the first argument without a leading '-' ends the loop, so
    // a later "--check" would count as a path.
    for (; first < argc && argv[first][0] == '-'; ++first) {
        const std::string flag = argv[first];
        if (flag == "--check")
            check = true;
        else if (flag == "--chapter")
            chapter = true;
        else
            return usage();
    }
    if (argc - first != 2) return usage();
    const std::filesystem::path levelPath = argv[first];
    const std::filesystem::path scenePath = argv[first + 1];

    std::string text;
    if (!readFile(levelPath, text)) {
        std::fprintf(stderr, "scene-builder: cannot read %s\n", levelPath.string().c_str());
        return 1;
    }
    scene_builder::Level level;
    std::string error;
    if (!scene_builder::readLevel(text, levelPath.filename().string(), level, error)) {
        std::fprintf(stderr, "scene-builder: %s\n", error.c_str());
        return 1;
    }
    if (chapter && level.chapterScene.empty()) {
        std::fprintf(stderr, "scene-builder: %s names no chapterScene\n", levelPath.string().c_str());
        return 1;
    }
    // Passes just the file name behind a fixed "levels/", so the result does not depend on the
    // directory the tool is started from. Both modes use this same text.
    const std::string scene = scene_builder::buildScene(level, "levels/" + levelPath.filename().string(),
                                                        chapter ? level.chapterScene : level.scene)
                                  .dump();

    // A scene that cannot be read counts as out of date. The message repeats --chapter when it was
    // given, so the printed command rebuilds the same variant.
    if (check) {
        std::string current;
        if (!readFile(scenePath, current) || current != scene) {
            std::fprintf(stderr, "scene-builder: %s is out of date with %s; run: scene-builder %s%s %s\n",
                         scenePath.string().c_str(), levelPath.string().c_str(), chapter ? "--chapter " : "",
                         levelPath.string().c_str(), scenePath.string().c_str());
            return 1;
        }
        return 0;
    }
    // The temporary file sits beside the target, so the rename stays in one directory and a failed
    // write leaves the old scene in place. The inner block closes the stream before the rename.
    const std::filesystem::path tmp = scenePath.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << scene;
        if (!out) {
            std::fprintf(stderr, "scene-builder: cannot write %s\n", tmp.string().c_str());
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, scenePath, ec);
    if (ec) {
        std::fprintf(stderr, "scene-builder: cannot write %s: %s\n", scenePath.string().c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}
