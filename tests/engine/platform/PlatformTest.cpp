/*
 * Checks which addresses may be opened, what happens when one is, and two process-wide flags for
 * quitting and network reachability. An address is first tested against the accepted forms; a
 * refused one is logged and changes nothing else. An accepted one is either just remembered, in
 * Record mode, or passed to an opener program, in Open mode. The state is static, so the fixture
 * resets it around each test.
 */
#include "engine/platform/Platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "PlatformTestSupport.h"
#include "engine/platform/LogSinks.h"
#include "engine/platform/Network.h"

namespace {

using engine::Platform;

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Record mode is the resting state, so a test that does not ask for Open mode cannot start a
    // real browser. It runs before and after each test, which also covers changes made by code
    // outside this fixture.
    static void reset() {
        Platform::setUrlMode(Platform::UrlMode::Record);
        Platform::setUrlOpener("xdg-open");
        Platform::resetOpenedUrls();
        Platform::clearQuitRequest();
        engine::Network::setReachable(true);
    }
};

TEST_F(PlatformTest, OnlyPlainWebStoreAndMailAddressesMayOpen) {
    const char* accepted[] = {
        "https://example.com",
        "http://example.com/privacy?lang=en&x=1#top",
        "HTTPS://Example.COM",
        "market://details?id=com.example.game",
        "market://search?q=pub:Example",
        "mailto:support@example.com",
        "https://example.com/$(touch%20x);'\"`|&",  // no shell runs it, so these are plain
                                                    // characters
    };
    // The rows cover other schemes, web addresses without a host, and characters that are not
    // printable ASCII. The one with a NUL has an explicit length of 22, 20 for the address and 2
    // for the NUL and the x, as a plain literal would stop short. The last has its 20 leading
    // characters on top of the maximum length.
    const std::string refused[] = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com",
        "intent://scan/#Intent;scheme=zxing;end",
        "https://",
        "https:///path",
        "https:?q",
        "http:example.com",
        "mailto:",
        "example.com",
        "-https://example.com",
        "https://exa mple.com",
        "https://example.com/\nrm",
        std::string("https://example.com/\0x", 22),
        "https://example.com/\x7f",
        "https://ex\xC3\xA4mple.com",
        "https://example.com/" + std::string(Platform::kMaxUrlLength, 'a'),
    };
    for (const char* url : accepted) EXPECT_TRUE(Platform::isOpenableUrl(url)) << url;
    for (const std::string& url : refused) EXPECT_FALSE(Platform::isOpenableUrl(url)) << url;
}

TEST_F(PlatformTest, RecordModeRemembersAcceptedUrlsAndRefusalsAreLogged) {
    engine::LogCapture log;
    EXPECT_TRUE(Platform::openUrl("https://example.com/privacy"));
    EXPECT_TRUE(Platform::openUrl("market://details?id=com.example.other"));
    EXPECT_EQ(Platform::openedUrlCount(), 2);
    EXPECT_EQ(Platform::lastOpenedUrl(), "market://details?id=com.example.other");

    // The line break is turned into \x0a before the text is logged, so what follows it stays in
    // the same message and cannot pass for a log line of its own.
    EXPECT_FALSE(Platform::openUrl("file:///etc/passwd\n[info] forged line"));
    // A refusal leaves both the count and the last address as they were.
    EXPECT_EQ(Platform::openedUrlCount(), 2);
    EXPECT_EQ(Platform::lastOpenedUrl(), "market://details?id=com.example.other");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
    EXPECT_NE(lines[0].text.find("file:///etc/passwd\\x0a[info] forged line"), std::string::npos)
        << lines[0].text;
    EXPECT_EQ(lines[0].text.find('\n'), std::string::npos);

    Platform::resetOpenedUrls();
    EXPECT_EQ(Platform::openedUrlCount(), 0);
    EXPECT_EQ(Platform::lastOpenedUrl(), "");
}

// Open mode runs the opener with the URL as its only argument: no shell sees it.
TEST_F(PlatformTest, OpenModeRunsTheOpenerWithTheUrlAsOneArgument) {
    platform_test::TempDir dir;
    const auto opener = dir.path() / "fake-opener";
    const auto out = dir.path() / "args.txt";
    {
        std::ofstream script(opener);
        // The script writes the number of its arguments and then each one on its own line. It
        // writes to a temporary name and renames it at the end, so the waiting loop below cannot
        // see the result half written.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << out.string() << ".tmp'\nmv '"
               << out.string() << ".tmp' '" << out.string() << "'\n";
    }
    ::chmod(opener.c_str(), 0755);
    Platform::setUrlMode(Platform::UrlMode::Open);
    Platform::setUrlOpener(opener.string());

    const std::string url =
        "https://example.com/a;touch${IFS}pwned;$(touch%20pwned2)`touch pwned3`";
    // This string differs from the next mainly in one raw space, which is refused. With the space
    // written as %20 the same shell characters are accepted, and the opener must get them
    // unchanged.
    ASSERT_FALSE(Platform::isOpenableUrl(url)) << "a space is refused";
    const std::string safe =
        "https://example.com/a;touch${IFS}pwned;$(touch%20pwned2)`touch%20pwned3`'\"";
    ASSERT_TRUE(Platform::openUrl(safe));
    // openUrl does not wait for the opener to finish, so the test polls for the result for up to
    // 500 times 10 ms, about five seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The leading 1 is the argument count: the address arrived whole and was not split at the
    // semicolons or quotes.
    EXPECT_EQ(platform_test::readFile(out), "1\n" + safe + "\n");
    EXPECT_EQ(Platform::lastOpenedUrl(), safe);
    // Had a shell run the embedded commands, they would have created these files, either beside
    // the script or in the working directory, so both places are checked.
    for (const char* name : {"pwned", "pwned2", "pwned3"}) {
        EXPECT_FALSE(std::filesystem::exists(dir.path() / name));
        EXPECT_FALSE(std::filesystem::exists(name));
    }
}

TEST_F(PlatformTest, AMissingOpenerIsAnErrorAndNothingIsRecorded) {
    engine::LogCapture log;
    Platform::setUrlMode(Platform::UrlMode::Open);
    Platform::setUrlOpener("/nonexistent/sortie-opener");
    // The failed start is known before openUrl returns, so the caller gets false and the address
    // does not count as opened.
    EXPECT_FALSE(Platform::openUrl("https://example.com"));
    EXPECT_EQ(Platform::openedUrlCount(), 0);
    EXPECT_EQ(log.count(engine::LogLevel::Error, "/nonexistent/sortie-opener"), 1u);
}

TEST_F(PlatformTest, QuitAndReachabilityAreFlags) {
    EXPECT_FALSE(Platform::quitRequested());
    Platform::requestQuit();
    EXPECT_TRUE(Platform::quitRequested());
    Platform::clearQuitRequest();
    EXPECT_FALSE(Platform::quitRequested());

    // The fixture has just set the network as reachable, so this is the known starting point for
    // the switch off and on.
    EXPECT_TRUE(engine::Network::isReachable());
    engine::Network::setReachable(false);
    EXPECT_FALSE(engine::Network::isReachable());
    engine::Network::setReachable(true);
    EXPECT_TRUE(engine::Network::isReachable());
}

}  // namespace
