#pragma once
// Scene and prefab files (format: engine/data/SceneFormat.md) to objects.
//
// Two steps, so that a bad file never half-loads a scene:
//   parse*   file -> SceneDescription, pure (no world; reads the type registry only), safe on a
//            worker thread. Collects every problem it finds; the description is ok only when
//            there were none. It runs the loader's first three stages: syntax (SceneSyntax.h),
//            prefab expansion (PrefabExpansion.h) and field decoding (FieldDecoding.h, with one
//            codec per field kind in FieldCodecs.h).
//   instantiate*  description -> objects, on the main thread (the building stage,
//            SceneBuilding.cpp). Objects are made unborn in file order with their transforms,
//            tags, layers, active flags, components and fields; then every root is brought to
//            life in file order, so Awake/OnEnable run in scene order and every Start runs
//            before the next Update pass.
//
// Types must be registered before parsing starts; the registry is read, never written, by a
// parse.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/data/AssetProblem.h"
#include "engine/data/SceneDescription.h"

namespace engine {

class World;
class GameObject;
class Transform;

// Reads a whole file; false when it cannot be read (not a regular file, over kMaxAssetBytes: see
// engine/core/AssetPath.h). Tests swap in files held in memory.
using FileReader = std::function<bool(const std::filesystem::path& path, std::string& text)>;
bool readFileFromDisk(const std::filesystem::path& path, std::string& text);

// Parsed prefab files by asset path, so that a prefab used a hundred times is read once.
// Not thread-safe: one cache per parse job (or per validation run).
class PrefabCache {
public:
    PrefabCache(std::filesystem::path assetsRoot, FileReader reader = readFileFromDisk);
    ~PrefabCache();
    PrefabCache(const PrefabCache&) = delete;
    PrefabCache& operator=(const PrefabCache&) = delete;

    const std::filesystem::path& assetsRoot() const { return assetsRoot_; }
    struct File;
    // Reads and checks the file on first use; never null.
    const File& get(const std::string& assetPath);

private:
    std::filesystem::path assetsRoot_;
    FileReader reader_;
    struct Entries;
    std::unique_ptr<Entries> entries_;
};

struct ParseOptions {
    // Prefab paths in files ("prefabs/X.prefab.json") are relative to this. Empty: the parent of
    // the scene file's folder (assets/scenes/X.scene.json -> assets).
    std::filesystem::path assetsRoot;
    FileReader reader;             // default: the disk
    PrefabCache* cache = nullptr;  // share one across several parses (the validator does)
};

SceneDescription parseSceneFile(const std::filesystem::path& file, AssetProblems& problems,
                                const ParseOptions& options = {});
// `displayName` names the text in messages.
SceneDescription parseSceneText(const std::string& text, const std::string& displayName,
                                AssetProblems& problems, const ParseOptions& options = {});
// A prefab file as a description with one root. `assetPath` is relative to the assets root.
SceneDescription parsePrefabFile(const std::string& assetPath, AssetProblems& problems,
                                 const ParseOptions& options);

// Builds the objects of a checked description (see above). Nothing is made when the description
// is not ok. `roots` (if given) receives the live roots in file order.
bool instantiateScene(World& world, const SceneDescription& description, AssetProblems& problems,
                      std::vector<GameObject*>* roots = nullptr);

// A prefab file straight into the world (tests, tools): the live root, or null with problems.
GameObject* instantiatePrefabFile(World& world, const std::filesystem::path& assetsRoot,
                                  const std::string& assetPath, AssetProblems& problems,
                                  Transform* parent = nullptr);

// The template of a prefab (an unborn object that instantiate copies), made on first use and
// kept for the world's lifetime: the same one that scene fields naming this prefab get.
GameObject* prefabTemplate(World& world, const std::filesystem::path& assetsRoot,
                           const std::string& assetPath, AssetProblems& problems);

}  // namespace engine
