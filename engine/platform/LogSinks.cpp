/*
 * Turns log messages into single escaped lines and delivers them to standard error, a file or a
 * list in memory. Each destination is a callback registered with Log, and the two owner classes
 * keep the returned ids to unregister them on destruction. LogCapture skips the formatting and
 * guards its list with a mutex, shared by the callback and the readers.
 */
#include "engine/platform/LogSinks.h"

#include <sys/time.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace engine {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != nullptr) std::fclose(f);  // shared_ptr calls its deleter on null too
    }
};

std::string localTimestamp() {
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    tm local{};
    ::localtime_r(&tv.tv_sec, &local);
    char buf[40];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    // Appends milliseconds after the 19 characters of date and time: 45'678 microseconds reads as
    // .045.
    std::snprintf(buf + n, sizeof buf - n, ".%03d", static_cast<int>(tv.tv_usec / 1000));
    return buf;
}

}  // namespace

std::string formatLogLine(LogLevel level, std::string_view text) {
    std::string out;
    out.reserve(text.size() + 12);
    out += '[';
    out += logLevelName(level);
    out += "] ";
    for (const char ch : text) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, do not turn negative and get
        // escaped as control characters.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 && c != '\t') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out;
}

Log::SinkId addStderrSink() {
    return Log::addSink([](LogLevel level, std::string_view text) {
        const std::string line = formatLogLine(level, text) + "\n";
        std::fwrite(line.data(), 1, line.size(),
                    stderr);  // one write: lines from threads stay whole
    });
}

std::optional<Log::SinkId> addFileSink(const std::filesystem::path& file) {
    // "a" appends after earlier runs; "e" closes the descriptor in programs started from here.
    std::FILE* raw = std::fopen(file.c_str(), "ae");
    if (raw == nullptr) {
        Log::error("platform: cannot open the log file " + file.string() + ": " +
                   std::strerror(errno));
        return std::nullopt;
    }
    // The callback shares ownership, so the file closes when the last copy of the callback is
    // gone.
    std::shared_ptr<std::FILE> f(raw, FileCloser{});
    return Log::addSink([f](LogLevel level, std::string_view text) {
        const std::string line = localTimestamp() + " " + formatLogLine(level, text) + "\n";
        std::fwrite(line.data(), 1, line.size(), f.get());
        // Without the flush, lines still in the buffer would be lost in a crash.
        std::fflush(f.get());
    });
}

StandardLogSinks::StandardLogSinks(const std::filesystem::path& dataDir, bool toStderr)
    : filePath_(dataDir / kFileName) {
    // Standard error goes first, so that it can show the error if the log file does not open.
    if (toStderr) stderrSink_ = addStderrSink();
    fileSink_ = addFileSink(filePath_);
}

StandardLogSinks::~StandardLogSinks() {
    if (fileSink_) Log::removeSink(*fileSink_);
    if (stderrSink_) Log::removeSink(*stderrSink_);
}

LogCapture::LogCapture() {
    // The callback holds a bare this, so the object must keep its address and unregister before
    // its members go.
    sink_ = Log::addSink([this](LogLevel level, std::string_view text) {
        std::lock_guard lock(mutex_);
        lines_.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() {
    Log::removeSink(sink_);
}

std::size_t LogCapture::mark() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}

std::vector<LogCapture::Line> LogCapture::lines(std::size_t since) const {
    std::lock_guard lock(mutex_);
    // A mark taken before clear() can lie past the end; it yields an empty list instead of a bad
    // iterator.
    if (since >= lines_.size()) return {};
    return {lines_.begin() + static_cast<std::ptrdiff_t>(since), lines_.end()};
}

bool LogCapture::contains(std::string_view part, std::size_t since) const {
    // Takes no lock itself: count() does, and locking the same std::mutex twice in one thread is
    // undefined.
    return count(part, since) > 0;
}

// Counts lines, not occurrences: a line containing the part twice adds 1. An empty part matches
// every line.
std::size_t LogCapture::count(std::string_view part, std::size_t since) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (std::size_t i = since; i < lines_.size(); ++i)
        n += lines_[i].text.find(part) != std::string::npos ? 1 : 0;
    return n;
}

std::size_t LogCapture::count(LogLevel level, std::string_view part, std::size_t since) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (std::size_t i = since; i < lines_.size(); ++i)
        n += lines_[i].level == level && lines_[i].text.find(part) != std::string::npos ? 1 : 0;
    return n;
}

// Marks taken earlier no longer fit, since positions start again from 0.
void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace engine
