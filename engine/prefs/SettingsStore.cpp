#include "engine/prefs/SettingsStore.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <bitset>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Identifies our file: "Srt1" in the header's application id, and the schema revision.
constexpr std::int32_t kApplicationId = 0x53727431;
constexpr int kSchemaVersion = 1;
// STRICT keeps each value's type exactly as bound; WITHOUT ROWID makes one upsert touch one page.
constexpr const char* kCreateTableSql =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT, WITHOUT ROWID";
constexpr const char* kUpsertSql =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
    "excluded.value";
constexpr std::size_t kMaxEntryBytes = 16u
                                       << 20;  // far above any setting; keeps lengths in int range
constexpr const char* kRestartSql = "BEGIN IMMEDIATE; PRAGMA user_version=1; COMMIT;";
static_assert(kSchemaVersion == 1, "kRestartSql rewrites the schema version");
constexpr auto kQuietTime = std::chrono::milliseconds(1);  // no commit for this long: a pause

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

std::string describe(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    if (db != nullptr) {
        const char* detail = sqlite3_errmsg(db);
        if (detail != nullptr && text != detail) {
            text += " (";
            text += detail;
            text += ")";
        }
    }
    return text;
}

bool isDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

StmtPtr prepare(sqlite3* db, const char* sql, int* rcOut) {
    sqlite3_stmt* raw = nullptr;
    *rcOut = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    return StmtPtr(raw);
}

// Runs a statement that returns nothing we need.
int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Percent-escapes a path for a file: URI.
std::string fileUri(const std::filesystem::path& path, const char* query) {
    std::string uri = "file:";
    for (unsigned char c : path.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.' ||
                           c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            uri += buf;
        }
    }
    uri += query;
    return uri;
}

std::string localStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// rename() that refuses to replace an existing file: a moved-aside file is never overwritten.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::string* error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS) {  // file system without RENAME_NOREPLACE
        std::error_code ec;
        if (std::filesystem::exists(to, ec)) {
            *error = to.string() + " already exists";
            return false;
        }
        if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    }
    *error = std::strerror(errno);
    return false;
}

struct Value {
    bool isString = false;
    std::int32_t number = 0;
    std::string text;
};

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};

// Reports a failure once per kind (SQLite primary result code) until saving works again.
class FailureReporter {
public:
    void report(int rc, const std::string& line) {
        const int kind = rc & 0xff;
        if (!reported_.test(static_cast<std::size_t>(kind))) {
            reported_.set(static_cast<std::size_t>(kind));
            Log::error(line);
        }
    }
    void reset() { reported_.reset(); }

private:
    std::bitset<256> reported_;
};

// Checkpoints the WAL on a thread of its own, so that the thread that writes never pays a
// checkpoint's fsyncs. The store's one connection runs in exclusive locking mode (no file locks
// or shared-memory index per commit, which is most of a commit's cost beside the write itself),
// so the worker borrows that connection under `dbMutex`: it checkpoints when the writer pauses,
// and a write that comes during a checkpoint waits for it. A writer that never pauses is held
// once, for one checkpoint, when the log passes its limit.
class Checkpointer {
public:
    Checkpointer(sqlite3* db, std::mutex& dbMutex, const SettingsStore::Options& options,
                 std::string path)
        : db_(db),
          dbMutex_(dbMutex),
          everyWrites_(options.checkpointEveryWrites > 0 ? options.checkpointEveryWrites : 1),
          delay_(options.checkpointDelay.count() > 0 ? options.checkpointDelay
                                                     : std::chrono::milliseconds(1)),
          limitFrames_(options.journalLimitFrames > 0 ? options.journalLimitFrames : 1),
          path_(std::move(path)),
          thread_([this] { run(); }) {}

    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Called by the writing thread after each commit. Takes the lock only when the worker must
    // wake up (first commit since the last checkpoint, or the threshold).
    void noteCommit() {
        const int pending = pending_.fetch_add(1, std::memory_order_relaxed) + 1;
        if (pending == 1 || pending == everyWrites_) {
            { std::lock_guard lock(mutex_); }
            wake_.notify_one();
        }
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock,
                       [this] { return stop_ || pending_.load(std::memory_order_relaxed) > 0; });
            if (stop_) break;
            wake_.wait_for(lock, delay_, [this] {
                return stop_ || pending_.load(std::memory_order_relaxed) >= everyWrites_;
            });
            // Start in a pause of the writer (no commit for kQuietTime), so that it does not wait
            // for us; past the log's limit, start anyway.
            while (!stop_) {
                const int before = pending_.load(std::memory_order_relaxed);
                wake_.wait_for(lock, kQuietTime, [this] { return stop_; });
                const int now = pending_.load(std::memory_order_relaxed);
                if (now == before || now >= limitFrames_) break;
            }
            if (stop_) break;
            lock.unlock();
            checkpoint(SQLITE_CHECKPOINT_PASSIVE);
            lock.lock();
        }
        lock.unlock();
        // Leave an empty WAL behind so that the next start has nothing to recover.
        checkpoint(SQLITE_CHECKPOINT_TRUNCATE);
    }

    void checkpoint(int mode) {
        std::lock_guard db(dbMutex_);
        const int taken = pending_.exchange(0, std::memory_order_relaxed);
        int logFrames = 0;
        int doneFrames = 0;
        const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, mode, &logFrames, &doneFrames);
        if (rc == SQLITE_OK) {
            failures_.reset();
            // The log starts over at the next commit, which writes a new log header and fsyncs
            // it. Make that commit ours (a no-op rewrite of the schema version) so that the
            // writer does not pay it.
            if (mode == SQLITE_CHECKPOINT_PASSIVE && logFrames > 0 && doneFrames == logFrames &&
                exec(db_, kRestartSql) != SQLITE_OK && !sqlite3_get_autocommit(db_))
                exec(db_, "ROLLBACK");
            return;
        }
        failures_.report(rc, "settings: checkpoint of " + path_ + " failed: " + describe(db_, rc) +
                                 "; the journal file grows until it works");
        // Try again later; if we are stopping, the connection's close checkpoints anyway.
        pending_.fetch_add(taken > 0 ? taken : 1, std::memory_order_relaxed);
        if (mode == SQLITE_CHECKPOINT_PASSIVE) {
            // Do not spin on a persistent failure: wait a full delay before the next try.
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, delay_, [this] { return stop_; });
        }
    }

    sqlite3* const db_;  // the store's connection, used under dbMutex_
    std::mutex& dbMutex_;
    const int everyWrites_;
    const std::chrono::milliseconds delay_;
    const int limitFrames_;
    const std::string path_;
    FailureReporter failures_;  // worker thread only
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<int> pending_{0};
    bool stop_ = false;
    std::thread thread_;  // last: starts after everything above exists
};

enum class OpenOutcome { Ok, Damaged, Unavailable };

using ValueMap = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;
using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

// "Coins", "GunBought2" and 3 more: names for a log line, sorted, at most a handful.
std::string keyList(const KeySet& keys) {
    constexpr std::size_t kShown = 12;
    std::vector<std::string_view> sorted(keys.begin(), keys.end());
    std::sort(sorted.begin(), sorted.end());
    std::string out;
    for (std::size_t i = 0; i < sorted.size() && i < kShown; ++i) {
        if (i > 0) out += i + 1 == sorted.size() ? " and " : ", ";
        out += "\"" + std::string(sorted[i].substr(0, 64)) + "\"";
    }
    if (sorted.size() > kShown) out += " and " + std::to_string(sorted.size() - kShown) + " more";
    return out;
}

}  // namespace

struct SettingsStore::Impl {
    ValueMap values;
    std::filesystem::path path;

    DbPtr db;            // the one connection; null in memory
    std::mutex dbMutex;  // the writer and the checkpoint worker take turns on `db`
    StmtPtr upsert;
    StmtPtr removeOne;
    StmtPtr removeAll;
    StmtPtr begin;
    StmtPtr commit;
    StmtPtr rollback;
    std::unique_ptr<Checkpointer> checkpointer;
    std::string problem;      // why the last open attempt failed
    bool readOnly = false;    // the file could be read but not written
    bool wantedFile = false;  // open() was asked for a file (even if it then failed)

    // Values whose write failed, written again once saving works, and named at close if never.
    KeySet unsaved;
    bool clearUnsaved = false;
    FailureReporter failures;

    // The open group of writes (beginBatch .. endBatch): how to undo each write, newest last,
    // where each nested group began, and what to save when the outermost one ends.
    struct Undo {
        std::string key;
        std::optional<Value> before;  // nullopt: the key was absent
        std::optional<ValueMap> all;  // a clear(): every value before it
    };
    std::vector<Undo> batchUndo;
    std::vector<std::size_t> batchMarks;
    KeySet batchKeys;
    bool batchCleared = false;

    bool inBatch() const { return !batchMarks.empty(); }

    void closeDb() {
        checkpointer.reset();
        upsert.reset();
        removeOne.reset();
        removeAll.reset();
        begin.reset();
        commit.reset();
        rollback.reset();
        db.reset();
    }

    bool acceptable(std::string_view key, std::size_t valueBytes) const;
    OpenOutcome openDb(bool snapshot, const Options& options);
    OpenOutcome identify();
    OpenOutcome createSchema();
    OpenOutcome load();
    bool moveAside(std::filesystem::path* target, std::string* error) const;

    int bindAndStep(std::string_view key, const Value& value) {
        sqlite3_stmt* s = upsert.get();
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (value.isString) {
            sqlite3_bind_text(s, 2, value.text.data(), static_cast<int>(value.text.size()),
                              SQLITE_STATIC);
        } else {
            sqlite3_bind_int(s, 2, value.number);
        }
        sqlite3_step(s);
        return sqlite3_reset(s);
    }

    // Writes the key's value as it is in memory now, or removes it when it is absent.
    int saveKey(std::string_view key) {
        const auto found = values.find(key);
        if (found != values.end()) return bindAndStep(found->first, found->second);
        sqlite3_stmt* s = removeOne.get();
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        return run(s);
    }

    static int run(sqlite3_stmt* s) {
        sqlite3_step(s);
        return sqlite3_reset(s);
    }

    // Before a write inside a group: remember how to take it back.
    void noteBatchWrite(std::string_view key) {
        if (!inBatch()) return;
        const auto it = values.find(key);
        batchUndo.push_back({std::string(key),
                             it != values.end() ? std::optional<Value>(it->second) : std::nullopt,
                             std::nullopt});
    }

    void persist(std::string_view key, const Value& value) {
        if (!db) {
            if (wantedFile) unsaved.emplace(key);
            return;
        }
        if (inBatch()) {
            if (!batchKeys.contains(key)) batchKeys.emplace(key);
            return;
        }
        const int rc = bindAndStep(key, value);
        if (rc != SQLITE_OK) {
            if (!unsaved.contains(key)) unsaved.emplace(key);
            failures.report(rc, "settings: could not save \"" + std::string(key) + "\" to " +
                                    path.string() + ": " + describe(db.get(), rc) +
                                    "; the value holds until the game quits");
            return;
        }
        committed();
    }

    void persistClear() {
        unsaved.clear();
        clearUnsaved = false;
        if (!db) {
            clearUnsaved = wantedFile;
            return;
        }
        const int rc = run(removeAll.get());
        if (rc != SQLITE_OK) {
            clearUnsaved = true;
            failures.report(rc, "settings: could not clear " + path.string() + ": " +
                                    describe(db.get(), rc) +
                                    "; the old values come back at the next start");
            return;
        }
        committed();
    }

    // Undoes the writes of the groups opened since `mark`, newest first.
    void undoTo(std::size_t mark) {
        while (batchUndo.size() > mark) {
            Undo& u = batchUndo.back();
            if (u.all) {
                values = std::move(*u.all);
            } else if (u.before) {
                values.insert_or_assign(std::move(u.key), std::move(*u.before));
            } else {
                values.erase(u.key);
            }
            batchUndo.pop_back();
        }
    }

    // Saves the outermost group's writes in one transaction.
    bool commitBatch() {
        KeySet keys = std::move(batchKeys);
        batchKeys.clear();
        batchUndo.clear();
        const bool cleared = std::exchange(batchCleared, false);
        if (!db || (keys.empty() && !cleared)) return db != nullptr && !readOnly;

        int rc = run(begin.get());
        if (rc == SQLITE_OK && cleared) rc = run(removeAll.get());
        if (cleared) {
            for (auto it = values.begin(); rc == SQLITE_OK && it != values.end(); ++it)
                rc = bindAndStep(it->first, it->second);
        } else {
            for (auto it = keys.begin(); rc == SQLITE_OK && it != keys.end(); ++it)
                rc = saveKey(*it);
        }
        if (rc == SQLITE_OK) rc = run(commit.get());
        if (rc != SQLITE_OK) {
            const std::string reason = describe(db.get(), rc);
            if (!sqlite3_get_autocommit(db.get())) run(rollback.get());
            const std::string what = cleared ? std::string("the cleared settings") : keyList(keys);
            if (cleared) {
                clearUnsaved = true;
                unsaved.clear();
                for (const auto& [k, v] : values) unsaved.emplace(k);
            } else {
                for (const std::string& k : keys) unsaved.emplace(k);
            }
            failures.report(rc, "settings: could not save " + what + " to " + path.string() + ": " +
                                    reason + "; the values hold until the game quits");
            return false;
        }
        if (cleared) {
            unsaved.clear();
            clearUnsaved = false;
        } else {
            for (const std::string& k : keys) unsaved.erase(k);
        }
        committed();
        return !readOnly;
    }

    // Writes what earlier failures left behind, in one transaction. True when nothing is left.
    bool saveUnsaved() {
        if (unsaved.empty() && !clearUnsaved) return true;
        if (!db) return false;
        bool ok = run(begin.get()) == SQLITE_OK;
        if (ok && clearUnsaved) ok = run(removeAll.get()) == SQLITE_OK;
        for (auto it = unsaved.begin(); ok && it != unsaved.end(); ++it)
            ok = saveKey(*it) == SQLITE_OK;
        if (ok) ok = run(commit.get()) == SQLITE_OK;
        if (!ok) {
            if (!sqlite3_get_autocommit(db.get())) run(rollback.get());
            return false;
        }
        Log::info("settings: saving to " + path.string() + " works again; wrote " +
                  std::to_string(unsaved.size()) + " values that had not been saved");
        unsaved.clear();
        clearUnsaved = false;
        failures.reset();
        if (checkpointer) checkpointer->noteCommit();
        return true;
    }

    void committed() {
        if (checkpointer) checkpointer->noteCommit();
        saveUnsaved();
    }

    // At close: one last try, then one line naming what never reached the file.
    void reportUnsavedAtClose() {
        if (unsaved.empty() && !clearUnsaved) return;
        if (!readOnly && saveUnsaved()) return;
        std::string what;
        if (!unsaved.empty())
            what = keyList(unsaved) + (unsaved.size() == 1 ? " was" : " were") + " not saved";
        if (clearUnsaved)
            what += std::string(what.empty() ? "" : "; ") + "clearing the settings was not saved";
        Log::error("settings: " + what + (path.empty() ? "" : " to " + path.string()) +
                   "; those changes are lost");
    }
};

// Looks at the file before changing anything: a foreign file must stay exactly as it was.
OpenOutcome SettingsStore::Impl::identify() {
    sqlite3* d = db.get();
    int rc = 0;
    auto single = [&](const char* sql, std::int64_t* out) {
        StmtPtr s = prepare(d, sql, &rc);
        if (rc != SQLITE_OK) return false;
        rc = sqlite3_step(s.get());
        if (rc != SQLITE_ROW) return false;
        *out = sqlite3_column_int64(s.get(), 0);
        rc = SQLITE_OK;
        return true;
    };
    std::int64_t appId = 0;
    std::int64_t userVersion = 0;
    if (!single("PRAGMA application_id", &appId) || !single("PRAGMA user_version", &userVersion)) {
        problem = describe(d, rc);
        return isDamageCode(rc) ? OpenOutcome::Damaged : OpenOutcome::Unavailable;
    }

    StmtPtr schema = prepare(d, "SELECT name, sql FROM sqlite_schema", &rc);
    std::vector<std::string> names;
    bool ourTable = false;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(schema.get())) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(schema.get(), 0));
            const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(schema.get(), 1));
            names.emplace_back(name != nullptr ? name : "");
            if (names.back() == "prefs" && sql != nullptr && std::strcmp(sql, kCreateTableSql) == 0)
                ourTable = true;
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
        problem = describe(d, rc);
        return isDamageCode(rc) ? OpenOutcome::Damaged : OpenOutcome::Unavailable;
    }

    if (names.empty() && appId == 0 && userVersion == 0)
        return createSchema();  // new or empty file
    if (appId == kApplicationId && userVersion == kSchemaVersion && ourTable)
        return OpenOutcome::Ok;

    char buf[96];
    std::snprintf(buf, sizeof buf,
                  "not a settings database (application id 0x%08llx, schema %lld, %zu tables)",
                  static_cast<unsigned long long>(appId & 0xffffffff),
                  static_cast<long long>(userVersion), names.size());
    problem = buf;
    return OpenOutcome::Damaged;
}

OpenOutcome SettingsStore::Impl::createSchema() {
    sqlite3* d = db.get();
    const std::string sql = std::string("PRAGMA journal_mode=WAL; BEGIN; ") + kCreateTableSql +
                            "; PRAGMA application_id=" + std::to_string(kApplicationId) +
                            "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT;";
    const int rc = exec(d, sql.c_str());
    if (rc != SQLITE_OK) {
        problem = describe(d, rc);
        if (!sqlite3_get_autocommit(d)) exec(d, "ROLLBACK");
        return isDamageCode(rc) ? OpenOutcome::Damaged : OpenOutcome::Unavailable;
    }
    return OpenOutcome::Ok;
}

OpenOutcome SettingsStore::Impl::load() {
    sqlite3* d = db.get();
    int rc = 0;
    {
        StmtPtr check = prepare(d, "PRAGMA quick_check", &rc);
        if (rc == SQLITE_OK) rc = sqlite3_step(check.get());
        if (rc == SQLITE_ROW) {
            const auto* verdict =
                reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
            if (verdict == nullptr || std::strcmp(verdict, "ok") != 0) {
                problem = std::string("integrity check: ") + (verdict != nullptr ? verdict : "?");
                return OpenOutcome::Damaged;
            }
            rc = SQLITE_OK;
        }
        if (rc != SQLITE_OK) {
            problem = describe(d, rc);
            return isDamageCode(rc) ? OpenOutcome::Damaged : OpenOutcome::Unavailable;
        }
    }

    StmtPtr all = prepare(d, "SELECT key, value FROM prefs", &rc);
    std::size_t skipped = 0;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(all.get())) == SQLITE_ROW) {
            sqlite3_stmt* s = all.get();
            const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            std::string key(keyText != nullptr ? keyText : "",
                            static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
            Value v;
            const int type = sqlite3_column_type(s, 1);
            if (type == SQLITE_INTEGER) {
                const std::int64_t n = sqlite3_column_int64(s, 1);
                if (n < std::numeric_limits<std::int32_t>::min() ||
                    n > std::numeric_limits<std::int32_t>::max()) {
                    ++skipped;
                    continue;
                }
                v.number = static_cast<std::int32_t>(n);
            } else if (type == SQLITE_TEXT) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
                v.isString = true;
                v.text.assign(text != nullptr ? text : "",
                              static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
            } else {
                ++skipped;
                continue;
            }
            values.insert_or_assign(std::move(key), std::move(v));
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
        values.clear();
        problem = describe(d, rc);
        return isDamageCode(rc) ? OpenOutcome::Damaged : OpenOutcome::Unavailable;
    }
    if (skipped > 0) {
        Log::warning("settings: ignored " + std::to_string(skipped) + " values in " +
                     path.string() + " that are neither 32-bit integers nor text");
    }
    return OpenOutcome::Ok;
}

OpenOutcome SettingsStore::Impl::openDb(bool snapshot, const Options& options) {
    closeDb();
    values.clear();
    problem.clear();
    readOnly = false;

    // A file that is not SQLite at all is recognised without letting SQLite touch it (or its
    // journal files).
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) > 0 && !ec) {
        char header[16] = {};
        std::FILE* f = std::fopen(path.c_str(), "rb");
        const std::size_t got = f != nullptr ? std::fread(header, 1, sizeof header, f) : 0;
        if (f != nullptr) std::fclose(f);
        if (f != nullptr &&
            (got != sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0)) {
            problem = "not an SQLite database file";
            return OpenOutcome::Damaged;
        }
    }

    sqlite3* raw = nullptr;
    int rc = 0;
    if (snapshot) {
        // Read-only fallback for a file we cannot write (read-only directory or file, full
        // disk): read it without creating or growing any file. With a log to replay, its index
        // lives in this connection's memory (exclusive locking mode: no -shm is made) and no
        // file locks are taken ("unix-none"): the data directory's lock keeps every other game
        // out. Without one the file is read as it stands.
        std::error_code walError;
        const bool log =
            std::filesystem::file_size(path.string() + "-wal", walError) > 0 && !walError;
        rc = sqlite3_open_v2(fileUri(path, log ? "?mode=ro" : "?immutable=1").c_str(), &raw,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                             log ? "unix-none" : nullptr);
        if (rc == SQLITE_OK && log) rc = exec(raw, "PRAGMA locking_mode=EXCLUSIVE");
    } else {
        rc = sqlite3_open_v2(path.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    }
    db.reset(raw);
    if (rc != SQLITE_OK) {
        problem = describe(raw, rc);
        db.reset();
        return OpenOutcome::Unavailable;
    }
    sqlite3* d = db.get();
    sqlite3_extended_result_codes(d, 1);
    // Only another program can hold the file (the data directory's lock keeps other games
    // out, and our connection runs alone): wait for it a little, not forever.
    sqlite3_busy_timeout(d, 500);
    // Until the file is known to be ours, closing must not checkpoint into it or drop its log.
    sqlite3_db_config(d, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // One connection, held for the run (the data directory's lock already keeps other games
    // out): no lock calls per commit, and the log's index in memory instead of a -shm file.
    // Set before the first read, or the index would already be shared memory.
    if (!snapshot) {
        rc = exec(d, "PRAGMA locking_mode=EXCLUSIVE");
        if (rc != SQLITE_OK) {
            problem = describe(d, rc);
            return OpenOutcome::Unavailable;
        }
    }

    OpenOutcome outcome = identify();
    if (outcome != OpenOutcome::Ok) return outcome;

    readOnly = sqlite3_db_readonly(d, "main") == 1;
    if (!readOnly) {
        // Our own file: make sure of WAL, and never checkpoint on this connection.
        // The size limit only trims the log after a restart that followed unusual growth.
        rc =
            exec(d,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0; "
                 "PRAGMA journal_size_limit=4194304;");
        if (rc != SQLITE_OK) {
            problem = describe(d, rc);
            return isDamageCode(rc) ? OpenOutcome::Damaged : OpenOutcome::Unavailable;
        }
    }
    outcome = load();
    if (outcome != OpenOutcome::Ok) return outcome;

    upsert = prepare(d, kUpsertSql, &rc);
    if (rc == SQLITE_OK) removeOne = prepare(d, "DELETE FROM prefs WHERE key = ?1", &rc);
    if (rc == SQLITE_OK) removeAll = prepare(d, "DELETE FROM prefs", &rc);
    if (rc == SQLITE_OK) begin = prepare(d, "BEGIN", &rc);
    if (rc == SQLITE_OK) commit = prepare(d, "COMMIT", &rc);
    if (rc == SQLITE_OK) rollback = prepare(d, "ROLLBACK", &rc);
    if (rc != SQLITE_OK) {
        problem = describe(d, rc);
        return OpenOutcome::Unavailable;
    }

    sqlite3_db_config(d, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    if (!readOnly)
        checkpointer = std::make_unique<Checkpointer>(d, dbMutex, options, path.string());
    return OpenOutcome::Ok;
}

bool SettingsStore::Impl::moveAside(std::filesystem::path* target, std::string* error) const {
    const std::string base = path.string() + ".damaged-" + localStamp();
    std::error_code ec;
    for (int n = 0; n < 1000; ++n) {
        const std::string candidate = n == 0 ? base : base + "-" + std::to_string(n);
        if (!std::filesystem::exists(candidate, ec) &&
            !std::filesystem::exists(candidate + "-wal", ec) &&
            !std::filesystem::exists(candidate + "-shm", ec)) {
            *target = candidate;
            break;
        }
    }
    if (target->empty()) {
        *error = "no free name";
        return false;
    }
    if (!renameNoReplace(path, *target, error)) return false;
    // The journal files go along: a stale WAL next to a new database would be replayed into it.
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::filesystem::path from = path.string() + suffix;
        if (!std::filesystem::exists(from, ec)) continue;
        if (!renameNoReplace(from, target->string() + suffix, error)) {
            *error = "moved the database but not " + from.string() + ": " + *error;
            return false;
        }
    }
    return true;
}

SettingsStore::SettingsStore() : impl_(std::make_unique<Impl>()) {}

SettingsStore::~SettingsStore() {
    close();
}

bool SettingsStore::open(const std::filesystem::path& dataDir) {
    return open(dataDir, Options{});
}

bool SettingsStore::open(const std::filesystem::path& dataDir, const Options& options) {
    close();
    Impl& m = *impl_;
    m.wantedFile = true;
    if (dataDir.empty()) {
        Log::error("settings: no data directory given; settings hold until the game quits");
        return false;
    }
    m.path = dataDir / kFileName;
    const std::string where = m.path.string();

    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        Log::error("settings: cannot create the data directory " + dataDir.string() + ": " +
                   ec.message() + "; settings hold until the game quits");
        m.path.clear();
        return false;
    }

    OpenOutcome outcome = m.openDb(false, options);
    if (outcome == OpenOutcome::Damaged) {
        const std::string reason = m.problem;
        m.closeDb();
        m.values.clear();
        std::filesystem::path target;
        std::string error;
        if (!m.moveAside(&target, &error)) {
            Log::error(
                "settings: " + where + " is damaged (" + reason + ") and could not be moved to " +
                (target.empty() ? std::string("a new name") : target.string()) + ": " + error +
                "; the file is left as it is and settings hold until the game quits");
            m.path.clear();
            return false;
        }
        Log::error("settings: " + where + " is damaged (" + reason + "); moved it to " +
                   target.string() + " and started with empty settings");
        outcome = m.openDb(false, options);
    }
    if (outcome == OpenOutcome::Unavailable && std::filesystem::is_regular_file(m.path, ec) &&
        std::filesystem::file_size(m.path, ec) > 0) {
        // The file is there but cannot be used for writing: play with what it holds rather
        // than as a new player.
        const std::string reason = m.problem;
        if (m.openDb(true, options) == OpenOutcome::Ok) {
            Log::error("settings: cannot write " + where + " (" + reason +
                       "); loaded its values, changes hold until the game quits");
            return false;
        }
        m.problem = reason;
    }
    if (outcome == OpenOutcome::Ok && m.readOnly) {
        Log::error("settings: cannot write " + where +
                   "; loaded its values, changes hold until the game quits");
        return false;
    }
    if (outcome != OpenOutcome::Ok) {
        Log::error("settings: cannot use " + where + ": " + m.problem +
                   "; settings hold until the game quits");
        m.closeDb();
        m.values.clear();
        m.path.clear();
        return false;
    }
    return true;
}

void SettingsStore::openInMemory() {
    close();
}

void SettingsStore::close() {
    Impl& m = *impl_;
    {
        std::lock_guard db(m.dbMutex);
        if (m.inBatch()) {
            m.batchMarks.clear();
            m.commitBatch();
        }
        m.reportUnsavedAtClose();
    }
    m.closeDb();  // the worker's last checkpoint first
    m.values.clear();
    m.unsaved.clear();
    m.clearUnsaved = false;
    m.failures.reset();
    m.path.clear();
    m.wantedFile = false;
}

bool SettingsStore::isPersistent() const {
    return impl_->db != nullptr && !impl_->readOnly;
}

bool SettingsStore::Impl::acceptable(std::string_view key, std::size_t valueBytes) const {
    if (key.size() <= kMaxEntryBytes && valueBytes <= kMaxEntryBytes - key.size()) return true;
    Log::error("settings: refused to store \"" + std::string(key.substr(0, 64)) +
               (key.size() > 64 ? "..." : "") + "\": key and value take " +
               std::to_string(key.size() + valueBytes) + " bytes, more than " +
               std::to_string(kMaxEntryBytes));
    return false;
}

const std::filesystem::path& SettingsStore::databasePath() const {
    return impl_->path;
}

std::int32_t SettingsStore::getInt(std::string_view key) const {
    const auto it = impl_->values.find(key);
    return it != impl_->values.end() && !it->second.isString ? it->second.number : 0;
}

std::string SettingsStore::getString(std::string_view key) const {
    const auto it = impl_->values.find(key);
    return it != impl_->values.end() && it->second.isString ? it->second.text : std::string();
}

void SettingsStore::setInt(std::string_view key, std::int32_t value) {
    Impl& m = *impl_;
    if (!m.acceptable(key, sizeof value)) return;
    m.noteBatchWrite(key);
    auto it = m.values.find(key);
    if (it == m.values.end()) it = m.values.emplace(std::string(key), Value{}).first;
    Value& v = it->second;
    v.isString = false;
    v.number = value;
    v.text.clear();
    std::lock_guard db(m.dbMutex);
    m.persist(it->first, v);
}

void SettingsStore::setString(std::string_view key, std::string_view value) {
    Impl& m = *impl_;
    if (!m.acceptable(key, value.size())) return;
    m.noteBatchWrite(key);
    auto it = m.values.find(key);
    if (it == m.values.end()) it = m.values.emplace(std::string(key), Value{}).first;
    Value& v = it->second;
    v.isString = true;
    v.number = 0;
    v.text.assign(value);
    std::lock_guard db(m.dbMutex);
    m.persist(it->first, v);
}

void SettingsStore::clear() {
    Impl& m = *impl_;
    if (m.inBatch()) {
        m.batchUndo.push_back({{}, std::nullopt, std::move(m.values)});
        m.values.clear();
        m.batchKeys.clear();
        m.batchCleared = true;
        return;
    }
    m.values.clear();
    std::lock_guard db(m.dbMutex);
    m.persistClear();
}

void SettingsStore::beginBatch() {
    impl_->batchMarks.push_back(impl_->batchUndo.size());
}

bool SettingsStore::endBatch(bool keep) {
    Impl& m = *impl_;
    if (!m.inBatch()) return isPersistent();
    const std::size_t mark = m.batchMarks.back();
    m.batchMarks.pop_back();
    if (!keep) m.undoTo(mark);
    if (m.inBatch()) return keep;  // the outermost group saves
    if (!keep) {
        // Nothing of the group reached the file: only the outermost end writes.
        m.batchKeys.clear();
        m.batchCleared = false;
        return false;
    }
    std::lock_guard db(m.dbMutex);
    return m.commitBatch();
}

bool SettingsStore::inBatch() const {
    return impl_->inBatch();
}

std::size_t SettingsStore::size() const {
    return impl_->values.size();
}

}  // namespace engine
