/*
 * Picks the player's data directory from a ranked list of sources, creates it, and keeps it to one
 * process with a file lock. choose() only ranks the sources; the resolve() overload with an error
 * string runs it and then touches the disk, and the shorter overload adds logging.
 * DataDirLock::acquire() does not create the directory, so it belongs after a successful
 * resolve(). Its lock lasts as long as the returned object.
 */
#include "engine/platform/DataDir.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

// An unset variable and an empty one both come back as an empty view. The view points into the
// environment, so it must be used before the variable changes.
std::string_view env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string_view(v) : std::string_view();
}

// Falls back to the value as given when the absolute path cannot be formed. Normalising works on
// the text alone: ".." is folded without looking at symbolic links.
std::filesystem::path absoluteFrom(std::string_view value) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(value), ec);
    return ec ? std::filesystem::path(value) : p.lexically_normal();
}

std::string homeFromPasswd() {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return {};
    // Copied into the returned string, because pw_dir points into buf, which dies here.
    return found->pw_dir;
}

}  // namespace

DataDirChoice DataDir::choose(std::string_view commandLineValue) {
    if (!commandLineValue.empty()) return {absoluteFrom(commandLineValue), "--data-dir"};
    if (const auto v = env("SORTIE_DATA_DIR"); !v.empty())
        return {absoluteFrom(v), "SORTIE_DATA_DIR"};
    // A relative value does not end the search; it falls through to HOME.
    if (const auto v = env("XDG_DATA_HOME"); !v.empty() && v.front() == '/')
        return {(std::filesystem::path(v) / "sortie").lexically_normal(), "XDG_DATA_HOME"};
    std::string home(env("HOME"));
    if (home.empty()) home = homeFromPasswd();
    // HOME=/srv/u gives /srv/u/.local/share/sortie.
    if (!home.empty())
        return {(absoluteFrom(home) / ".local" / "share" / "sortie").lexically_normal(), "HOME"};
    return {};
}

std::optional<std::filesystem::path> DataDir::resolve(std::string_view commandLineValue) {
    std::string error;
    auto path = resolve(commandLineValue, error);
    if (!path) Log::error(error);
    return path;
}

std::optional<std::filesystem::path> DataDir::resolve(std::string_view commandLineValue,
                                                      std::string& error, DataDirChoice* chosen) {
    const DataDirChoice choice = choose(commandLineValue);
    // Filled before any check, so the caller learns which directory was tried even on failure.
    if (chosen != nullptr) *chosen = choice;
    if (choice.path.empty()) {
        error =
            "platform: no data directory: pass --data-dir or set SORTIE_DATA_DIR, XDG_DATA_HOME or "
            "HOME";
        return std::nullopt;
    }
    std::error_code ec;
    const auto status = std::filesystem::status(choice.path, ec);
    // Tested ahead of the creation to give a plainer message. A path that does not exist yet
    // passes on to be created.
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
        error = "platform: the data directory " + choice.path.string() + " (from " +
                std::string(choice.source) + ") is a file, not a directory";
        return std::nullopt;
    }
    ec.clear();
    std::filesystem::create_directories(choice.path, ec);
    // An existing directory is no error for create_directories(). The short circuit keeps its
    // error code, which is_directory() would overwrite.
    if (ec || !std::filesystem::is_directory(choice.path, ec)) {
        error = "platform: cannot create the data directory " + choice.path.string() + " (from " +
                std::string(choice.source) +
                "): " + (ec ? ec.message() : std::string("not a directory"));
        return std::nullopt;
    }
    return choice.path;
}

std::unique_ptr<DataDirLock> DataDirLock::acquire(const std::filesystem::path& dir,
                                                  Outcome& outcome, std::string& error) {
    const std::filesystem::path file = dir / kFileName;
    // No O_TRUNC, since the file may hold the process id of the current holder, read below for the
    // message. O_CLOEXEC keeps a program started from here from inheriting the descriptor and with
    // it the lock.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // A directory we may only read still has its lock file from an earlier run; a shared
    // descriptor is enough to hold an flock().
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        outcome = Outcome::Unlockable;
        error = "cannot make " + file.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, because later calls may change errno.
        const int why = errno;
        if (why == EWOULDBLOCK) {
            outcome = Outcome::Busy;
            char pid[32] = {};
            const ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
            std::string holder = n > 0 ? std::string(pid, static_cast<std::size_t>(n)) : "";
            while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' '))
                holder.pop_back();
            // Only a pure number is shown as a process id. The file can be empty if the holder has
            // locked it but not yet written, and the message then leaves the process out.
            const bool digits =
                !holder.empty() && holder.find_first_not_of("0123456789") == std::string::npos;
            error = "the data directory " + dir.string() + " is in use by another Sortie" +
                    (digits ? " (process " + holder + ")" : std::string()) +
                    "; close it first or pass another --data-dir";
        } else {
            outcome = Outcome::Unlockable;
            error = "cannot lock " + file.string() + ": " + std::strerror(why);
        }
        ::close(fd);
        return nullptr;
    }
    // Who holds it, for the message a second process prints. Best effort: a full disk may
    // refuse the few bytes, and the lock holds all the same.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first, or a shorter id would leave the tail of a longer old one behind it. On the
    // read-only descriptor this fails and the write is skipped.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t w = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    outcome = Outcome::Held;
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<DataDirLock>(new DataDirLock(fd, dir));
}

// The file itself stays: were it deleted, one process could lock the old file and another a new
// one of the same name.
DataDirLock::~DataDirLock() {
    ::close(fd_);  // drops the flock()
}

}  // namespace engine
