#pragma once
// Where the engine's log lines go: standard error, the log file in the data directory, and a
// capture in memory that tests and scenarios read.
//
// A line is written as "[level] text"; newlines and other control characters inside a message
// are escaped (\n, \xNN) so that one message stays one line. The file adds the local time first.

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

std::string formatLogLine(LogLevel level, std::string_view text);

// Adds a sink that writes each line to standard error.
Log::SinkId addStderrSink();
// Adds a sink that appends each line to `file`, flushed per line. Nothing (and an error on the
// other sinks) when the file cannot be opened.
std::optional<Log::SinkId> addFileSink(const std::filesystem::path& file);

// The standard set for the app: sortie.log in the data directory, and standard error if asked.
// Removes its sinks when destroyed.
class StandardLogSinks {
public:
    static constexpr const char* kFileName = "sortie.log";

    StandardLogSinks(const std::filesystem::path& dataDir, bool toStderr);
    ~StandardLogSinks();
    StandardLogSinks(const StandardLogSinks&) = delete;
    StandardLogSinks& operator=(const StandardLogSinks&) = delete;

    bool fileOpen() const { return fileSink_.has_value(); }
    const std::filesystem::path& filePath() const { return filePath_; }

private:
    std::optional<Log::SinkId> stderrSink_;
    std::optional<Log::SinkId> fileSink_;
    std::filesystem::path filePath_;
};

// Keeps every line in memory while it exists. Positions (marks) count lines since creation or
// the last clear(); searches look at the raw message text, not the "[level]" form.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::size_t mark() const;  // the position after the last line so far
    std::vector<Line> lines(std::size_t since = 0) const;
    bool contains(std::string_view part, std::size_t since = 0) const;
    std::size_t count(std::string_view part, std::size_t since = 0) const;
    std::size_t count(LogLevel level, std::string_view part, std::size_t since = 0) const;
    void clear();

private:
    mutable std::mutex mutex_;  // lines may come from worker threads
    std::vector<Line> lines_;
    Log::SinkId sink_ = 0;
};

}  // namespace engine
