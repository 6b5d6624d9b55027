#pragma once
// Where the player's files live (settings.db, sortie.log). The first that is set wins:
//   1. --data-dir VALUE from the command line (the app passes it in),
//   2. $SORTIE_DATA_DIR,
//   3. $XDG_DATA_HOME/sortie,
//   4. $HOME/.local/share/sortie (HOME from the password database when the variable is unset).
// Empty values count as unset. A relative XDG_DATA_HOME is ignored, as the XDG rules say; a
// relative --data-dir or SORTIE_DATA_DIR is taken from the working directory.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct DataDirChoice {
    std::filesystem::path path;  // absolute; empty when nothing applies
    std::string_view source;     // "--data-dir", "SORTIE_DATA_DIR", "XDG_DATA_HOME", "HOME" or ""
};

class DataDir {
public:
    // Picks the directory without touching the file system.
    static DataDirChoice choose(std::string_view commandLineValue = {});
    // choose(), then creates the directory. On failure logs one error naming the directory and
    // where it came from, and returns nothing.
    static std::optional<std::filesystem::path> resolve(std::string_view commandLineValue = {});
    // The same, but the error line goes to `error` instead of the log, and `chosen` (if given)
    // says which directory was tried and from where.
    static std::optional<std::filesystem::path> resolve(std::string_view commandLineValue,
                                                        std::string& error,
                                                        DataDirChoice* chosen = nullptr);
};

// One process at a time per data directory: two games on one settings store would each keep
// their own coins in memory and overwrite the other's. The hold is an flock() on
// <dir>/sortie.lock, so the kernel drops it when the process ends, however it ends; a stale
// file is harmless. A second hold on the same directory, from another process or this one, is
// refused.
class DataDirLock {
public:
    static constexpr const char* kFileName = "sortie.lock";

    enum class Outcome {
        Held,        // this object holds the directory
        Busy,        // someone else does: `error` says who
        Unlockable,  // no lock file can be made (read-only or full): nobody else can write here
    };

    // Tries once, without waiting.
    static std::unique_ptr<DataDirLock> acquire(const std::filesystem::path& dir, Outcome& outcome,
                                                std::string& error);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    const std::filesystem::path& directory() const { return dir_; }

private:
    DataDirLock(int fd, std::filesystem::path dir) : fd_(fd), dir_(std::move(dir)) {}
    int fd_;
    std::filesystem::path dir_;
};

}  // namespace engine
