#include "engine/platform/DataDir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

std::string_view env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string_view(v) : std::string_view();
}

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
    return found->pw_dir;
}

}  // namespace

DataDirChoice DataDir::choose(std::string_view commandLineValue) {
    if (!commandLineValue.empty()) return {absoluteFrom(commandLineValue), "--data-dir"};
    if (const auto v = env("SORTIE_DATA_DIR"); !v.empty())
        return {absoluteFrom(v), "SORTIE_DATA_DIR"};
    if (const auto v = env("XDG_DATA_HOME"); !v.empty() && v.front() == '/')
        return {(std::filesystem::path(v) / "sortie").lexically_normal(), "XDG_DATA_HOME"};
    std::string home(env("HOME"));
    if (home.empty()) home = homeFromPasswd();
    if (!home.empty())
        return {(absoluteFrom(home) / ".local" / "share" / "sortie").lexically_normal(), "HOME"};
    return {};
}

std::optional<std::filesystem::path> DataDir::resolve(std::string_view commandLineValue) {
    const DataDirChoice choice = choose(commandLineValue);
    if (choice.path.empty()) {
        Log::error(
            "platform: no data directory: pass --data-dir or set SORTIE_DATA_DIR, XDG_DATA_HOME or "
            "HOME");
        return std::nullopt;
    }
    std::error_code ec;
    std::filesystem::create_directories(choice.path, ec);
    if (ec || !std::filesystem::is_directory(choice.path, ec)) {
        Log::error("platform: cannot create the data directory " + choice.path.string() +
                   " (from " + std::string(choice.source) +
                   "): " + (ec ? ec.message() : std::string("not a directory")));
        return std::nullopt;
    }
    return choice.path;
}

}  // namespace engine
