#pragma once
// The simulated device behind the analytics SDK: what the dependency check reports, where logged
// events are kept, and what tests and scenarios read back. Process-wide, as the SDK is on a
// phone; each game (and each test) starts it afresh with reset().
//
// Events file: one JSON object per line, appended as each event is logged:
//   {"event":"Start_Mode_1_Level_1","ticks":638400000000000000,"collection":true}
// `ticks` is the engine's local date-time clock (100 ns ticks since 0001-01-01).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/analytics/Analytics.h"

namespace sdk::analytics {

struct LoggedEvent {
    std::string name;
    std::int64_t ticks = 0;
    bool collectionEnabled = false;
};

class AnalyticsDevice {
public:
    static constexpr const char* kEventsFileName = "analytics_events.jsonl";
    // Names a status that the next checks report (see configureFromEnvironment).
    static constexpr const char* kOutcomeVariable = "SORTIE_ANALYTICS_CHECK";

    // Waits for the worker, then forgets everything: checks report Available, collection is off,
    // no default app, no events, no events file.
    static void reset();

    // What every later dependency check reports.
    static void setCheckOutcome(DependencyStatus status);
    static DependencyStatus checkOutcome();
    // Reads kOutcomeVariable (a status name or number). False, with one error line naming the
    // value, when it is set to something else; the outcome is then left as it was.
    static bool configureFromEnvironment();

    // Events go to DIR/analytics_events.jsonl from now on; an empty path keeps them in memory
    // only. The directory must exist. A file that cannot be written costs one error line.
    static void setDataDirectory(const std::filesystem::path& dir);
    static std::filesystem::path eventsFile();

    // Whether events are also kept in memory for events() and the counts (on after reset()). A
    // long game that nothing checks turns it off: the list would grow by every event.
    static void keepEventsInMemory(bool keep);

    // Every event logged since the last reset, in order (none while not kept in memory).
    static std::vector<LoggedEvent> events();
    static int eventCount();
    static int eventCount(std::string_view name);
    static int checksStarted();
    static int continuationsRun();

    // Blocks until every check started so far and every continuation attached so far has run.
    static void waitForIdle();
};

}  // namespace sdk::analytics
