#pragma once
// The `sortie` command line.

#include <optional>
#include <string>
#include <vector>

#include "apps/sortie/Game.h"

namespace sortie {

enum class Command { Play, Validate, Scenario, Help, Version };

struct CliOptions {
    Command command = Command::Help;
    GameOptions game;
    bool headlessForced = false;
    bool autopilot = false;
    long long frames = -1;    // -1: not given
    double seconds = -1.0;    // -1: not given
    std::string scene;        // play: start here instead of the build list's first scene
    int missions = 1;         // autopilot: missions to complete
    std::vector<std::string> files;  // scenario files
    std::string screenshot;          // windowed: save the last frame drawn as a PNG
    double screenshotAt = -1.0;      // ... or the first frame drawn at this many seconds of play
    bool debugColliders = false;     // windowed: draw the colliders over the view
    std::string frontEnd;            // "campaign" or "chapter" for this run; empty: the setting
    bool help = false;        // `COMMAND --help`
};

// Parses argv; on a bad flag returns nullopt and sets `error` to one clear message.
std::optional<CliOptions> parseCommandLine(int argc, const char* const* argv, std::string& error);

std::string usage(Command command);

// "sortie 0.1" and the build it came from.
std::string versionText();

// Where a command's error sends the reader: "Run 'sortie play --help' for its options."
std::string helpHint(int argc, const char* const* argv);

}  // namespace sortie
