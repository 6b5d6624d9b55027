/*
 * Turns the command line into a CliOptions value and supplies the usage, version and hint texts.
 * parseCommandLine() takes the command from the first argument, walks the remaining ones with the
 * help of two strict number readers, and then checks the combinations that can be judged only when
 * all flags are known. Its failures share one pattern: fill `error` and return nullopt. Nothing
 * here prints or exits; that is left to the caller.
 */
#include "apps/sortie/Cli.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace sortie {

namespace {

// The whole string must be one number. from_chars accepts no leading space or plus sign and the
// end check rejects leftovers, so "12" passes while "12x", "+5" and "" fail. A value too large for
// long long fails through ec.
bool toLong(const std::string& s, long long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool toDouble(const std::string& s, double& out) {
    // strtod consumes nothing from an empty string, so the end check below would hold and accept
    // it as 0.
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // isfinite turns away "inf" and "nan", which strtod reads as numbers, and "1e999", which
    // overflows to infinity. A NaN would otherwise slip past the callers' `< 0` tests.
    return end == s.c_str() + s.size() && std::isfinite(out);
}

}  // namespace

std::string usage(Command command) {
    switch (command) {
        case Command::Play:
            return "usage: sortie play [--headless] [--autopilot] [--missions N] [--frames N | "
                   "--seconds S]\n"
                   "                   [--seed N] [--data-dir D] [--offline] [--scene NAME] "
                   "[--audio-out FILE.wav]\n"
                   "                   [--screenshot FILE.png [--screenshot-at SECONDS]] "
                   "[--debug-colliders]\n"
                   "                   [--front-end campaign|chapter]\n"
                   "  Plays the game from the first scene of the build list (or --scene). Without "
                   "a display,\n"
                   "  or with --headless, the game runs simulated at a fixed step of 1/60 s.\n"
                   "  In a window, --screenshot saves the last frame drawn (after --frames N, or "
                   "at exit);\n"
                   "  with --screenshot-at it saves the first frame drawn after SECONDS of play "
                   "and stops\n"
                   "  there unless --frames or --seconds runs longer. --debug-colliders draws the "
                   "colliders.\n";
        case Command::Validate:
            return "usage: sortie validate [--assets DIR]\n"
                   "  Loads every scene and prefab and reports every problem; exits 1 on any.\n";
        case Command::Scenario:
            return "usage: sortie scenario [--data-dir D] [--seed N] FILE...\n"
                   "  Runs scripted sessions of the headless game; exits 1 if an expectation "
                   "failed,\n"
                   "  2 if a FILE is missing, unreadable or not a file.\n";
        // These two have no page of their own and get the general text below. Leaving out a
        // default label lets compiler warnings point to a command added to the enum but not here.
        case Command::Help:
        case Command::Version:
            break;
    }
    return "usage: sortie COMMAND [OPTIONS] | sortie --version\n"
           "commands:\n"
           "  play       play the game (headless when there is no display)\n"
           "  validate   check every scene and prefab\n"
           "  scenario   run scenario files\n"
           "Run 'sortie COMMAND --help' for the options of a command.\n";
}

std::string versionText() {
    return std::string("sortie ") + SORTIE_VERSION + " (" + SORTIE_BUILD_TYPE + " build)\n";
}

// Reads the raw arguments rather than CliOptions, so it also works after a failed parse, when
// there are no options to ask. A missing or unknown command gets the general hint.
std::string helpHint(int argc, const char* const* argv) {
    const std::string cmd = argc >= 2 ? argv[1] : "";
    if (cmd == "play" || cmd == "validate" || cmd == "scenario")
        return "Run 'sortie " + cmd + " --help' for its options.";
    return "Run 'sortie --help' for usage.";
}

// A fresh CliOptions already means Command::Help, so a bare call and the help words return it
// unchanged. `error` is written only on failure; after a success it still holds whatever the
// caller had in it.
std::optional<CliOptions> parseCommandLine(int argc, const char* const* argv, std::string& error) {
    CliOptions o;
    if (argc < 2) return o;  // help
    const std::string cmd = argv[1];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") return o;
    if (cmd == "--version" || cmd == "version") {
        o.command = Command::Version;
        return o;
    }
    if (cmd == "play")
        o.command = Command::Play;
    else if (cmd == "validate")
        o.command = Command::Validate;
    else if (cmd == "scenario")
        o.command = Command::Scenario;
    else {
        error = "unknown command '" + cmd + "' (commands: play, validate, scenario)";
        return std::nullopt;
    }
    // Moves the loop's own index onto the value, so the loop does not read it again as a flag. The
    // next argument is taken even if it starts with a dash: `--seconds -1` gets its value here and
    // is refused by the range check.
    auto value = [&](int& i, const std::string& flag) -> const char* {
        if (i + 1 >= argc) {
            error = flag + " needs a value";
            return nullptr;
        }
        return argv[++i];
    };
    const bool play = o.command == Command::Play;
    const bool scenario = o.command == Command::Scenario;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = nullptr;
        // The loop goes on after --help, so a wrong flag later in the line is still reported. The
        // branches below test the command along with the flag, which sends another command's flag
        // to the final error: `sortie validate --seed 1` is an unknown option.
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (play && a == "--headless") {
            o.headlessForced = true;
        } else if (play && a == "--autopilot") {
            o.autopilot = true;
        } else if (play && a == "--offline") {
            o.game.offline = true;
        } else if (play && (a == "--frames" || a == "--missions")) {
            if (!(v = value(i, a))) return std::nullopt;
            long long n = 0;
            // The two flags differ in their lower bound: `--frames 0` is accepted, `--missions 0`
            // is not.
            if (!toLong(v, n) || n < (a == "--frames" ? 0 : 1)) {
                error = a + " expects a whole number" + (a == "--frames" ? " >= 0" : " >= 1") +
                        ", got '" + v + "'";
                return std::nullopt;
            }
            if (a == "--frames")
                o.frames = n;
            else
                o.missions = static_cast<int>(n);
        } else if (play && a == "--seconds") {
            if (!(v = value(i, a))) return std::nullopt;
            // Refusing negative numbers keeps -1 free to mean "not given" in the checks after the
            // loop.
            if (!toDouble(v, o.seconds) || o.seconds < 0) {
                error = "--seconds expects a number >= 0, got '" + std::string(v) + "'";
                return std::nullopt;
            }
        } else if ((play || scenario) && a == "--seed") {
            if (!(v = value(i, a))) return std::nullopt;
            long long n = 0;
            // The sign is tested before the cast to unsigned, where -1 would turn into the largest
            // 64-bit value. Reading through long long limits seeds to 9223372036854775807.
            if (!toLong(v, n) || n < 0) {
                error = "--seed expects a whole number >= 0, got '" + std::string(v) + "'";
                return std::nullopt;
            }
            o.game.seed = static_cast<std::uint64_t>(n);
        } else if ((play || scenario) && a == "--data-dir") {
            if (!(v = value(i, a))) return std::nullopt;
            // A quoted shell variable that is unset arrives as an empty string; it gets its own
            // message.
            if (*v == '\0') {
                error = "--data-dir needs a directory, got an empty value";
                return std::nullopt;
            }
            o.game.dataDir = v;
        } else if (play && a == "--scene") {
            if (!(v = value(i, a))) return std::nullopt;
            o.scene = v;
        } else if (play && a == "--front-end") {
            if (!(v = value(i, a))) return std::nullopt;
            // The std::string wrapper makes this compare text; `v != "campaign"` would compare
            // addresses.
            if (std::string(v) != "campaign" && std::string(v) != "chapter") {
                error = "--front-end expects campaign or chapter, got '" + std::string(v) + "'";
                return std::nullopt;
            }
            o.frontEnd = v;
        } else if (play && a == "--screenshot") {
            if (!(v = value(i, a))) return std::nullopt;
            o.screenshot = v;
        } else if (play && a == "--screenshot-at") {
            if (!(v = value(i, a))) return std::nullopt;
            if (!toDouble(v, o.screenshotAt) || o.screenshotAt < 0) {
                error = "--screenshot-at expects a number of seconds >= 0, got '" + std::string(v) + "'";
                return std::nullopt;
            }
        } else if (play && a == "--debug-colliders") {
            o.debugColliders = true;
        } else if (play && a == "--audio-out") {
            if (!(v = value(i, a))) return std::nullopt;
            if (*v == '\0') {
                error = "--audio-out needs a file name, got an empty value";
                return std::nullopt;
            }
            o.game.audioOut = v;
        } else if (o.command == Command::Validate && a == "--assets") {
            if (!(v = value(i, a))) return std::nullopt;
            o.game.assetsDir = v;
        } else if (scenario && !a.empty() && a[0] != '-') {
            // Files and flags may be mixed. `scenario a.txt --seed 3 b.txt` gives the files a.txt
            // and b.txt in that order, because the seed branch has already consumed the 3.
            o.files.push_back(a);
        } else {
            error = "unknown option '" + a + "' for 'sortie " + cmd + "'";
            return std::nullopt;
        }
    }
    // Checked after the loop so that the order of the flags does not matter. Both fields start at
    // -1, so `--frames 0` counts as given.
    if (o.frames >= 0 && o.seconds >= 0) {
        error = "give --frames or --seconds, not both";
        return std::nullopt;
    }
    // Looks at the flag alone; whether there is a display is not known here.
    if (!o.screenshot.empty() && o.headlessForced) {
        error = "--screenshot needs a window: it cannot be used with --headless";
        return std::nullopt;
    }
    if (o.screenshotAt >= 0 && o.screenshot.empty()) {
        error = "--screenshot-at needs --screenshot FILE.png";
        return std::nullopt;
    }
    // Asking for help excuses the missing FILE, so `sortie scenario --help` parses.
    if (scenario && o.files.empty() && !o.help) {
        error = "sortie scenario needs at least one FILE";
        return std::nullopt;
    }
    return o;
}

}  // namespace sortie
