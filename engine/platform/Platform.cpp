/*
 * Checks a URL against a short list of schemes, then either just records it or also starts an
 * outside program with it. openUrl copies the mode and opener under the mutex, spawns with the
 * mutex released, and takes it again to record the URL, so a refused URL or a failed start leaves
 * the record unchanged. The quit flag is a separate atomic that shares nothing with the URL state.
 */
#include "engine/platform/Platform.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/Log.h"

extern char** environ;

namespace engine {
namespace {

struct UrlState {
    std::mutex mutex;
    Platform::UrlMode mode = Platform::UrlMode::Record;
    std::string opener = "xdg-open";
    std::string last;
    int count = 0;
};

// Built on first use, with thread-safe initialization, so there is no dependence on static
// initialization order between files.
UrlState& urlState() {
    static UrlState s;
    return s;
}

std::atomic<bool> gQuit{false};

// Lowers only the first argument, so the second must already be lower case: HTTP matches http, but
// not the other way round.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

// Why a URL may not be opened, or nothing when it may.
std::optional<std::string> urlProblem(std::string_view url) {
    if (url.empty()) return "it is empty";
    if (url.size() > Platform::kMaxUrlLength) return "it is longer than 4096 bytes";
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7f)
            return "it holds a space, a control character or a non-ASCII byte";
    }
    // The first colon ends the scheme, so localhost:80 is refused for its scheme, localhost.
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return "it has no scheme";
    const std::string_view scheme = url.substr(0, colon);
    const std::string_view rest = url.substr(colon + 1);
    if (equalsIgnoringCase(scheme, "http") || equalsIgnoringCase(scheme, "https") ||
        equalsIgnoringCase(scheme, "market")) {
        // Index 2 is the first byte after the slashes and is read only once the size is known to
        // exceed 2: a rest of //a passes, ///x and //?q do not.
        if (!rest.starts_with("//") || rest.size() == 2 || rest[2] == '/' || rest[2] == '?' ||
            rest[2] == '#')
            return "it names no host";
        return std::nullopt;
    }
    if (equalsIgnoringCase(scheme, "mailto")) {
        if (rest.empty()) return "it names no address";
        return std::nullopt;
    }
    return "its scheme is not http, https, market or mailto";
}

// Printable form for log lines: a refused URL may hold anything.
std::string quoted(std::string_view url) {
    std::string out = "\"";
    for (const char ch : url.substr(0, 200)) {
        // Without the cast a byte such as 0xc3 could be negative and print as ffffffc3 instead of
        // c3.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    if (url.size() > 200) out += "...";
    return out + "\"";
}

bool spawnOpener(const std::string& opener, const std::string& url) {
    char* argv[] = {const_cast<char*>(opener.c_str()), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // Returns the error number itself rather than setting errno, hence strerror(err) below.
    const int err = ::posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ);
    if (err != 0) {
        Log::error("platform: cannot open " + quoted(url) + ": cannot run " + opener + ": " +
                   std::strerror(err));
        return false;
    }
    // Reap it off the frame thread; the opener normally exits at once after handing over.
    std::thread([pid, opener, url] {
        int status = 0;
        // A signal can interrupt the wait; giving up then would leave the child unreaped.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            // This is the raw wait status, not the exit code: on Linux an exit code of 3 shows as
            // 768.
            Log::warning("platform: " + opener + " failed for " + quoted(url) + " (status " +
                         std::to_string(status) + ")");
        }
    }).detach();
    return true;
}

}  // namespace

void Platform::setUrlMode(UrlMode mode) {
    UrlState& s = urlState();
    std::lock_guard lock(s.mutex);
    s.mode = mode;
}

Platform::UrlMode Platform::urlMode() {
    UrlState& s = urlState();
    std::lock_guard lock(s.mutex);
    return s.mode;
}

void Platform::setUrlOpener(std::string program) {
    UrlState& s = urlState();
    std::lock_guard lock(s.mutex);
    s.opener = std::move(program);
}

bool Platform::isOpenableUrl(std::string_view url) {
    return !urlProblem(url).has_value();
}

bool Platform::openUrl(std::string_view url) {
    if (const auto problem = urlProblem(url)) {
        Log::error("platform: refused to open " + quoted(url) + ": " + *problem);
        return false;
    }
    UrlState& s = urlState();
    UrlMode mode;
    std::string opener;
    {
        std::lock_guard lock(s.mutex);
        mode = s.mode;
        opener = s.opener;
    }
    // A string_view need not end in a null byte, but the spawned program's argument must.
    const std::string text(url);
    if (mode == UrlMode::Open && !spawnOpener(opener, text)) return false;
    std::lock_guard lock(s.mutex);
    s.last = text;
    ++s.count;
    return true;
}

std::string Platform::lastOpenedUrl() {
    UrlState& s = urlState();
    std::lock_guard lock(s.mutex);
    return s.last;
}

int Platform::openedUrlCount() {
    UrlState& s = urlState();
    std::lock_guard lock(s.mutex);
    return s.count;
}

// Clears the record only; the mode and opener stay as set.
void Platform::resetOpenedUrls() {
    UrlState& s = urlState();
    std::lock_guard lock(s.mutex);
    s.last.clear();
    s.count = 0;
}

void Platform::requestQuit() {
    gQuit.store(true, std::memory_order_relaxed);
}

bool Platform::quitRequested() {
    return gQuit.load(std::memory_order_relaxed);
}

void Platform::clearQuitRequest() {
    gQuit.store(false, std::memory_order_relaxed);
}

}  // namespace engine
