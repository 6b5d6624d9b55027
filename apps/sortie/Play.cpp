#include "apps/sortie/Play.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "apps/sortie/Autopilot.h"
#include "apps/sortie/ChapterPilot.h"
#include "apps/sortie/MenuPilot.h"
#include "apps/sortie/Scenario.h"
#include "apps/sortie/WindowModule.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/data/AssetValidator.h"
#include "engine/data/SceneManager.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/Platform.h"
#include "engine/runtime/WorldServices.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTypes.h"
#include "game/GameTypes.h"
#include "game/frontend/FrontEnd.h"
#include "game/frontend/MenuManager.h"

namespace sortie {

using namespace engine;

namespace {

bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// What a player would read on screen right now.
void printScreen(World& world) {
    std::vector<std::string> texts;
    world.visitObjects(false, [&](const GameObject& go) {
        if (const Text* t = go.getComponent<Text>();
            t && t->isActiveAndEnabled() && !t->text().empty())
            texts.push_back(t->text());
        return true;
    });
    std::cout << "on screen:";
    if (texts.empty()) std::cout << " (no text)";
    for (const std::string& t : texts) std::cout << " \"" << t << "\"";
    std::cout << "\n";
}

constexpr double kMenuWait = 120.0;          // game seconds for the start-up flow to reach the menu
constexpr float kMissionTimeLimit = 600.0f;  // game seconds a mission may take

// Runs the start-up flow until the menu is up; false (with a line saying why) when it never comes
// or the build has no mission to play.
bool reachMenu(Game& game, float step) {
    World& world = game.world();
    // The front end this run starts in, and the first scene it plays from.
    const bool chapters = game::currentFrontEnd() == game::FrontEnd::Chapter;
    const std::string kMenuScene(game::frontEndScene(game::currentFrontEnd()));
    const char* const kEpisodeScene = chapters ? "Episode1" : "GamePlayEpisode1";
    const long long menuFrames = static_cast<long long>(kMenuWait / step);
    for (long long i = 0;
         i < menuFrames && world.sceneName() != kMenuScene && !Platform::quitRequested(); ++i)
        game.frame();
    if (world.sceneName() != kMenuScene) {
        std::cout << "autopilot: the scene '" << kMenuScene << "' did not come up (stuck in '"
                  << world.sceneName() << "')\n";
        return false;
    }
    if (game.scenes().buildList().indexOf(kEpisodeScene) < 0) {
        std::cout << "autopilot: the scene '" << kEpisodeScene
                  << "' is not in the build list (assets/scenes/build.json); there is no mission "
                     "to play\n";
        return false;
    }
    return true;
}

// Plays the scene that is up (or the one the menu step starts) until `--missions` are won.
int runAutopilot(Game& game, const CliOptions& cli) {
    const float step = game.options().step;
    World& world = game.world();
    if (cli.scene.empty() && !reachMenu(game, step)) return 1;

    Autopilot pilot(game);
    MenuPilot menuPilot(game);
    ChapterPilot chapterPilot(game);
    const int wanted = std::max(1, cli.missions);
    // Long enough for every mission asked for, with the loads between them.
    const long long maxFrames =
        static_cast<long long>((kMissionTimeLimit + 30.0f) * static_cast<float>(wanted) / step);
    // How fast missions are simulated, loads between them left out: wall and game time from
    // each mission's first frame to its results.
    using Clock = std::chrono::steady_clock;
    const auto runStart = Clock::now();
    Clock::time_point missionWallStart{};
    double missionGameStart = 0.0, missionWall = 0.0, missionGame = 0.0;
    // Mission switches: from a mission's results (or the menu) until the next mission has begun,
    // its first frames included (kSwitchTail), where the reload's work shows.
    constexpr int kSwitchTail = 10;
    int switchTail = 0;
    bool switching = true;
    double worstSwitchFrameMs = 0.0;
    int switches = 0;
    for (long long i = 0; i < maxFrames && !Platform::quitRequested(); ++i) {
        menuPilot.update();
        chapterPilot.update();
        pilot.update();
        const auto frameStart = Clock::now();
        game.frame();
        const double frameMs =
            std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
        if (switching || switchTail > 0) {
            worstSwitchFrameMs = std::max(worstSwitchFrameMs, frameMs);
            if (!switching) --switchTail;
        }
        for (const std::string& line : menuPilot.takeLines())
            std::cout << "autopilot: " << line << "\n";
        for (const std::string& line : chapterPilot.takeLines())
            std::cout << "autopilot: " << line << "\n";
        if (menuPilot.stuck() || chapterPilot.stuck()) return 1;
        for (const AutopilotEvent& e : pilot.takeEvents()) {
            std::cout << "autopilot: " << e.text << "\n";
            if (e.kind == AutopilotEvent::Kind::MissionStarted) {
                missionWallStart = Clock::now();
                missionGameStart = world.time().unscaledTime;
                if (switching) ++switches;
                switching = false;
                switchTail = kSwitchTail;
            } else if (e.kind == AutopilotEvent::Kind::Completed) {
                if (game::currentFrontEnd() == game::FrontEnd::Chapter)
                    std::cout << "autopilot: rank Lv. " << game::MenuManager::levelRank() << "\n";
                missionWall +=
                    std::chrono::duration<double>(Clock::now() - missionWallStart).count();
                missionGame += world.time().unscaledTime - missionGameStart;
                switching = true;
            }
        }
        if (pilot.failed()) return 1;
        if (pilot.missionsCompleted() >= wanted) {
            std::cout << "autopilot: " << pilot.missionsCompleted() << " mission(s) completed in "
                      << world.time().unscaledTime << " s of game time\n";
            const double runWall = std::chrono::duration<double>(Clock::now() - runStart).count();
            std::cout << "autopilot: missions simulated " << missionGame << " s of game time in "
                      << missionWall << " s ("
                      << std::llround(missionWall > 0.0 ? missionGame / missionWall : 0.0)
                      << "x real time); from the menu on, loads included, " << runWall << " s\n";
            const double between = runWall > 0.0 ? 100.0 * (runWall - missionWall) / runWall : 0.0;
            std::cout << "autopilot: mission switches: " << switches << ", between missions "
                      << std::llround(between)
                      << "% of the wall time, the longest frame at a switch " << worstSwitchFrameMs
                      << " ms\n";
            return 0;
        }
        if (pilot.missionTime() > kMissionTimeLimit) {
            std::cout << "autopilot: out of time (" << kMissionTimeLimit
                      << " s) in the mission; still up: " << pilot.enemiesStanding() << "\n";
            return 1;
        }
    }
    std::cout << "autopilot: out of time before " << wanted << " mission(s) were completed\n";
    return 1;
}

// Resolves the data directory and holds it for the rest of the process. False (with one
// message) when the game must not start: --data-dir names no usable directory, or another
// game plays in it. A default directory that cannot be made is not fatal: the game plays with
// settings in memory and its log says so.
bool holdDataDir(GameOptions& options, std::unique_ptr<DataDirLock>& hold) {
    std::string error;
    DataDirChoice choice;
    const auto dir = DataDir::resolve(options.dataDir.string(), error, &choice);
    if (!dir) {
        if (choice.source != "--data-dir") return true;
        if (error.starts_with("platform: ")) error.erase(0, 10);
        std::cerr << "sortie: " << error << "\n";
        return false;
    }
    DataDirLock::Outcome outcome{};
    hold = DataDirLock::acquire(*dir, outcome, error);
    if (outcome == DataDirLock::Outcome::Busy) {
        std::cerr << "sortie: " << error << "\n";
        return false;
    }
    // Unlockable: a directory nobody can write to (the settings store says so) or a full disk.
    options.dataDir = *dir;
    return true;
}

// --audio-out must name a file that can be written, known before the game starts.
bool checkAudioOut(const std::filesystem::path& file) {
    if (file.empty()) return true;
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        std::cerr << "sortie: --audio-out " << file.string() << " is a directory, not a file\n";
        return false;
    }
    const bool existed = std::filesystem::exists(file, ec);
    std::ofstream probe(file, std::ios::binary | std::ios::app);
    if (!probe) {
        std::cerr << "sortie: cannot write --audio-out " << file.string() << ": "
                  << std::strerror(errno) << "\n";
        return false;
    }
    probe.close();
    if (!existed) std::filesystem::remove(file, ec);
    return true;
}

// A scenario argument must be a regular file that can be read.
std::string scenarioFileProblem(const std::string& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status)) return "no such file";
    if (std::filesystem::is_directory(status)) return "a directory, not a scenario file";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::string("cannot be read: ") + std::strerror(errno);
    return {};
}

}  // namespace

int runPlay(const CliOptions& given) {
    CliOptions cli = given;
    // --front-end chooses this run's menu without touching the stored setting.
    game::setRunFrontEnd(game::parseFrontEnd(cli.frontEnd));
    std::unique_ptr<DataDirLock> hold;
    if (!holdDataDir(cli.game, hold)) return 2;
    if (!checkAudioOut(cli.game.audioOut)) return 2;
    cli.game.keepRecords = false;
    GameOptions options = cli.game;
    if (!cli.headlessForced && hasDisplay()) {
        const int code = runWindowedModule(cli);
        if (code >= 0) return code;
        std::cout << "sortie: no window could be opened; playing headless\n";
    }
    options.headless = true;
    Game game(options);
    const auto loadStart = std::chrono::steady_clock::now();
    const bool started = cli.scene.empty() ? game.boot() : game.loadScene(cli.scene);
    if (started)
        std::cout << "sortie: '" << game.world().sceneName() << "' loaded in "
                  << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                               loadStart)
                         .count()
                  << " ms\n";
    if (!started) {
        std::cerr << "sortie: the game could not start (see the log above)\n";
        return 1;
    }
    if (cli.autopilot) return runAutopilot(game, cli);
    long long frames = cli.frames;
    if (frames < 0) {
        const double seconds = cli.seconds >= 0 ? cli.seconds : 60.0;
        frames = static_cast<long long>(std::llround(seconds / options.step));
    }
    long long played = 0;
    for (; played < frames && !Platform::quitRequested(); ++played) game.frame();
    const TimeState& t = game.world().time();
    std::cout << "played " << played << " frames, " << t.unscaledTime << " s; scene '"
              << game.world().sceneName() << "'\n";
    printScreen(game.world());
    return 0;
}

int runValidate(const CliOptions& cli) {
    registerUiTypes();
    registerWorldTypes();
    game::registerGameTypes();
    const std::filesystem::path assets =
        cli.game.assetsDir.empty() ? defaultAssetsDir() : cli.game.assetsDir;
    const AssetProblems problems = validateAssets(assets);
    int errors = 0;
    for (const AssetProblem& p : problems) {
        std::cout << p.describe() << "\n";
        if (p.isError()) ++errors;
    }
    std::cout << "validate: " << errors << " error(s), "
              << (problems.size() - static_cast<std::size_t>(errors)) << " warning(s) in "
              << assets.string() << "\n";
    return errors == 0 ? 0 : 1;
}

int runScenarios(const CliOptions& cli) {
    int unusable = 0;
    for (const std::string& f : cli.files) {
        const std::string problem = scenarioFileProblem(f);
        if (problem.empty()) continue;
        std::cerr << "sortie: scenario " << f << ": " << problem << "\n";
        ++unusable;
    }
    if (unusable > 0) return 2;
    GameOptions base = cli.game;
    std::unique_ptr<DataDirLock> hold;
    if (!base.dataDir.empty() && !holdDataDir(base, hold)) return 2;
    base.headless = true;
    base.logToStderr = false;  // the runner prints what failed; the log stays in the data dir
    ScenarioRunner runner(std::cout, base);
    int passed = 0, failed = 0;
    for (const std::string& f : cli.files) {
        const ScenarioResult r = runner.runFile(f);
        (r.failures == 0 ? passed : failed) += 1;
        std::cout << f << ": " << r.expectations << " expectations, " << r.failures << " failed"
                  << (r.aborted ? " (stopped at an error)" : "") << "\n";
    }
    std::cout << "scenarios: " << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}

}  // namespace sortie
