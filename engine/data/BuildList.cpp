/*
 * Reads the ordered scene list from JSON and maps between scene names, build indices and file
 * paths. Loading reads the text and hands it to the parser, which reports each flaw it meets and
 * returns either the full list or an empty one. Callers therefore learn of failure from the
 * problems, as a valid file may also hold no scenes.
 */
#include "engine/data/BuildList.h"

#include <algorithm>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "engine/data/SceneLoader.h"

namespace engine {

namespace {

AssetProblem problem(const std::string& file, std::string message) {
    AssetProblem p;
    p.file = file;
    p.field = "scenes";
    p.message = std::move(message);
    return p;
}

}  // namespace

BuildList BuildList::loadFile(const std::filesystem::path& file, AssetProblems& problems) {
    std::string text;
    if (!readFileFromDisk(file, text)) {
        AssetProblem p;
        p.file = file.generic_string();
        p.message = "cannot read the build list";
        problems.push_back(std::move(p));
        return {};
    }
    return parse(text, file.generic_string(), problems);
}

BuildList BuildList::parse(const std::string& text, const std::string& displayName,
                           AssetProblems& problems) {
    nlohmann::json doc;
    try {
        // The arguments mean no callback, exceptions on, and comments in the JSON ignored.
        doc = nlohmann::json::parse(text, nullptr, true, true);
    } catch (const nlohmann::json::exception& e) {
        AssetProblem p;
        p.file = displayName;
        p.message = std::string("malformed JSON: ") + e.what();
        problems.push_back(std::move(p));
        return {};
    }
    const auto it = doc.is_object() ? doc.find("scenes") : doc.end();
    // The order of these tests matters: the iterator is dereferenced only once it is known to
    // point at a key.
    if (!doc.is_object() || it == doc.end() || !it->is_array()) {
        problems.push_back(
            problem(displayName, "expected {\"scenes\": [\"Splash\", \"Menu\", ...]}"));
        return {};
    }
    std::vector<std::string> scenes;
    std::unordered_set<std::string> seen;
    bool ok = true;
    // A bad entry does not end the loop, so one run reports all of them. Messages count entries
    // from 0, like build indices.
    for (std::size_t i = 0; i < it->size(); ++i) {
        const auto& v = (*it)[i];
        if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
            problems.push_back(problem(
                displayName, "entry " + std::to_string(i) + ": expected a scene name (a string)"));
            ok = false;
            continue;
        }
        // insert() yields false for a name already seen. The repeat is still appended below, which
        // does no harm because ok = false discards the whole list.
        if (!seen.insert(v.get<std::string>()).second) {
            problems.push_back(
                problem(displayName, "scene '" + v.get<std::string>() + "' is listed twice"));
            ok = false;
        }
        scenes.push_back(v.get<std::string>());
    }
    // rfind with position 0 tests only the start of the key, so "// note" passes as a remark while
    // a misspelt "scene" is an error.
    for (auto k = doc.begin(); k != doc.end(); ++k)
        if (k.key() != "scenes" && k.key().rfind("//", 0) != 0) {
            AssetProblem p;
            p.file = displayName;
            p.message = "unknown key '" + k.key() + "' (a build list has: scenes)";
            problems.push_back(std::move(p));
            ok = false;
        }
    // Build indices must mean the same thing everywhere: a flawed list is not half used.
    return ok ? BuildList(std::move(scenes)) : BuildList();
}

// Exact, case-sensitive match; the first hit wins if a list built directly from a vector holds a
// name twice.
int BuildList::indexOf(std::string_view name) const {
    auto it = std::find(scenes_.begin(), scenes_.end(), name);
    return it == scenes_.end() ? -1 : static_cast<int>(it - scenes_.begin());
}

std::filesystem::path BuildList::sceneFile(const std::filesystem::path& assetsRoot,
                                           std::string_view name) {
    return assetsRoot / "scenes" / (std::string(name) + ".scene.json");
}

}  // namespace engine
