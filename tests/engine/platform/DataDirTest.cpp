/*
 * Checks how the data directory is chosen, created and locked. The choice goes through the command
 * line, SORTIE_DATA_DIR, XDG_DATA_HOME and HOME in that order and reports which one won. Resolving
 * then turns the choice into an existing directory or an error that names the path and its source.
 * The lock keeps a second holder out of the same directory until the first lets go. Tests that
 * depend on the environment replace the variables for their own duration.
 */
#include "engine/platform/DataDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "PlatformTestSupport.h"
#include "engine/platform/LogSinks.h"

namespace {

using engine::DataDir;
using platform_test::ScopedEnv;
using Env = std::optional<std::string>;

// One combination of inputs and the choice it must give. In the variables nullopt means not set at
// all and "" means set but empty; both have to fall through to the next source.
struct PrecedenceCase {
    const char* name;
    const char* commandLine;
    Env sortieDataDir;
    Env xdgDataHome;
    Env home;
    std::string expected;  // relative: under the working directory
    std::string_view source;
};

// Paths from the command line and SORTIE_DATA_DIR are used as the directory itself. The other two
// name a shared parent, so a subdirectory is added: /xdg gives /xdg/sortie and /home/p gives
// /home/p/.local/share/sortie.
const PrecedenceCase kCases[] = {
    {"CommandLineBeatsAll", "/cli/dir", "/env/dir", "/xdg", "/home/p", "/cli/dir", "--data-dir"},
    {"EnvironmentBeatsXdg", "", "/env/dir", "/xdg", "/home/p", "/env/dir", "SORTIE_DATA_DIR"},
    {"XdgBeatsHome", "", std::nullopt, "/xdg", "/home/p", "/xdg/sortie", "XDG_DATA_HOME"},
    {"EmptyCountsAsUnset", "", "", "", "/home/p", "/home/p/.local/share/sortie", "HOME"},
    {"RelativeXdgIsIgnored", "", std::nullopt, "rel/xdg", "/home/p", "/home/p/.local/share/sortie",
     "HOME"},
    {"RelativeCommandLineIsFromTheWorkingDirectory", "saves/../data", std::nullopt, std::nullopt,
     "/home/p", "data", "--data-dir"},
    {"TrailingSlashesAndDotsAreTidied", "", "/env/./dir/", std::nullopt, "/home/p", "/env/dir/",
     "SORTIE_DATA_DIR"},
};

// Without this, GoogleTest would print the raw bytes of the struct in failure messages.
void PrintTo(const PrecedenceCase& c, std::ostream* os) {
    *os << c.name;
}

class DataDirPrecedence : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(DataDirPrecedence, PicksTheFirstThatIsSet) {
    const PrecedenceCase& c = GetParam();
    // All three variables are replaced, including those a case leaves unset, so the settings of
    // the machine running the test cannot decide the result.
    ScopedEnv a("SORTIE_DATA_DIR", c.sortieDataDir);
    ScopedEnv b("XDG_DATA_HOME", c.xdgDataHome);
    ScopedEnv h("HOME", c.home);
    const engine::DataDirChoice choice = DataDir::choose(c.commandLine);
    const std::filesystem::path expected = std::filesystem::path(c.expected).is_absolute()
                                               ? std::filesystem::path(c.expected)
                                               : std::filesystem::current_path() / c.expected;
    // Paths compare element by element, so a trailing slash counts. That is why the tidied case
    // expects /env/dir/ with its slash, while the "." in the middle is gone.
    EXPECT_EQ(choice.path, expected);
    EXPECT_EQ(choice.source, c.source);
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, DataDirPrecedence, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataDir, WithoutHomeTheAccountsHomeIsUsed) {
    ScopedEnv a("SORTIE_DATA_DIR", std::nullopt);
    ScopedEnv b("XDG_DATA_HOME", std::nullopt);
    ScopedEnv h("HOME", std::nullopt);
    const engine::DataDirChoice choice = DataDir::choose();
    // The source still reads HOME when the variable is missing. The account's directory differs
    // between machines, so the path is checked just for being absolute and for its last part.
    EXPECT_EQ(choice.source, "HOME");
    EXPECT_TRUE(choice.path.is_absolute());
    EXPECT_EQ(choice.path.filename(), "sortie");
}

TEST(DataDir, ResolveCreatesTheDirectory) {
    platform_test::TempDir tmp;
    // Neither a nor b exists yet, so the parent has to be created along with the directory itself.
    const auto wanted = tmp.path() / "a" / "b";
    ScopedEnv a("SORTIE_DATA_DIR", wanted.string());
    const auto got = DataDir::resolve();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, wanted);
    EXPECT_TRUE(std::filesystem::is_directory(wanted));
}

TEST(DataDir, ADirectoryThatCannotBeCreatedIsOneErrorNamingIt) {
    platform_test::TempDir tmp;
    { std::ofstream(tmp.path() / "file") << "x"; }
    // The parent is a regular file, so creation fails whatever rights the test runs with; a
    // permission-based setup would succeed for root.
    const auto impossible = tmp.path() / "file" / "sortie";
    engine::LogCapture log;
    EXPECT_FALSE(DataDir::resolve(impossible.string()).has_value());
    EXPECT_EQ(log.count(engine::LogLevel::Error, impossible.string()), 1u);
    EXPECT_EQ(log.count(engine::LogLevel::Error, "--data-dir"), 1u);
}

TEST(DataDir, AFileWhereTheDirectoryShouldBeIsNamedAsSuch) {
    platform_test::TempDir tmp;
    { std::ofstream(tmp.path() / "file") << "x"; }
    std::string error;
    engine::DataDirChoice chosen;
    // This overload hands the message back through the string and fills in the choice even on
    // failure, so a caller can tell which setting to blame.
    EXPECT_FALSE(DataDir::resolve((tmp.path() / "file").string(), error, &chosen).has_value());
    EXPECT_EQ(chosen.source, "--data-dir");
    EXPECT_NE(error.find((tmp.path() / "file").string() + " (from --data-dir) is a file"),
              std::string::npos)
        << error;
}

TEST(DataDirLock, OneHolderAtATimeAndFreeOnceItGoes) {
    platform_test::TempDir tmp;
    using engine::DataDirLock;
    DataDirLock::Outcome outcome{};
    std::string error;
    auto first = DataDirLock::acquire(tmp.path(), outcome, error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(outcome, DataDirLock::Outcome::Held);

    // The second attempt comes from the same process and must still be refused. A POSIX record
    // lock would not do that, as it belongs to the process as a whole.
    auto second = DataDirLock::acquire(tmp.path(), outcome, error);
    EXPECT_FALSE(second);
    EXPECT_EQ(outcome, DataDirLock::Outcome::Busy);
    // The holder is this very process, so its own id must appear in the message.
    EXPECT_NE(error.find("is in use by another Sortie (process " + std::to_string(::getpid()) +
                         ")"),
              std::string::npos)
        << error;

    // Letting go of the holder is enough to free the directory; the next attempt succeeds at once.
    first.reset();
    auto third = DataDirLock::acquire(tmp.path(), outcome, error);
    EXPECT_TRUE(third) << error;
    EXPECT_EQ(outcome, DataDirLock::Outcome::Held);
}

}  // namespace
