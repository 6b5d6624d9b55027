#pragma once
// Engine-internal. Stage 1 of loading a scene or prefab file: syntax. The text becomes the
// loader's JSON tree (malformed JSON, repeated keys), and the tree is checked for the shape of a
// scene or prefab file: known keys, object properties, component types and field names. Field
// values stay JSON here: they are decoded per use (stage 3), because references resolve
// differently in every prefab instance.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/data/JsonTree.h"
#include "engine/data/LoaderSupport.h"
#include "engine/data/SceneLoader.h"

namespace engine {

namespace loader {

struct ObjectProps {
    std::optional<std::string> name;
    std::optional<std::string> tag;
    std::optional<int> layer;
    std::optional<bool> active;
    std::optional<Vec3> position;
    std::optional<Quat> rotation;
    std::optional<Vec3> scale;
};

struct RawComponent {
    const TypeInfo* type = nullptr;  // null: unknown type (already reported)
    std::optional<bool> enabled;
    std::vector<std::pair<int, json::Value>> fields;
};

struct RawOverride {
    std::string key;
    std::string childPath;           // "" for the instance root
    const TypeInfo* type = nullptr;  // null: an object property (props)
    std::string fieldName;
    int field = -1;  // -1 with a type: the behaviour's enabled flag
    json::Value value;
    ObjectProps props;
};

struct RawObject {
    std::string id;
    std::string name;  // as it will be made (before a prefab instance's own name applies)
    ObjectProps props;
    std::vector<RawComponent> components;
    std::vector<RawObject> children;
    std::string prefab;  // non-empty: an instance of this prefab
    std::vector<RawOverride> overrides;
    std::string path;  // inside its own file, for messages
};

}  // namespace loader

// One file as read: the scene being parsed, or a prefab in the cache.
struct PrefabCache::File {
    std::string display;    // the name in messages
    std::string assetPath;  // as files name it ("prefabs/X.prefab.json"); empty for a scene
    std::string key;        // normalised path: the template cache's key
    std::string pathError;  // the asset path was refused (absolute, leaves the folder, ...)
    bool found = false;     // could be read
    bool parsed = false;    // well-formed JSON
    bool usable = false;    // has the shape of its kind: roots can be expanded
    json::Tree doc;
    AssetProblems problems;  // of the file on its own (JSON, shape, types, field names)
    std::string sceneName;
    std::shared_ptr<const SceneSettings::Impl> settings;
    std::vector<loader::RawObject> roots;
};

namespace loader {

using File = PrefabCache::File;

// "prefabs/kit/Soldier.prefab.json" -> "Soldier": the default name of an instance's root.
std::string prefabStem(const std::string& path);
// The normalised path of an asset: the key of the prefab and template caches.
std::string fileKey(const std::filesystem::path& assetsRoot, const std::string& assetPath);

// Text to tree; sets found and parsed, or adds the JSON problem with its line and column.
void parseInto(File& f, std::string_view text);
// The same from a file; a file that cannot be read is a problem of its own.
void readInto(File& f, const std::filesystem::path& path, const FileReader& reader);

// The shape of a scene file ({"scene", "settings", "objects"}) or a prefab file ({"prefab"}):
// fills roots (and the scene's name and settings) and the file's problems; usable when the
// roots can be expanded.
void readSceneShape(File& f);
void readPrefabShape(File& f, const std::string& defaultName);

}  // namespace loader
}  // namespace engine
