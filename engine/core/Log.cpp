/*
 * Hands each log line at or above the minimum level to the registered sinks, in the order they
 * were added. One static state holds the sinks, the next id and the threshold, and each Log method
 * here takes its mutex first, so threads may log, add and remove at the same time.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace engine {
namespace {

struct SinkEntry {
    Log::SinkId id;
    Log::Sink sink;
};

struct LogState {
    std::mutex mutex;  // lines may come from worker threads (loading, analytics)
    std::vector<SinkEntry> sinks;
    Log::SinkId nextId = 1;
    LogLevel minLevel = LogLevel::Info;
};

LogState& state() {
    static LogState s;
    return s;
}

}  // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::write(LogLevel level, std::string_view line) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (level < s.minLevel) return;
    // The mutex is still held here, so a sink must not call Log itself: std::mutex is not
    // recursive.
    for (const SinkEntry& e : s.sinks) e.sink(level, line);
}

Log::SinkId Log::addSink(Sink sink) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    const SinkId id = s.nextId++;
    s.sinks.push_back({id, std::move(sink)});
    return id;
}

void Log::removeSink(SinkId id) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // An id that was already removed matches nothing, and the call then has no effect.
    std::erase_if(s.sinks, [id](const SinkEntry& e) { return e.id == id; });
}

bool Log::enabled(LogLevel level) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return level >= s.minLevel;
}

void Log::setMinLevel(LogLevel level) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.minLevel = level;
}

}  // namespace engine
