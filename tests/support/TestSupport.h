#pragma once
// What many tests need and none should copy: a temporary directory that cleans up after itself,
// an environment variable set for a scope, whole-file reads and writes, and the log lines written
// while a test runs.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"

namespace testsupport {

// A fresh directory under the system's temporary directory, removed with everything in it (its
// permissions put back first, for tests that take them away) when it goes out of scope.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "sortie-test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    // Names in the directory that start with `prefix`.
    std::vector<std::string> entriesStartingWith(std::string_view prefix) const {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(path_)) {
            const std::string name = e.path().filename().string();
            if (name.starts_with(prefix)) found.push_back(name);
        }
        return found;
    }

private:
    std::filesystem::path path_;
};

// Sets (or with nullopt unsets) an environment variable for the scope, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        apply(value);
    }
    ~ScopedEnv() { apply(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void apply(const std::optional<std::string>& v) {
        if (v)
            ::setenv(name_.c_str(), v->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    std::string name_;
    std::optional<std::string> old_;
};

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The log lines written while it lives, from any thread. `lines` is for reading on the test's own
// thread once the work is done; snapshot() while other threads may still log.
class LogLines {
public:
    enum class Form { Text, LevelColon, LevelSpace };  // "x", "warning: x", "warning x"
    struct Options {
        engine::LogLevel minimum = engine::LogLevel::Debug;
        bool onlyThatLevel = false;
        Form form = Form::Text;
    };

    LogLines() : LogLines(Options{}) {}
    explicit LogLines(Options o) : options_(o) {
        id_ = engine::Log::addSink([this](engine::LogLevel level, std::string_view line) {
            if (level < options_.minimum || (options_.onlyThatLevel && level != options_.minimum)) return;
            std::string text;
            if (options_.form != Form::Text)
                text = std::string(engine::logLevelName(level)) + (options_.form == Form::LevelColon ? ": " : " ");
            text += line;
            std::lock_guard lock(mutex_);
            lines.push_back(std::move(text));
        });
    }
    ~LogLines() { engine::Log::removeSink(id_); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    std::vector<std::string> snapshot() const {
        std::lock_guard lock(mutex_);
        return lines;
    }
    std::vector<std::string> matching(std::string_view part) const {
        std::vector<std::string> out;
        for (const std::string& l : snapshot())
            if (l.find(part) != std::string::npos) out.push_back(l);
        return out;
    }
    int count(std::string_view part) const { return static_cast<int>(matching(part).size()); }

    std::vector<std::string> lines;

private:
    Options options_;
    mutable std::mutex mutex_;
    engine::Log::SinkId id_ = 0;
};

}  // namespace testsupport
