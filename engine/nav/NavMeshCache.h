#pragma once
// A directory of built navigation meshes, keyed by what they were built from, so that loading an
// unchanged scene skips the build. Files are written to a temporary name and renamed into place;
// a file that fails validation on load is ignored (with a log line) and rebuilt.
//
// Optionally the last few meshes loaded or stored stay in memory: loading one of them again (the
// same scene loaded again) copies its checked bytes instead of reading and checking its file.
// A key names its content, so a kept mesh never goes stale.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "engine/nav/NavBuilder.h"

namespace engine {

using NavCacheKey = std::uint64_t;

// 64-bit FNV-1a of the geometry, the settings, our format version and Detour's tile version.
NavCacheKey navCacheKey(const NavGeometry& geometry, const NavBuildSettings& settings);

class NavMeshCache {
public:
    static constexpr std::uint32_t kFileMagic = 0x48434E53;  // "SNCH"
    static constexpr std::uint32_t kFileVersion = 1;

    struct Stats {
        int hits = 0;        // loads that returned a mesh
        int memoryHits = 0;  // of those, the ones served from memory
        int misses = 0;      // no file for the key
        int rejected = 0;    // a file was there but failed validation
        int stores = 0;
        int storeFailures = 0;
    };

    // The directory is created on the first store. Up to `memoryEntries` meshes stay in memory
    // (0: every load reads its file).
    explicit NavMeshCache(std::filesystem::path directory, std::size_t memoryEntries = 0);
    NavMeshCache(const NavMeshCache&) = delete;
    NavMeshCache& operator=(const NavMeshCache&) = delete;

    const std::filesystem::path& directory() const { return directory_; }
    // <directory>/<16 hex digits>.navmesh
    std::filesystem::path pathFor(NavCacheKey key) const;

    std::optional<NavMeshData> load(NavCacheKey key);
    // False (with a log line) when the file cannot be written; the directory then stays as it
    // was (the mesh is still kept in memory, when the cache keeps any).
    bool store(NavCacheKey key, const NavMeshData& data);

    Stats stats() const;
    std::size_t memoryEntries() const { return memoryEntries_; }

private:
    void keep(NavCacheKey key, const NavMeshData& data);

    std::filesystem::path directory_;
    std::size_t memoryEntries_ = 0;
    std::mutex memoryMutex_;
    // Most recently used first.
    std::vector<std::pair<NavCacheKey, std::shared_ptr<const NavMeshData>>> memory_;
    std::atomic<int> hits_{0};
    std::atomic<int> memoryHits_{0};
    std::atomic<int> misses_{0};
    std::atomic<int> rejected_{0};
    std::atomic<int> stores_{0};
    std::atomic<int> storeFailures_{0};
};

// The cached mesh when there is a valid one (fromCache = true), else a fresh build, stored when
// it succeeds. A null cache always builds. Safe on a worker thread; one cache may serve several
// threads.
NavBuildResult buildOrLoad(const NavGeometry& geometry, const NavBuildSettings& settings,
                           NavMeshCache* cache);

}  // namespace engine
