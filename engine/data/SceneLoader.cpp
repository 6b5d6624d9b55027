// The loader's entry points: stage 1 (SceneSyntax), 2 (PrefabExpansion) and 3 (FieldDecoding)
// make a description; stage 4 (SceneBuilding.cpp) makes objects of it.
#include "engine/data/SceneLoader.h"

#include <optional>

#include "engine/core/AssetPath.h"
#include "engine/data/FieldDecoding.h"
#include "engine/data/SceneSyntax.h"

namespace engine {

using loader::FieldDecoder;
using loader::File;
using loader::PrefabExpander;
using loader::Sink;

// The cache never drops an entry while it lives, so a File reference from get stays good as more
// prefabs are added.
struct PrefabCache::Entries {
    std::unordered_map<std::string, std::unique_ptr<File>> byKey;
};

namespace {

// "assets/scenes/X.scene.json" gives "assets". "scenes/X.scene.json" has no folder above "scenes",
// so it gives ".".
std::filesystem::path defaultAssetsRoot(const std::filesystem::path& file) {
    const std::filesystem::path dir = file.parent_path();
    return dir.has_parent_path() ? dir.parent_path() : std::filesystem::path(".");
}

// Runs the three parse stages on a file whose text has already been parsed. Problems from the
// syntax stage go through the same sink as those of expansion and decoding, so one error from any
// stage leaves ok false.
SceneDescription describeScene(File& file, AssetProblems& problems, PrefabCache& cache) {
    loader::readSceneShape(file);
    SceneDescription d;
    d.file = file.display;
    d.assetsRoot = cache.assetsRoot();
    d.sceneName = file.sceneName;
    if (file.settings) d.settings = SceneSettings(file.settings);
    Sink sink(problems);
    sink.addAll(file.problems);
    if (file.usable) {
        PrefabExpander ex(cache, sink, d);
        const int scope = ex.newScope(file);
        for (const loader::RawObject& raw : file.roots)
            if (const int root = ex.expand(raw, -1, scope); root >= 0) d.roots.push_back(root);
        // Decoding waits until the last root is expanded: references become indices into
        // d.objects, and a field may name an object that comes later in the file.
        FieldDecoder(ex).decodeAll();
    }
    d.ok = sink.errors() == 0;
    return d;
}

}  // namespace

// ---------------------------------------------------------------- files and the cache

bool readFileFromDisk(const std::filesystem::path& path, std::string& text) {
    // The reason for a failure is dropped here because a FileReader only answers yes or no.
    // PrefabCache::get asks again when it needs the reason.
    std::string error;
    return readRegularFile(path, text, error);
}

PrefabCache::PrefabCache(std::filesystem::path assetsRoot, FileReader reader)
    : assetsRoot_(std::move(assetsRoot)),
      reader_(std::move(reader)),
      entries_(std::make_unique<Entries>()) {}

// Defined here because the unique_ptr needs the full Entries type to delete it, and the header
// only declares it.
PrefabCache::~PrefabCache() = default;

const PrefabCache::File& PrefabCache::get(const std::string& assetPath) {
    const std::string key = loader::fileKey(assetsRoot_, assetPath);
    // The slot is filled before anything is read, so a file that fails is remembered too: later
    // calls return the same File with its problems and do not read it again.
    auto& slot = entries_->byKey[key];
    if (slot) return *slot;
    slot = std::make_unique<File>();
    File& f = *slot;
    f.display = key;
    f.assetPath = assetPath;
    f.key = key;
    std::string why;
    // A path that does not resolve is never read. Messages then show it as the asking file spelled
    // it, not as the joined key.
    if (!resolveAssetPath(assetsRoot_, assetPath, why)) {
        f.display = assetPath;
        f.pathError = std::move(why);
        return f;
    }
    loader::readInto(f, key, reader_);
    std::error_code ec;
    if (!f.found && std::filesystem::exists(key, ec)) {
        // There, but refused: say why (a directory, a FIFO, too large) rather than "not found".
        std::string text;
        if (!readRegularFile(key, text, why)) f.pathError = why;
    }
    if (f.parsed) loader::readPrefabShape(f, loader::prefabStem(assetPath));
    return f;
}

namespace {

// Scene files are the big ones. Their node buffers stay with the thread (in the game: the
// loading worker) from one parse to the next, instead of being freed and faulted in afresh.
// The largest scene's tree stays allocated; prefab trees live only as long as their cache.
class ScratchTree {
public:
    // Lends the thread's spare tree to the file and takes it back at the end. The next parse on
    // this thread refills it, so nothing that outlives this object may point into file.doc.
    explicit ScratchTree(File& file) : file_(file) { file_.doc = std::move(spare()); }
    ~ScratchTree() { spare() = std::move(file_.doc); }
    ScratchTree(const ScratchTree&) = delete;
    ScratchTree& operator=(const ScratchTree&) = delete;

private:
    static json::Tree& spare() {
        thread_local json::Tree tree;
        return tree;
    }
    File& file_;
};

}  // namespace

SceneDescription parseSceneText(const std::string& text, const std::string& displayName,
                                AssetProblems& problems, const ParseOptions& options) {
    const std::filesystem::path root =
        options.assetsRoot.empty() ? std::filesystem::path(".") : options.assetsRoot;
    std::optional<PrefabCache> local;
    // A local cache is made only when the caller shares none. With a shared one, its own root and
    // reader serve the prefabs, and the root set in the options is not used.
    PrefabCache& cache =
        options.cache ? *options.cache
                      : local.emplace(root, options.reader ? options.reader : readFileFromDisk);
    File f;
    // Must come after f: locals are destroyed in reverse order, so the tree is taken back while f
    // still exists.
    const ScratchTree scratch(f);
    f.display = displayName;
    loader::parseInto(f, text);
    if (!f.parsed) {
        Sink(problems).addAll(f.problems);
        // The text could not be parsed, so there is nothing to expand. The description carries
        // only its file and root, and ok keeps its default of false.
        SceneDescription d;
        d.file = displayName;
        d.assetsRoot = cache.assetsRoot();
        return d;
    }
    return describeScene(f, problems, cache);
}

SceneDescription parseSceneFile(const std::filesystem::path& file, AssetProblems& problems,
                                const ParseOptions& options) {
    const std::filesystem::path root =
        options.assetsRoot.empty() ? defaultAssetsRoot(file) : options.assetsRoot;
    std::optional<PrefabCache> local;
    PrefabCache& cache =
        options.cache ? *options.cache
                      : local.emplace(root, options.reader ? options.reader : readFileFromDisk);
    File f;
    const ScratchTree scratch(f);
    f.display = file.generic_string();
    loader::readInto(f, file, options.reader);
    if (!f.parsed) {
        Sink(problems).addAll(f.problems);
        SceneDescription d;
        d.file = f.display;
        d.assetsRoot = cache.assetsRoot();
        return d;
    }
    return describeScene(f, problems, cache);
}

SceneDescription parsePrefabFile(const std::string& assetPath, AssetProblems& problems,
                                 const ParseOptions& options) {
    std::optional<PrefabCache> local;
    PrefabCache& cache =
        options.cache
            ? *options.cache
            : local.emplace(options.assetsRoot, options.reader ? options.reader : readFileFromDisk);
    // The prefab itself goes through the cache like a nested one, so a shared cache reads it once
    // however many files use it.
    const File& f = cache.get(assetPath);
    SceneDescription d;
    d.file = f.display;
    d.assetsRoot = cache.assetsRoot();
    Sink sink(problems);
    sink.addAll(f.problems);
    if (f.usable && !f.roots.empty()) {
        PrefabExpander ex(cache, sink, d);
        if (const int root = ex.expandPrefabRoot(f); root >= 0) d.roots.push_back(root);
        FieldDecoder(ex).decodeAll();
    }
    // A prefab without a root is not ok even when no error was reported, so callers can rely on
    // roots holding one entry when ok is true.
    d.ok = sink.errors() == 0 && !d.roots.empty();
    return d;
}

}  // namespace engine
