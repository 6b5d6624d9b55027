#pragma once
// The running game: one world with every engine service wired in, the settings store, and the
// headless fixed-step clock. `sortie play` and the scenario runner both drive one of these.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/core/World.h"
#include "game/settings/SettingsApplier.h"

namespace engine {
class SettingsStore;
class SceneManager;
class InputSystem;
class AudioSystem;
class UiSystem;
class LogCapture;
class StandardLogSinks;
class AsyncOperation;
}  // namespace engine

namespace sortie {

struct GameOptions {
    std::filesystem::path assetsDir;  // empty: the source tree's assets/
    std::filesystem::path dataDir;    // empty: the user's data directory
    bool headless = true;
    bool offline = false;
    std::uint64_t seed = 1;
    float step = 1.0f / 60.0f;
    std::filesystem::path audioOut;  // headless: write the mixed sound here
    bool logToStderr = true;
    // Keep every log line and analytics event in memory for the checks of scenarios and tests.
    // Off for play: nothing reads them there, and they would grow with every mission.
    bool keepRecords = true;
};

class Game {
public:
    explicit Game(GameOptions options);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Starts the first scene of the build list as a launch does; runs frames until it is
    // active. False (with a log line) when it cannot.
    bool boot();
    // Loads a scene by name (or a scene file) through the scene manager and runs frames until
    // it is active, at most `maxFrames`.
    bool loadScene(const std::string& name, int maxFrames = 100000);
    bool loadSceneFile(const std::filesystem::path& file, int maxFrames = 100000);

    // One frame of the fixed step. Headless runs call it as fast as they can; the windowed game
    // calls it as often as real time asks (engine::FixedStepClock), so both run the same steps.
    void frame();

    engine::World& world() { return *world_; }
    engine::SettingsStore& settings() { return *settings_; }
    engine::SceneManager& scenes();
    engine::InputSystem& input();
    engine::AudioSystem& audio();
    engine::UiSystem& ui();
    engine::LogCapture& logCapture() { return *capture_; }  // with keepRecords only
    const GameOptions& options() const { return options_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    // Resets the settings store to empty (scenario `prefs clear`).
    void clearSettings();
    // The store was written from outside the game (scenario `prefs`): the player's settings are
    // read again and applied before the next frame.
    void settingsWritten();

    // Positions that scenario expectations remember between checks (e.g. sounds heard so far).
    std::map<std::string, std::uint64_t>& scenarioMarks() { return scenarioMarks_; }

private:
    bool runUntilActive(const std::shared_ptr<engine::AsyncOperation>& op, int maxFrames);

    GameOptions options_;
    std::filesystem::path dataDir_;
    std::unique_ptr<engine::LogCapture> capture_;
    std::unique_ptr<engine::StandardLogSinks> sinks_;
    int stderrSink_ = 0;
    std::unique_ptr<engine::SettingsStore> settings_;
    std::unique_ptr<engine::World> world_;
    std::map<std::string, std::uint64_t> scenarioMarks_;
    game::SettingsApplier settingsApplier_;
};

// The assets directory of the source tree (baked in at build time), or SORTIE_ASSETS.
std::filesystem::path defaultAssetsDir();

}  // namespace sortie
