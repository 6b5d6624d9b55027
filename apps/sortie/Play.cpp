#include "apps/sortie/Play.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "apps/sortie/Scenario.h"
#include "apps/sortie/WindowedPlay.h"
#include "engine/core/Log.h"
#include "engine/data/AssetValidator.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Text.h"
#include "engine/runtime/WorldServices.h"
#include "engine/ui/UiTypes.h"
#include "game/GameTypes.h"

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
        if (const Text* t = go.getComponent<Text>(); t && t->isActiveAndEnabled() && !t->text().empty())
            texts.push_back(t->text());
        return true;
    });
    std::cout << "on screen:";
    if (texts.empty()) std::cout << " (no text)";
    for (const std::string& t : texts) std::cout << " \"" << t << "\"";
    std::cout << "\n";
}

}  // namespace

int runPlay(const CliOptions& cli) {
    GameOptions options = cli.game;
    if (!cli.headlessForced && hasDisplay()) {
        const int code = runWindowed(cli);
        if (code >= 0) return code;
        std::cout << "sortie: no window could be opened; playing headless\n";
    }
    options.headless = true;
    Game game(options);
    const bool started = cli.scene.empty() ? game.boot() : game.loadScene(cli.scene);
    if (!started) {
        std::cerr << "sortie: the game could not start (see the log above)\n";
        return 1;
    }
    if (cli.autopilot) std::cout << "autopilot: there are no missions to play yet; watching the game run\n";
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
    const std::filesystem::path assets = cli.game.assetsDir.empty() ? defaultAssetsDir() : cli.game.assetsDir;
    const AssetProblems problems = validateAssets(assets);
    int errors = 0;
    for (const AssetProblem& p : problems) {
        std::cout << p.describe() << "\n";
        if (p.isError()) ++errors;
    }
    std::cout << "validate: " << errors << " error(s), " << (problems.size() - static_cast<std::size_t>(errors))
              << " warning(s) in " << assets.string() << "\n";
    return errors == 0 ? 0 : 1;
}

int runScenarios(const CliOptions& cli) {
    GameOptions base = cli.game;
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
