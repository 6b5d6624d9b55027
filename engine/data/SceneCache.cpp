#include "engine/data/SceneCache.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "engine/core/TypeRegistry.h"
#include "engine/data/SceneLoader.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::int64_t nanos(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// What stat says about a file: any write changes the change time at least (it cannot be set
// back), a replacement by rename changes the inode.
struct Stamp {
    std::int64_t size = 0;
    std::int64_t modified = 0;  // ns
    std::int64_t changed = 0;   // ns
    std::uint64_t inode = 0;
    std::uint64_t device = 0;

    friend bool operator==(const Stamp&, const Stamp&) = default;
};

// False when the file cannot be looked at. `now` is the clock read just before the stat.
bool stampOf(const fs::path& path, Stamp& out, std::int64_t& now) {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    now = nanos(t);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.size = static_cast<std::int64_t>(st.st_size);
    out.modified = nanos(st.st_mtim);
    out.changed = nanos(st.st_ctim);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    out.device = static_cast<std::uint64_t>(st.st_dev);
    return true;
}

std::uint64_t contentHash(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

class Fingerprint {
public:
    void add(std::string_view s) { mix(std::hash<std::string_view>{}(s)); }
    void mix(std::uint64_t v) { h_ = (h_ ^ v) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull; }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// Everything of the registry that a parse reads: names, fields with their kinds and enum names,
// operations with their argument kinds.
std::uint64_t registryFingerprint() {
    Fingerprint f;
    for (const TypeInfo* t : TypeRegistry::instance().all()) {
        f.add(t->name);
        f.mix(t->type.hash_code());
        f.mix(reinterpret_cast<std::uintptr_t>(t->base));
        f.mix(t->create ? 1 : 0);
        f.mix(t->fields.size());
        for (const FieldInfo& field : t->fields) {
            f.add(field.name);
            f.mix(static_cast<std::uint64_t>(field.kind));
            f.mix(field.isArray ? 1 : 0);
            f.mix(field.refType.hash_code());
            f.mix(field.assetPath ? 1 : 0);
            f.mix(field.atLeast ? std::hash<float>{}(*field.atLeast) + 1 : 0);
            f.mix(field.enumNames.size());
            for (const std::string& e : field.enumNames) f.add(e);
        }
        f.mix(t->operations.size());
        for (const OperationInfo& op : t->operations) {
            f.add(op.name);
            f.mix(static_cast<std::uint64_t>(op.arg));
        }
    }
    return f.value();
}

// One file a parse read.
struct Dependency {
    fs::path path;  // absolute
    Stamp stamp;
    std::uint64_t hash = 0;  // of the content, for a recent file
    std::size_t bytes = 0;
    // Read within the recent window of its last change: its times alone prove nothing yet.
    mutable std::atomic<bool> recent{false};

    Dependency(fs::path p, Stamp s, std::uint64_t h, std::size_t n, bool r)
        : path(std::move(p)), stamp(s), hash(h), bytes(n), recent(r) {}
};

bool isRecent(const Stamp& s, std::int64_t now, std::int64_t window) {
    return std::max(s.modified, s.changed) >= now - window;
}

}  // namespace

struct SceneCache::Impl {
    struct Entry {
        std::shared_ptr<const SceneDescription> description;
        AssetProblems warnings;
        std::deque<Dependency> files;  // a deque: Dependency does not move
        std::uint64_t registry = 0;
    };
    using Lru = std::list<std::pair<std::string, std::shared_ptr<const Entry>>>;

    std::size_t capacity;
    std::int64_t window;  // ns

    mutable std::mutex mutex;
    Lru lru;  // most recently used first
    std::unordered_map<std::string, Lru::iterator> byKey;
    Stats stats;

    // Every file as it was read, stat before read: a change after the stat shows at the next.
    bool unchanged(const Entry& e) const {
        for (const Dependency& d : e.files) {
            Stamp now;
            std::int64_t clock = 0;
            if (!stampOf(d.path, now, clock) || now != d.stamp) return false;
            if (!d.recent.load(std::memory_order_relaxed)) continue;
            std::string text;
            if (!readFileFromDisk(d.path, text) || text.size() != d.bytes ||
                contentHash(text) != d.hash)
                return false;
            // Same content, and any later write will move the times: the stamp alone suffices.
            if (!isRecent(now, clock, window)) d.recent.store(false, std::memory_order_relaxed);
        }
        return true;
    }

    void touch(const std::string& key, const std::shared_ptr<const Entry>& e) {
        auto it = byKey.find(key);
        if (it != byKey.end() && it->second->second == e) lru.splice(lru.begin(), lru, it->second);
    }

    void erase(const std::string& key, const std::shared_ptr<const Entry>& e) {
        auto it = byKey.find(key);
        if (it == byKey.end() || it->second->second != e) return;
        lru.erase(it->second);
        byKey.erase(it);
    }

    void insert(const std::string& key, std::shared_ptr<const Entry> e) {
        if (auto it = byKey.find(key); it != byKey.end()) {
            lru.erase(it->second);
            byKey.erase(it);
        }
        lru.emplace_front(key, std::move(e));
        byKey[key] = lru.begin();
        ++stats.stores;
        while (lru.size() > capacity) {
            byKey.erase(lru.back().first);
            lru.pop_back();
            ++stats.evictions;
        }
    }
};

SceneCache::SceneCache(std::size_t capacity, std::chrono::nanoseconds recentWindow)
    : impl_(std::make_unique<Impl>()) {
    impl_->capacity = capacity;
    impl_->window = recentWindow.count();
}

SceneCache::~SceneCache() = default;

const std::shared_ptr<SceneCache>& SceneCache::shared() {
    static const std::shared_ptr<SceneCache> cache = std::make_shared<SceneCache>();
    return cache;
}

std::shared_ptr<const SceneDescription> SceneCache::parse(const fs::path& file,
                                                          AssetProblems& problems,
                                                          const fs::path& assetsRoot) {
    ParseOptions options;
    options.assetsRoot = assetsRoot;

    std::error_code ec, rootEc;
    const fs::path canonical = fs::weakly_canonical(file, ec);
    const fs::path root = assetsRoot.empty() ? fs::path() : fs::absolute(assetsRoot, rootEc);
    if (ec || rootEc || impl_->capacity == 0)
        return std::make_shared<const SceneDescription>(parseSceneFile(file, problems, options));
    // Spellings too: messages and the template keys in the description use them.
    const std::string key = canonical.generic_string() + '\n' + file.generic_string() + '\n' +
                            assetsRoot.generic_string() + '\n' +
                            root.lexically_normal().generic_string();
    const std::uint64_t registry = registryFingerprint();

    std::shared_ptr<const Impl::Entry> found;
    {
        std::lock_guard lock(impl_->mutex);
        if (auto it = impl_->byKey.find(key); it != impl_->byKey.end()) found = it->second->second;
    }
    // Files are looked at outside the lock: another load may go on meanwhile.
    if (found && found->registry == registry && impl_->unchanged(*found)) {
        {
            std::lock_guard lock(impl_->mutex);
            impl_->touch(key, found);
            ++impl_->stats.hits;
        }
        problems.insert(problems.end(), found->warnings.begin(), found->warnings.end());
        return found->description;
    }

    auto entry = std::make_shared<Impl::Entry>();
    entry->registry = registry;
    bool recorded = true;  // every file read could be stamped
    const std::int64_t window = impl_->window;
    options.reader = [&](const fs::path& path, std::string& text) {
        Stamp stamp;
        std::int64_t now = 0;
        const bool stamped = stampOf(path, stamp, now);
        if (!readFileFromDisk(path, text)) return false;
        if (!stamped) {
            recorded = false;
            return true;
        }
        std::error_code abs;
        fs::path where = fs::absolute(path, abs).lexically_normal();
        if (abs) recorded = false;
        // Only a recent file is ever compared by content.
        const bool recent = isRecent(stamp, now, window);
        entry->files.emplace_back(std::move(where), stamp, recent ? contentHash(text) : 0,
                                  text.size(), recent);
        return true;
    };
    AssetProblems parsed;
    auto description =
        std::make_shared<const SceneDescription>(parseSceneFile(file, parsed, options));
    problems.insert(problems.end(), parsed.begin(), parsed.end());

    std::lock_guard lock(impl_->mutex);
    ++impl_->stats.misses;
    if (found) {
        ++impl_->stats.stale;
        impl_->erase(key, found);
    }
    if (description->ok && !hasErrors(parsed) && recorded) {
        entry->description = description;
        entry->warnings = std::move(parsed);
        impl_->insert(key, std::move(entry));
    }
    return description;
}

SceneCache::Stats SceneCache::stats() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->stats;
}

std::size_t SceneCache::size() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lru.size();
}

std::size_t SceneCache::capacity() const {
    return impl_->capacity;
}

void SceneCache::clear() {
    std::lock_guard lock(impl_->mutex);
    impl_->lru.clear();
    impl_->byKey.clear();
}

}  // namespace engine
