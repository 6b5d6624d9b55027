#pragma once
// Described scene files kept for the life of the process, so that loading an unchanged scene
// again (the next mission on the same level, a retry) skips reading, parsing and describing it.
// The scene manager's worker goes through the shared one.
//
// An entry is found by the scene file (canonical path and the spelling it was given, which
// messages use) and the assets root. It remembers every file the parse read (the scene and each
// prefab, nested ones too) with its size, modification and change times and inode; a hit needs
// all of them unchanged, else the scene is parsed again. File times are coarse: a file written in
// the same tick as it was read could change again without its times moving, so a file read
// within kRecentWindow of its last change is also compared by content until it has been quiet
// for longer. The type registry takes part too: a type registered again with other fields makes
// the scene parse again.
//
// Only clean parses are kept; their warnings are kept with them and reported on every hit. A file
// with errors is read, parsed and reported every time. Thread-safe. Holds a few scenes, the least
// recently used going first.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>

#include "engine/data/AssetProblem.h"
#include "engine/data/SceneDescription.h"

namespace engine {

class SceneCache {
public:
    static constexpr std::size_t kDefaultCapacity = 4;
    static constexpr std::chrono::milliseconds kRecentWindow{2000};

    // `recentWindow` is for tests: zero trusts file times alone.
    explicit SceneCache(std::size_t capacity = kDefaultCapacity,
                        std::chrono::nanoseconds recentWindow = kRecentWindow);
    ~SceneCache();
    SceneCache(const SceneCache&) = delete;
    SceneCache& operator=(const SceneCache&) = delete;

    // The process-wide cache (scene managers use it unless given another).
    static const std::shared_ptr<SceneCache>& shared();

    // parseSceneFile(file, problems, {.assetsRoot = assetsRoot}) through the cache: the same
    // description, appended the same warnings, for as long as none of its files change. Never
    // null; the description is ok only when the parse found no errors.
    std::shared_ptr<const SceneDescription> parse(const std::filesystem::path& file,
                                                  AssetProblems& problems,
                                                  const std::filesystem::path& assetsRoot = {});

    struct Stats {
        int hits = 0;
        int misses = 0;     // parsed (stale ones included)
        int stale = 0;      // an entry was there but a file (or the registry) had changed
        int stores = 0;     // clean parses kept
        int evictions = 0;  // entries dropped to stay within capacity
    };
    Stats stats() const;
    std::size_t size() const;
    std::size_t capacity() const;
    void clear();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
