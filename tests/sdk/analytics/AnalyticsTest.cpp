// The analytics SDK: the dependency check on its worker thread, collection, and the event log
// in memory and in the data directory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "engine/platform/Clock.h"
#include "engine/platform/LogSinks.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/analytics/AnalyticsDevice.h"

namespace {

using namespace sdk::analytics;

// The device's state is static and outlives a test, so it is reset on both sides; the clock is
// handed back because a test may have pinned it.
class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override { AnalyticsDevice::reset(); }
    void TearDown() override {
        AnalyticsDevice::reset();
        engine::Clock::useSystemTime();
    }
};

// Each status must survive a round trip both through its name and through its number in decimal.
TEST_F(AnalyticsTest, StatusNamesParseBackByNameOrNumber) {
    for (int i = 0; i < kDependencyStatusCount; ++i) {
        const auto s = static_cast<DependencyStatus>(i);
        EXPECT_EQ(parseDependencyStatus(dependencyStatusName(s)), s);
        EXPECT_EQ(parseDependencyStatus(std::to_string(i)), s);
    }
    EXPECT_STREQ(dependencyStatusName(DependencyStatus::Available), "Available");
    EXPECT_STREQ(dependencyStatusName(DependencyStatus::UnavailableMissing), "UnavailableMissing");
    // Parsing is exact: the empty string, wrong case, numbers outside the range on either side and
    // trailing characters are all refused.
    for (const char* bad : {"", "available", "8", "-1", "3x"}) EXPECT_FALSE(parseDependencyStatus(bad)) << bad;
}

TEST_F(AnalyticsTest, TheCheckCompletesOnTheWorkerWithTheChosenOutcomeAndRunsContinuationsThere) {
    AnalyticsDevice::setCheckOutcome(DependencyStatus::UnavailableUpdateRequired);
    const std::thread::id main = std::this_thread::get_id();
    // Atomic because the continuation writes them on the worker while this thread reads them. The
    // -1 is no status, so a continuation that never ran cannot pass for one that did.
    std::atomic<bool> onWorker{false};
    std::atomic<int> seen{-1};
    DependencyTask task = App::checkAndFixDependenciesAsync();
    task.continueWith([&](const DependencyTask& t) {
        onWorker = std::this_thread::get_id() != main;
        seen = static_cast<int>(t.result());
    });
    task.wait();
    // The continuation writes to this test's locals by reference, so the worker must be idle
    // before they are read, and before the test returns.
    AnalyticsDevice::waitForIdle();
    EXPECT_TRUE(task.isCompleted());
    EXPECT_EQ(task.result(), DependencyStatus::UnavailableUpdateRequired);
    EXPECT_TRUE(onWorker);
    EXPECT_EQ(seen, static_cast<int>(DependencyStatus::UnavailableUpdateRequired));

    // Attached after completion: still runs, on the worker.
    std::atomic<bool> late{false};
    task.continueWith([&](const DependencyTask&) { late = std::this_thread::get_id() != main; });
    AnalyticsDevice::waitForIdle();
    EXPECT_TRUE(late);
    // Attaching a second continuation to a finished task must not start another check: one check,
    // two continuations.
    EXPECT_EQ(AnalyticsDevice::checksStarted(), 1);
    EXPECT_EQ(AnalyticsDevice::continuationsRun(), 2);
}

TEST_F(AnalyticsTest, EventsAreRecordedInOrderWithTheClockAndTheCollectionStateAndWrittenAsJsonLines) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("sortie-analytics-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Events are expected as the only lines in the file, so one left by an earlier process with
    // the same id has to go first.
    std::filesystem::remove(dir / AnalyticsDevice::kEventsFileName);
    AnalyticsDevice::setDataDirectory(dir);
    // Pins the clock so that the ticks in the events and in the file can be compared exactly.
    engine::Clock::setTicks(638400000000000000);

    Analytics::logEvent("Start_Mode_1_Level_1");
    // Logging an event works without the default app instance and must not create it.
    EXPECT_FALSE(App::hasDefaultInstance());
    (void)App::defaultInstance();
    // Switched on between the two events, so the first is recorded with collection off and the
    // second with it on; both are kept.
    Analytics::setAnalyticsCollectionEnabled(true);
    // A tick is 100 ns, so 2.5 s adds 25,000,000 to the pinned value, which gives the second
    // event's 638400000025000000.
    engine::Clock::advanceSeconds(2.5);
    // The quotes and the line break would split or spoil a JSON line unless they are escaped.
    Analytics::logEvent("Odd \"name\"\n");

    const auto events = AnalyticsDevice::events();
    // Stops the test here on a wrong count, since the lines below index both events.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "Start_Mode_1_Level_1");
    EXPECT_EQ(events[0].ticks, 638400000000000000);
    EXPECT_FALSE(events[0].collectionEnabled);
    EXPECT_EQ(events[1].ticks, 638400000025000000);
    EXPECT_TRUE(events[1].collectionEnabled);
    EXPECT_EQ(AnalyticsDevice::eventCount("Start_Mode_1_Level_1"), 1);

    std::ifstream in(dir / AnalyticsDevice::kEventsFileName);
    std::string a, b, c;
    std::getline(in, a);
    std::getline(in, b);
    // A third read has to fail: two events make exactly two lines, the escaped line break
    // included.
    EXPECT_FALSE(std::getline(in, c));
    EXPECT_EQ(a, R"({"event":"Start_Mode_1_Level_1","ticks":638400000000000000,"collection":false})");
    EXPECT_EQ(b, R"({"event":"Odd \"name\"\u000a","ticks":638400000025000000,"collection":true})");

    AnalyticsDevice::reset();
    EXPECT_EQ(AnalyticsDevice::eventCount(), 0);
    EXPECT_FALSE(Analytics::analyticsCollectionEnabled());
    EXPECT_FALSE(App::hasDefaultInstance());
    // After reset() no file is attached, so the next event lives in memory alone and is still
    // counted once the directory is gone.
    EXPECT_TRUE(AnalyticsDevice::eventsFile().empty());
    Analytics::logEvent("MemoryOnly");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(AnalyticsDevice::eventCount("MemoryOnly"), 1);
}

// A long game keeps its events in the file only, so memory does not grow by every event.
TEST_F(AnalyticsTest, EventsNotKeptInMemoryStillReachTheFile) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("sortie-analytics-file-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::remove(dir / AnalyticsDevice::kEventsFileName);
    AnalyticsDevice::setDataDirectory(dir);
    AnalyticsDevice::keepEventsInMemory(false);
    for (int i = 0; i < 3; ++i) Analytics::logEvent("Start_Mode_1_Level_1");
    // Nothing is counted here, since the count covers the events held in memory and not the lines
    // in the file.
    EXPECT_EQ(AnalyticsDevice::eventCount(), 0);
    std::ifstream in(dir / AnalyticsDevice::kEventsFileName);
    int lines = 0;
    // Adds one for each line that holds the event's name, so three logged events must give three.
    for (std::string l; std::getline(in, l);)
        lines += l.find("Start_Mode_1_Level_1") != std::string::npos;
    EXPECT_EQ(lines, 3);
    std::filesystem::remove_all(dir);
    AnalyticsDevice::reset();
    Analytics::logEvent("Kept");
    EXPECT_EQ(AnalyticsDevice::eventCount("Kept"), 1) << "reset() keeps events again";
}

TEST_F(AnalyticsTest, TheEnvironmentChoosesTheOutcomeAndABadValueIsOneError) {
    // Created before the variable is read, so that it catches the error line logged for the bad
    // value.
    engine::LogCapture log;
    ::setenv(AnalyticsDevice::kOutcomeVariable, "UnavailableDisabled", 1);
    EXPECT_TRUE(AnalyticsDevice::configureFromEnvironment());
    EXPECT_EQ(AnalyticsDevice::checkOutcome(), DependencyStatus::UnavailableDisabled);
    ::setenv(AnalyticsDevice::kOutcomeVariable, "broken", 1);
    EXPECT_FALSE(AnalyticsDevice::configureFromEnvironment());
    // A value that does not parse returns false and leaves the outcome chosen before it in place.
    EXPECT_EQ(AnalyticsDevice::checkOutcome(), DependencyStatus::UnavailableDisabled);
    EXPECT_EQ(log.count(engine::LogLevel::Error, "'broken' is not a dependency status"), 1u);
    ::unsetenv(AnalyticsDevice::kOutcomeVariable);
}

}  // namespace
