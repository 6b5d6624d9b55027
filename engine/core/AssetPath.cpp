/*
 * Turns a relative asset path into a file path under a root folder, and checks or reads the file
 * there. Resolving judges the spelling first and then the links on disk; its result goes either to
 * a check by path, for callers that open the file themselves, or to a reader that checks the
 * descriptor it has opened. Failures come back as an empty or false result with the reason in the
 * error string.
 */
#include "engine/core/AssetPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Whether `path` (normalised) is `root` itself or lies under it.
bool inside(const fs::path& root, const fs::path& path) {
    // Compares whole path components rather than characters: with root /a/assets, /a/assets/x
    // passes, while /a/assets2/x fails where assets2 meets assets.
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // the trailing "" of "dir/"
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

// Owns one descriptor, so each early return of the reader closes it. Copying is deleted because
// two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::optional<fs::path> resolveAssetPath(const fs::path& assetsRoot, std::string_view assetPath,
                                         std::string& error) {
    if (assetPath.empty()) {
        error = "an empty asset path";
        return std::nullopt;
    }
    // System calls take the path as a C string and would stop at the NUL, opening a shorter name
    // than the one checked here.
    if (assetPath.find('\0') != std::string_view::npos) {
        error = "an asset path with a NUL character";
        return std::nullopt;
    }
    const fs::path path{std::string(assetPath)};
    if (assetsRoot.empty()) return path;
    // Joining with an absolute right-hand side would discard the root, so this has to be refused
    // before the join below.
    if (path.is_absolute() || path.has_root_name()) {
        error = "an absolute path (asset paths are relative to the assets folder)";
        return std::nullopt;
    }
    // Normalising folds inner ".." first, so only a surplus one is left in front: "a/../b" becomes
    // "b" and passes, "a/../../b" becomes "../b" and is refused.
    const fs::path normal = path.lexically_normal();
    if (!normal.empty() && *normal.begin() == "..") {
        error = "a path that leaves the assets folder";
        return std::nullopt;
    }
    const fs::path joined = (assetsRoot / normal).lexically_normal();
    // Links on disk may still lead out; a path that does not exist yet resolves as far as it
    // does.
    std::error_code rootEc, fileEc;
    const fs::path realRoot = fs::weakly_canonical(assetsRoot, rootEc);
    const fs::path realFile = fs::weakly_canonical(joined, fileEc);
    if (!rootEc && !fileEc && !inside(realRoot, realFile)) {
        error = "a path that leaves the assets folder (through a link)";
        return std::nullopt;
    }
    // The canonical forms serve the check alone; the caller gets the path with its links
    // unresolved.
    return joined;
}

bool readRegularFile(const fs::path& file, std::string& text, std::string& error,
                     std::uintmax_t maxBytes) {
    const Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        error = errno == ENOENT ? "not found"
                                : std::string("cannot be opened: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    // This comes before the size test because st_size gives a content length only for regular
    // files; a device may well report zero.
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "a directory, not a file" : "not a regular file";
        return false;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        error = "larger than the " + std::to_string(maxBytes / (1024 * 1024)) +
                " MB an asset may have (" + std::to_string(st.st_size) + " bytes)";
        return false;
    }
    std::string out;
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // A file that grows while it is read is cut at the checked size, never read without end.
    while (got < out.size()) {
        // One read may deliver fewer bytes than asked for, so the loop continues at the offset
        // reached. A call interrupted by a signal is simply repeated.
        const ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::string("cannot be read: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // If the file shrank after the size check, the unfilled tail goes: 100 bytes expected and 60
    // read leave 60.
    out.resize(got);
    // The caller's text is replaced only here, so a failed read leaves it as it was.
    text = std::move(out);
    return true;
}

std::optional<fs::path> findAssetFile(const fs::path& assetsRoot, std::string_view assetPath,
                                      std::string& error, std::uintmax_t maxBytes) {
    std::optional<fs::path> file = resolveAssetPath(assetsRoot, assetPath, error);
    if (!file) return std::nullopt;
    struct stat st {};
    if (::stat(file->c_str(), &st) != 0) {
        error =
            errno == ENOENT ? "not found" : std::string("cannot be read: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "a directory, not a file" : "not a regular file";
        return std::nullopt;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        error = "larger than the " + std::to_string(maxBytes / (1024 * 1024)) +
                " MB an asset may have (" + std::to_string(st.st_size) + " bytes)";
        return std::nullopt;
    }
    return file;
}

bool readAssetFile(const fs::path& assetsRoot, std::string_view assetPath, std::string& text,
                   std::string& error, std::uintmax_t maxBytes) {
    const std::optional<fs::path> file = resolveAssetPath(assetsRoot, assetPath, error);
    return file && readRegularFile(*file, text, error, maxBytes);
}

}  // namespace engine
