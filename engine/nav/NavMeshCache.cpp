/*
 * Stores built navigation meshes under a hash of everything that shapes them, so that equal input
 * need not be built twice. buildOrLoad computes the key, asks load() for a copy and, on a miss,
 * builds and passes a good result to store(). load() tries a short most-recently-used list in
 * memory, then a file named after the key; a usable file is also put in the list. The list is
 * guarded by memoryMutex_, while file access runs outside that lock.
 */
#include "engine/nav/NavMeshCache.h"

#include <DetourNavMesh.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/nav/detail/Fnv.h"

namespace engine {
namespace {

// File: u32 magic "SNCH", u32 version, u64 key, then the NavMeshData bytes (which carry their
// own checksum).
constexpr std::size_t kFileHeaderBytes = 16;

// Zero-padded to a fixed 16 digits, so 0xab gives 14 zeros and then "ab"; the 17th byte holds the
// terminator.
std::string hex16(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Values are hashed without names, so their order is part of the key. A new setting that affects
// the mesh must be added here, or a mesh built with another value of it would be loaded.
void hashSettings(nav_detail::Fnv1a64& h, const NavBuildSettings& s) {
    for (float f : {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.agentMaxClimb,
                    s.maxSlope, s.minRegionArea, s.mergeRegionArea, s.maxEdgeLength, s.maxEdgeError,
                    s.detailSampleDistance, s.detailSampleMaxError})
        h.f32(f);
    h.i32(s.maxVertsPerPoly);
    h.i32(s.tileSize);
    h.u32(static_cast<std::uint32_t>(s.partition));
}

}  // namespace

NavCacheKey navCacheKey(const NavGeometry& geometry, const NavBuildSettings& settings) {
    nav_detail::Fnv1a64 h;
    // Raising any of these versions changes every key, so files of the older format are no longer
    // looked up.
    h.u32(NavMeshData::kFormatVersion);
    h.u32(NavMeshCache::kFileVersion);
    h.u32(static_cast<std::uint32_t>(DT_NAVMESH_VERSION));
    // Bump when the build itself changes what it makes from the same input.
    h.u32(1);
    hashSettings(h, settings);
    h.u64(geometry.hash());
    return h.value();
}

// Touches no disk: the directory is made by the first store that needs it. With memoryEntries 0
// only the files are used.
NavMeshCache::NavMeshCache(std::filesystem::path directory, std::size_t memoryEntries)
    : directory_(std::move(directory)), memoryEntries_(memoryEntries) {}

std::filesystem::path NavMeshCache::pathFor(NavCacheKey key) const {
    return directory_ / (hex16(key) + ".navmesh");
}

// Each counter is read on its own, not as one snapshot. A memory hit that lands between the first
// two reads can show memoryHits one above hits.
NavMeshCache::Stats NavMeshCache::stats() const {
    Stats s;
    s.hits = hits_.load();
    s.memoryHits = memoryHits_.load();
    s.misses = misses_.load();
    s.rejected = rejected_.load();
    s.stores = stores_.load();
    s.storeFailures = storeFailures_.load();
    return s;
}

// Copies the mesh before taking the lock, so a large copy does not hold up other threads. Erasing
// the key first keeps it unique, and the newest entry goes to the front: with room for 2, keeping
// C in [B, A] gives [C, B, A], and the resize drops A.
void NavMeshCache::keep(NavCacheKey key, const NavMeshData& data) {
    if (memoryEntries_ == 0) return;
    auto kept = std::make_shared<const NavMeshData>(data);
    std::lock_guard lock(memoryMutex_);
    std::erase_if(memory_, [key](const auto& e) { return e.first == key; });
    memory_.insert(memory_.begin(), {key, std::move(kept)});
    if (memory_.size() > memoryEntries_) memory_.resize(memoryEntries_);
}

std::optional<NavMeshData> NavMeshCache::load(NavCacheKey key) {
    if (memoryEntries_ > 0) {
        std::shared_ptr<const NavMeshData> kept;
        {
            std::lock_guard lock(memoryMutex_);
            for (auto it = memory_.begin(); it != memory_.end(); ++it) {
                if (it->first != key) continue;
                kept = it->second;
                // Moves the hit to the front and keeps the order of the others: a hit on C turns
                // [A, B, C] into [C, A, B]. The shared_ptr taken above lets the mesh be copied
                // after the lock is released, even if another thread evicts the entry.
                std::rotate(memory_.begin(), it, it + 1);
                break;
            }
        }
        if (kept) {
            ++hits_;
            ++memoryHits_;
            return *kept;  // a copy: the caller owns its mesh
        }
    }
    const std::filesystem::path path = pathFor(key);
    std::error_code ec;
    // The error_code form does not throw on a file system error. A path whose status cannot be
    // read counts as a plain miss, without a warning.
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        ++misses_;
        return std::nullopt;
    }
    // Whatever is there and cannot be used is a miss: the mesh is built again, never the load
    // failed for it.
    auto unusable = [&](const std::string& why) -> std::optional<NavMeshData> {
        ++misses_;
        Log::warning("navigation cache: cannot read " + path.string() + ": " + why +
                     "; rebuilding");
        return std::nullopt;
    };
    if (!std::filesystem::is_regular_file(status)) return unusable("not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return unusable("cannot be opened");
    std::vector<std::uint8_t> bytes;
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception& e) {
        return unusable(e.what());  // the stream throws on a read error (EIO, EISDIR)
    }
    // Counts in rejected_ and not in misses_, so the lookups that led to a rebuild are the sum of
    // both.
    auto reject = [&](const std::string& why) -> std::optional<NavMeshData> {
        ++rejected_;
        Log::warning("navigation cache: ignoring damaged file " + path.string() + ": " + why +
                     "; rebuilding");
        return std::nullopt;
    };
    if (in.bad()) return reject("read error");
    // Guards the three copies below, which read 4 + 4 + 8 = 16 bytes, and the erase of the header.
    if (bytes.size() < kFileHeaderBytes) return reject("too short");
    std::uint32_t magic = 0, version = 0;
    std::uint64_t storedKey = 0;
    std::memcpy(&magic, bytes.data(), 4);
    std::memcpy(&version, bytes.data() + 4, 4);
    std::memcpy(&storedKey, bytes.data() + 8, 8);
    if (magic != kFileMagic) return reject("not a navigation cache file");
    if (version != kFileVersion) return reject("unknown cache version");
    // Catches a file that was copied or renamed to another key's name: its contents may be intact
    // and still belong to other input.
    if (storedKey != key) return reject("its key does not match its name");
    bytes.erase(bytes.begin(), bytes.begin() + kFileHeaderBytes);
    std::string why;
    std::optional<NavMeshData> data = NavMeshData::fromBytes(std::move(bytes), &why);
    if (!data) return reject(why);
    ++hits_;
    keep(key, *data);
    return data;
}

bool NavMeshCache::store(NavCacheKey key, const NavMeshData& data) {
    auto failed = [&](const std::string& why) {
        ++storeFailures_;
        Log::warning("navigation cache: cannot store " + pathFor(key).string() + ": " + why);
        return false;
    };
    if (data.empty()) return failed("no mesh to store");
    keep(key, data);  // even when the file cannot be written: this process need not build again
    std::error_code ec;
    std::filesystem::create_directories(directory_, ec);
    if (ec) return failed(ec.message());

    // A unique temporary name per writer, renamed over the final one: readers see the old file
    // or the new one, never half of one, even with several processes storing the same key.
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path final = pathFor(key);
    // Built from the final path so that it stays in the same directory; a rename cannot replace a
    // file across file systems.
    std::filesystem::path temp = final;
    // The process id separates processes and the counter separates stores within one, giving
    // endings such as ".tmp-412-0".
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return failed("cannot create " + temp.string());
        const std::uint32_t magic = kFileMagic, version = kFileVersion;
        out.write(reinterpret_cast<const char*>(&magic), 4);
        out.write(reinterpret_cast<const char*>(&version), 4);
        out.write(reinterpret_cast<const char*>(&key), 8);
        out.write(reinterpret_cast<const char*>(data.bytes().data()), std::streamsize(data.size()));
        // Forces buffered bytes out so that a full disk shows in the stream state now; an error
        // met in the destructor would go unnoticed and a short file would be renamed into place.
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temp, ec);
            return failed("write error");
        }
    }
    std::filesystem::rename(temp, final, ec);
    if (ec) {
        // A second error_code, so that the clean-up does not overwrite the rename's message in ec.
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return failed(ec.message());
    }
    ++stores_;
    return true;
}

NavBuildResult buildOrLoad(const NavGeometry& geometry, const NavBuildSettings& settings,
                           NavMeshCache* cache) {
    if (!cache) return buildNavMesh(geometry, settings);
    // Started before the key is computed, so a cached result's time includes hashing the geometry
    // as well as the lookup.
    const auto start = std::chrono::steady_clock::now();
    // Bad input is reported as a build would, never looked up.
    if (!geometry.error().empty() || !validateNavBuildSettings(settings).empty())
        return buildNavMesh(geometry, settings);
    const NavCacheKey key = navCacheKey(geometry, settings);
    if (std::optional<NavMeshData> data = cache->load(key)) {
        NavBuildResult r;
        r.status = NavBuildStatus::Ok;
        r.fromCache = true;
        r.data = std::move(*data);
        r.stats.dataBytes = r.data.size();
        r.stats.milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        return r;
    }
    NavBuildResult r = buildNavMesh(geometry, settings);
    // The result of store() is ignored on purpose: a failed write is logged there and the built
    // mesh is still returned. Failed builds are not stored, so they run again next time.
    if (r.ok()) cache->store(key, r.data);
    return r;
}

}  // namespace engine
