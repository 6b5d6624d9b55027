#pragma once
// The settings store: named 32-bit integers and strings that outlive the process.
//
// Reads come from an in-memory table. Every write goes to SQLite (WAL, synchronous=NORMAL) and is
// committed before the call returns, so a killed process loses nothing it was told was written
// (a power cut may lose the last writes, never the file). The one connection holds the file in
// exclusive locking mode (the data directory's lock keeps other games out), so a commit makes
// no lock calls. The calling thread never checkpoints: a worker thread borrows the connection
// when the writer pauses and checkpoints, and it also makes the commit that restarts the log,
// so the calling thread does not wait on those fsyncs.
//
// One value per key: a key holds either an int or a string, whichever was written last. Reading
// it as the other type gives the missing value (0 or ""), as if the key were absent for that type.
// Keys are compared byte for byte (case-sensitive); keys and values may hold any bytes. A key and
// value together above 16 MB are refused with an error and not stored.
//
// Failures never reach the caller:
// - a damaged or foreign settings.db is moved aside to settings.db.damaged-YYYYMMDD-HHMMSS[-n]
//   (with its -wal and -shm), never overwritten or deleted, with one error line naming both
//   paths; the store starts empty;
// - a file that can be read but not written (read-only directory or file) gives its values, and
//   changes hold for the run;
// - a write that cannot be saved (full disk, I/O error) is logged once per kind of failure, the
//   value still holds for the run, and the first write that succeeds later also saves every value
//   that had failed.
//
// Not thread-safe: use one store from one thread (the main thread).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class SettingsStore {
public:
    struct Options {
        // The worker checkpoints once this many commits have gathered, or this long after the
        // first one, at the first pause of 1 ms without a commit (a write waits for a checkpoint
        // that it meets).
        int checkpointEveryWrites = 1000;  // about 4 MB of log, SQLite's own default
        std::chrono::milliseconds checkpointDelay{5000};
        // A writer that never pauses gives the worker no turn; once this many commits have
        // gathered, one checkpoint holds it until it is done (a rare stall of a few ms).
        int journalLimitFrames = 4096;  // about 16 MB of log
    };

    static constexpr const char* kFileName = "settings.db";

    SettingsStore();
    ~SettingsStore();  // closes (final checkpoint on the worker)
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Opens <dataDir>/settings.db, creating the directory and the file when missing. Returns true
    // when writes will be saved to the file; false when they only hold for the run (the reason is
    // logged): no usable directory, or a file that can only be read (whose values are loaded).
    // Either way the store is usable. Closes any store opened before.
    bool open(const std::filesystem::path& dataDir);
    bool open(const std::filesystem::path& dataDir, const Options& options);
    // No file at all: values live for the run only. For tests and tools.
    void openInMemory();
    void close();

    bool isPersistent() const;                          // what the last open() returned
    const std::filesystem::path& databasePath() const;  // empty when no file is in use

    std::int32_t getInt(std::string_view key) const;
    std::string getString(std::string_view key) const;
    void setInt(std::string_view key, std::int32_t value);
    void setString(std::string_view key, std::string_view value);
    // Removes every key, durably.
    void clear();

    // Groups writes so that they are saved together or not at all (a purchase's ownership key and
    // its coin charge). Inside a group, writes show to reads at once; endBatch() saves them in one
    // transaction before it returns. Groups nest: the outermost end saves. endBatch(false) undoes
    // the group's writes instead. A group that cannot be saved keeps its values for the run, like
    // a single write, and they are saved together once saving works again. Returns true when the
    // group is in the file (false in memory, read-only, or on a failure, which is logged).
    void beginBatch();
    bool endBatch(bool keep = true);
    bool inBatch() const;

    std::size_t size() const;  // number of keys

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
