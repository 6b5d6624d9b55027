/*
 * Checks the path of a log message from Log to the sinks that receive it: an in-memory capture, a
 * file and standard error. Sinks register when constructed and stop receiving when destroyed, so
 * scopes in these tests decide who hears which message. Control characters are escaped on the way
 * to the file so that one message stays one line. The file adds a local timestamp, and standard
 * error gets just level and text.
 */
#include "engine/platform/LogSinks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "PlatformTestSupport.h"

namespace {

using engine::Log;
using engine::LogCapture;
using engine::LogLevel;

// A final newline adds no empty entry, so the size of the result is the number of messages
// written.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(LogSinks, FormattingKeepsOneMessageOnOneLine) {
    // The text with a NUL is built with an explicit length of 9, because a plain literal would end
    // at that character. Newline and carriage return get their short escapes, other control
    // characters a hex one, and a tab is left alone.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "[info] plain"},
        {"two\nlines", "[info] two\\nlines"},
        {"cr\r\n", "[info] cr\\r\\n"},
        {std::string("nul\0bell\a", 9), "[info] nul\\x00bell\\x07"},
        {"tab\tstays", "[info] tab\tstays"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(engine::formatLogLine(LogLevel::Info, text), expected);
    EXPECT_EQ(engine::formatLogLine(LogLevel::Error, "x"), "[error] x");
}

TEST(LogCapture, KeepsLinesWithLevelsAndSearchesFromAMark) {
    LogCapture capture;
    Log::info("scene loaded: Menu");
    Log::warning("slow frame");
    // A mark is the number of lines so far, here 2. Passing it to a search skips those lines, so a
    // test can look just at what happened after a certain point.
    const std::size_t mark = capture.mark();
    Log::error("npc: no navigation mesh");
    Log::info("scene loaded: GamePlayEpisode1");

    EXPECT_EQ(capture.lines().size(), 4u);
    const auto since = capture.lines(mark);
    ASSERT_EQ(since.size(), 2u);
    EXPECT_EQ(since[0].level, LogLevel::Error);
    EXPECT_EQ(since[0].text, "npc: no navigation mesh");

    EXPECT_EQ(capture.count("scene loaded"), 2u);
    EXPECT_EQ(capture.count("scene loaded", mark), 1u);
    EXPECT_EQ(capture.count(LogLevel::Error, "navigation"), 1u);
    EXPECT_EQ(capture.count(LogLevel::Info, "navigation"), 0u);
    EXPECT_TRUE(capture.contains("slow"));
    EXPECT_FALSE(capture.contains("slow", mark));
    // A mark past the end gives an empty list, not an error.
    EXPECT_TRUE(capture.lines(100).empty());

    // Clearing starts the numbering again at 0, so marks taken earlier no longer fit. The capture
    // stays registered and goes on receiving.
    capture.clear();
    EXPECT_EQ(capture.mark(), 0u);
    Log::info("after clear");
    EXPECT_EQ(capture.lines().size(), 1u);
}

TEST(LogCapture, StopsReceivingWhenDestroyed) {
    LogCapture outer;
    {
        LogCapture inner;
        Log::info("both");
        // Captures do not take messages from each other: this line reaches the inner and the outer
        // one, which is why the outer ends with two.
        EXPECT_EQ(inner.count("both"), 1u);
    }
    Log::info("outer only");  // must not touch the destroyed capture
    EXPECT_EQ(outer.lines().size(), 2u);
}

TEST(LogSinks, TheFileSinkAppendsOneFlushedLinePerMessage) {
    platform_test::TempDir dir;
    const auto file = dir.path() / engine::StandardLogSinks::kFileName;
    {
        // The second argument switches the standard error sink, which is left off here so that the
        // test output stays quiet.
        engine::StandardLogSinks sinks(dir.path(), false);
        ASSERT_TRUE(sinks.fileOpen());
        EXPECT_EQ(sinks.filePath(), file);
        Log::info("first");
        Log::error("second\nhalf");
        // Flushed per line: readable while the sink is still open.
        EXPECT_EQ(splitLines(platform_test::readFile(file)).size(), 2u);
    }
    Log::info("not written: the sinks are gone");
    {
        // Opening the same directory again must keep the earlier lines. If it truncated the file,
        // one line would be left at the end instead of three.
        engine::StandardLogSinks again(dir.path(), false);
        Log::warning("third");
    }
    const auto lines = splitLines(platform_test::readFile(file));
    ASSERT_EQ(lines.size(), 3u);
    // The time at the front varies from run to run, so the lines are compared by their endings.
    // The line break inside the second message shows up as a backslash and an n.
    EXPECT_TRUE(lines[0].ends_with(" [info] first")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" [error] second\\nhalf")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with(" [warning] third")) << lines[2];
    // Each line starts with the local date and time: "YYYY-MM-DD HH:MM:SS.mmm ".
    EXPECT_EQ(lines[0].size(), std::string("2024-01-01 00:00:00.000 [info] first").size());
    EXPECT_EQ(lines[0][4], '-');
    EXPECT_EQ(lines[0][10], ' ');
}

TEST(LogSinks, AFileThatCannotBeOpenedIsReportedOnTheOtherSinks) {
    platform_test::TempDir dir;
    // The capture has to exist before the sinks, because the failure to open is reported while
    // they are being constructed. The directory is missing, and the sinks do not create it.
    LogCapture capture;
    engine::StandardLogSinks sinks(dir.path() / "missing", false);
    EXPECT_FALSE(sinks.fileOpen());
    EXPECT_EQ(capture.count(LogLevel::Error, (dir.path() / "missing" / "sortie.log").string()), 1u);
}

TEST(LogSinks, TheStandardErrorSinkWritesLevelAndText) {
    platform_test::TempDir dir;
    const auto file = dir.path() / "stderr.txt";
    // Standard error is redirected at descriptor level, so the sink needs no knowledge of the
    // test. Flushing first keeps text buffered earlier out of the file, and the duplicate is what
    // allows the original to be restored.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    std::FILE* target = std::fopen(file.c_str(), "w");
    ASSERT_NE(target, nullptr);
    ::dup2(::fileno(target), STDERR_FILENO);
    {
        engine::StandardLogSinks sinks(dir.path(), true);
        Log::warning("to stderr");
    }
    // Anything still buffered must go out while the descriptor points at the file; after the
    // switch back it would land on the real standard error.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::fclose(target);
    EXPECT_EQ(platform_test::readFile(file), "[warning] to stderr\n");
}

}  // namespace
