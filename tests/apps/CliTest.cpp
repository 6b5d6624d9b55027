/*
 * Checks the command line's contract: which options each command takes, the exact message for each
 * rejected input, and the help and version answers. Most tests go through parse(), which puts a
 * program name in front of the arguments and returns either the options or nothing, with the
 * reason left in the error string.
 */
#include <gtest/gtest.h>

#include "apps/sortie/Cli.h"

namespace {

using sortie::Command;

std::optional<sortie::CliOptions> parse(std::vector<const char*> args, std::string& error) {
    // The parser is given argv as main would receive it, with the program name at index 0. The
    // vector is taken by value, so the insertion leaves the caller's list alone.
    args.insert(args.begin(), "sortie");
    return sortie::parseCommandLine(static_cast<int>(args.size()), args.data(), error);
}

TEST(CommandLine, ReadsThePlayOptions) {
    std::string error;
    auto o = parse({"play", "--headless", "--frames", "120", "--seed", "9", "--data-dir", "/tmp/x",
                    "--offline", "--scene", "Menu"},
                   error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->command, Command::Play);
    EXPECT_TRUE(o->headlessForced);
    EXPECT_EQ(o->frames, 120);
    EXPECT_EQ(o->game.seed, 9u);
    EXPECT_EQ(o->game.dataDir, "/tmp/x");
    EXPECT_TRUE(o->game.offline);
    EXPECT_EQ(o->scene, "Menu");
}

TEST(CommandLine, RejectsBadFlagsWithOneClearMessage) {
    struct Case {
        std::vector<const char*> args;
        const char* message;
    };
    // Messages are compared whole, so any change of wording in the parser has to be repeated here.
    // The rows also pin less obvious rules: "nan" is refused although standard number parsing
    // accepts it, an option valid for play is still unknown to validate, and an empty value counts
    // as given but unusable.
    const std::vector<Case> cases = {
        {{"fly"}, "unknown command 'fly' (commands: play, validate, scenario)"},
        {{"play", "--frames"}, "--frames needs a value"},
        {{"play", "--frames", "ten"}, "--frames expects a whole number >= 0, got 'ten'"},
        {{"play", "--frames", "-1"}, "--frames expects a whole number >= 0, got '-1'"},
        {{"play", "--seconds", "nan"}, "--seconds expects a number >= 0, got 'nan'"},
        {{"play", "--frames", "1", "--seconds", "1"}, "give --frames or --seconds, not both"},
        {{"play", "--bogus"}, "unknown option '--bogus' for 'sortie play'"},
        {{"validate", "--headless"}, "unknown option '--headless' for 'sortie validate'"},
        {{"scenario"}, "sortie scenario needs at least one FILE"},
        {{"play", "--seed", "-3"}, "--seed expects a whole number >= 0, got '-3'"},
        {{"play", "--front-end", "menu"}, "--front-end expects campaign or chapter, got 'menu'"},
        {{"play", "--headless", "--screenshot", "a.png"},
         "--screenshot needs a window: it cannot be used with --headless"},
        {{"play", "--data-dir", ""}, "--data-dir needs a directory, got an empty value"},
        {{"scenario", "--data-dir", "", "a.scn"},
         "--data-dir needs a directory, got an empty value"},
        {{"play", "--audio-out", ""}, "--audio-out needs a file name, got an empty value"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a message left by the previous one cannot make this one
        // pass.
        std::string error;
        EXPECT_FALSE(parse(c.args, error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
}

TEST(CommandLine, ErrorsPointToTheirCommandsHelp) {
    // These lists include the program name because they go straight to helpHint() rather than
    // through parse(). A known command gets its own help page, while "fly" is no command and falls
    // back to the general one.
    const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
        {{"sortie", "play", "--bogus"}, "Run 'sortie play --help' for its options."},
        {{"sortie", "scenario"}, "Run 'sortie scenario --help' for its options."},
        {{"sortie", "fly"}, "Run 'sortie --help' for usage."},
    };
    for (const auto& [args, hint] : cases)
        EXPECT_EQ(sortie::helpHint(static_cast<int>(args.size()), args.data()), hint);
}

TEST(CommandLine, VersionNamesTheGameAndItsVersion) {
    std::string error;
    // The flag and the bare word must both select the same command.
    for (const char* flag : {"--version", "version"}) {
        auto o = parse({flag}, error);
        ASSERT_TRUE(o) << error;
        EXPECT_EQ(o->command, Command::Version);
    }
    // Only the beginning is fixed, so the digits after "0." can move on without touching the test.
    EXPECT_EQ(sortie::versionText().rfind("sortie 0.", 0), 0u) << sortie::versionText();
}

TEST(CommandLine, HelpForEachCommand) {
    std::string error;
    auto o = parse({"scenario", "--help"}, error);
    ASSERT_TRUE(o);
    // Asking for help keeps the command, here scenario, and sets a flag beside it, which lets
    // usage() pick that command's text.
    EXPECT_TRUE(o->help);
    EXPECT_NE(sortie::usage(o->command).find("sortie scenario"), std::string::npos);
    // No arguments at all is not an error: it parses successfully as the Help command.
    auto none = parse({}, error);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->command, Command::Help);
}

}  // namespace
