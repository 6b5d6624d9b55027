#pragma once
// The engine's log: one line per message, with a level. Sinks receive every line; the platform
// layer adds standard error, the log file and the capture that tests and scenarios read.

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

const char* logLevelName(LogLevel level);

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view line)>;
    using SinkId = int;

    static void write(LogLevel level, std::string_view line);
    static void debug(std::string_view line) { write(LogLevel::Debug, line); }
    static void info(std::string_view line) { write(LogLevel::Info, line); }
    static void warning(std::string_view line) { write(LogLevel::Warning, line); }
    static void error(std::string_view line) { write(LogLevel::Error, line); }

    // Sinks are called in the order they were added, on the thread that logs.
    static SinkId addSink(Sink sink);
    static void removeSink(SinkId id);
    // Lines below this level reach no sink (default: Info).
    static void setMinLevel(LogLevel level);
    // Whether lines of `level` reach the sinks (callers skip building lines that would not).
    static bool enabled(LogLevel level);
};

}  // namespace engine
