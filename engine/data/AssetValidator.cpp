/*
 * Checks a whole assets folder without running the game, by parsing its scenes and prefabs and
 * gathering what the parsers and the extra checks report. The build list comes first, then the
 * scene files it does not name, then the prefabs; each step feeds the same list, which drops
 * repeats. All parses of one run share a prefab cache. Checks registered through the free function
 * go to one shared validator, so they have to be added before the validation that should use them.
 */
#include "engine/data/AssetValidator.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "engine/core/Component.h"
#include "engine/data/BuildList.h"
#include "engine/data/SceneLoader.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// The comparison is strict, so a file named just ".scene.json" does not match and a stripped name
// is never empty.
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() > suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<fs::path> filesEndingIn(const fs::path& dir, const std::string& suffix,
                                    bool recursive) {
    std::vector<fs::path> out;
    // The error code keeps the filesystem calls from throwing: a missing folder gives an empty
    // list, and an error during the walk ends it with the files found so far.
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    auto take = [&](const fs::directory_entry& e) {
        if (e.is_regular_file(ec) && endsWith(e.path().filename().string(), suffix))
            out.push_back(e.path());
    };
    if (recursive) {
        for (auto it = fs::recursive_directory_iterator(dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            take(*it);
    } else {
        for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
            take(*it);
    }
    // Directory iteration has no specified order; sorting gives the same report on every machine.
    std::sort(out.begin(), out.end());
    return out;
}

// "enabled": false only means something on a behaviour; the parse cannot tell (it makes no
// components), so the validator makes one of each such type here, on the main thread.
void checkEnabledFlags(const SceneDescription& d, AssetProblems& problems) {
    for (std::size_t i = 0; i < d.objects.size(); ++i)
        for (const ComponentDesc& c : d.objects[i].components) {
            if (c.enabled || !c.type || !c.type->create) continue;
            // The probe belongs to no object and is gone at the end of this pass of the loop.
            // Components that are enabled, or whose type has no factory, never get this far.
            const auto probe = c.type->create();
            if (dynamic_cast<const Behaviour*>(probe.get())) continue;
            AssetProblem p;
            p.severity = ProblemSeverity::Warning;
            p.file = d.file;
            p.objectPath = d.pathOf(static_cast<int>(i));
            p.component = c.type->name;
            p.field = "enabled";
            p.message = "not a behaviour: \"enabled\": false has no effect";
            problems.push_back(std::move(p));
        }
}

}  // namespace

AssetProblems AssetValidator::validate(const fs::path& assetsRoot) const {
    AssetProblems all;
    // Two problems count as the same when their full text matches; the first one found keeps its
    // place in the result.
    std::unordered_set<std::string> seen;
    auto add = [&](const AssetProblems& problems) {
        for (const AssetProblem& p : problems)
            if (seen.insert(p.describe()).second) all.push_back(p);
    };

    // The options keep a pointer to this cache, so it must outlive every parse below.
    PrefabCache cache(assetsRoot);
    ParseOptions options;
    options.assetsRoot = assetsRoot;
    options.cache = &cache;

    auto checkScene = [&](const fs::path& file, const std::string& listedName) {
        AssetProblems problems;
        const SceneDescription d = parseSceneFile(file, problems, options);
        // Compared only when both names are known. Scenes outside the build list pass an empty
        // listed name and so skip this test.
        if (!listedName.empty() && !d.sceneName.empty() && d.sceneName != listedName) {
            AssetProblem p;
            p.file = d.file;
            p.field = "scene";
            p.message = "the build list calls this scene '" + listedName +
                        "' but the file names it '" + d.sceneName + "'";
            problems.push_back(std::move(p));
        }
        // A scene that failed to parse is not handed to the checks, which may then rely on a
        // complete description. A name mismatch alone does not stop them, as it leaves d.ok
        // untouched.
        if (d.ok) {
            checkEnabledFlags(d, problems);
            for (const SceneCheck& check : sceneChecks_) check(d, problems);
        }
        add(problems);
    };

    AssetProblems listProblems;
    const fs::path listFile = assetsRoot / "scenes" / "build.json";
    const BuildList list = BuildList::loadFile(listFile, listProblems);
    add(listProblems);
    // A flawed build list comes back empty, so this loop does nothing and the scene files are then
    // reported as unlisted, but still checked.
    for (const std::string& name : list.scenes()) {
        const fs::path file = BuildList::sceneFile(assetsRoot, name);
        std::error_code ec;
        if (!fs::exists(file, ec)) {
            AssetProblem p;
            p.file = listFile.generic_string();
            p.field = "scenes";
            p.message = "scene '" + name + "' has no file " + file.generic_string();
            add({p});
            continue;
        }
        checkScene(file, name);
    }

    for (const fs::path& file : filesEndingIn(assetsRoot / "scenes", ".scene.json", false)) {
        std::string stem = file.filename().string();
        // "Menu.scene.json" becomes "Menu". The path's own stem() would drop only ".json" and
        // leave "Menu.scene", which the build list does not know.
        stem.resize(stem.size() - std::string(".scene.json").size());
        if (list.indexOf(stem) >= 0) continue;
        AssetProblem p;
        p.severity = ProblemSeverity::Warning;
        p.file = file.generic_string();
        p.message = "scene file not in the build list (it cannot be loaded by name or index)";
        add({p});
        checkScene(file, "");
    }

    for (const fs::path& file : filesEndingIn(assetsRoot / "prefabs", ".prefab.json", true)) {
        // Prefabs are parsed by their path under the assets root with forward slashes, such as
        // "prefabs/ui/Button.prefab.json", so their problems read the same on every platform.
        const std::string assetPath = file.lexically_relative(assetsRoot).generic_string();
        AssetProblems problems;
        const SceneDescription d = parsePrefabFile(assetPath, problems, options);
        if (d.ok) checkEnabledFlags(d, problems);
        add(problems);
    }
    return all;
}

// Built on the first call, so checks can be registered from other static initialisers whatever
// order those run in.
AssetValidator& AssetValidator::standard() {
    static AssetValidator validator;
    return validator;
}

AssetProblems validateAssets(const fs::path& assetsRoot) {
    return AssetValidator::standard().validate(assetsRoot);
}

void addSceneCheck(SceneCheck check) {
    AssetValidator::standard().addSceneCheck(std::move(check));
}

}  // namespace engine
