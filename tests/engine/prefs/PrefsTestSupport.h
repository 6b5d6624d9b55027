#pragma once
// Temporary data directories and log capture for the settings-store tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace prefs_test {

class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sortie-prefs-XXXXXX").string();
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
    std::filesystem::path db() const { return path_ / "settings.db"; }

    // Names in the directory that start with a prefix.
    std::vector<std::string> entriesStartingWith(const std::string& prefix) const {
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

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class LogCapture {
public:
    LogCapture() {
        id_ = engine::Log::addSink([this](engine::LogLevel level, std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(std::string(engine::logLevelName(level)) + " " + std::string(line));
        });
    }
    ~LogCapture() { engine::Log::removeSink(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> matching(const std::string& part) const {
        std::vector<std::string> out;
        for (const std::string& l : lines())
            if (l.find(part) != std::string::npos) out.push_back(l);
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    engine::Log::SinkId id_ = 0;
};

}  // namespace prefs_test
