#include "apps/sortie/WindowedPlay.h"

#include <algorithm>
#include <iostream>

#include "apps/sortie/Autopilot.h"
#include "apps/sortie/Game.h"
#include "apps/sortie/SceneView.h"
#include "engine/core/Log.h"
#include "engine/data/SceneManager.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiSystem.h"
#include "engine/window/Renderer.h"
#include "engine/window/Window.h"
#include "kit/touch/TouchControls.h"
#include "sdk/ads/AdDevice.h"

namespace sortie {

using namespace engine;

int runWindowed(const CliOptions& cli) {
    std::unique_ptr<Window> window = Window::open("Sortie", 1280, 720);
    if (!window) return -1;
    GameOptions options = cli.game;
    options.headless = false;
    Game game(options);
    Renderer renderer(game.options().assetsDir / "fonts");
    if (!renderer.ok()) Log::warning("renderer: OpenGL reported an error while setting up");

    Platform::setUrlMode(Platform::UrlMode::Open);
    sdk::ads::AdDevice& ads = sdk::ads::AdDevice::get();
    ads.settings().interstitialAutoCloseSeconds = 0.0f;  // the player closes adverts here

    InputSystem& input = game.input();
    UiSystem& ui = game.ui();
    WindowEvents events;
    bool quit = false;
    events.quit = [&] { quit = true; };
    events.key = [&](Key k, bool down) {
        if (down && k == Key::Escape && ads.fullScreenShowing()) {
            ads.closeFullScreen();
            return;
        }
        input.onKey(k, down);
    };
    events.focusLost = [&] { input.onFocusLost(); };
    events.mouseMotion = [&](Vec2 delta, Vec2 pixel) {
        input.onMouseMotion(delta.x, delta.y);
        ui.pointerMove(UiSystem::fromTopLeft(pixel, window->drawableSize()));
    };
    events.wheel = [&](float notches) { input.onMouseWheel(notches); };
    events.mouseButton = [&](MouseButton b, bool down, Vec2 pixel) {
        const Vec2 p = UiSystem::fromTopLeft(pixel, window->drawableSize());
        if (ads.fullScreenShowing()) {
            if (!down) ads.clickFullScreen();
            return;
        }
        if (down && ads.clickBanner(p)) return;
        if (b == MouseButton::Left) {
            if (down) {
                ui.pointerDown(p);
                if (ui.isPointerOverUi(p)) return;  // a press on the UI is not a shot
            } else {
                ui.pointerUp(p);
            }
        }
        input.onMouseButton(b, down);
    };
    events.finger = [&](std::int64_t finger, Vec2 pixel, int phase) {
        // The touch controls own fingers; touches on menus go on to the UI from there.
        kit::routeTouch(game.world(), static_cast<kit::FingerPhase>(phase), finger,
                        UiSystem::fromTopLeft(pixel, window->drawableSize()));
    };

    game.scenes().setDeterministic(false);
    const bool started = cli.scene.empty() ? game.boot() : game.loadScene(cli.scene);
    if (!started) {
        std::cerr << "sortie: the game could not start (see the log above)\n";
        return 1;
    }

    const long long frameLimit =
        cli.frames >= 0 ? cli.frames : (cli.seconds >= 0 ? static_cast<long long>(cli.seconds * 60.0) : -1);
    long long frames = 0;
    double played = 0.0;  // seconds of play, for --screenshot-at
    bool shot = false;
    const SceneViewOptions view{cli.debugColliders};
    bool relativeMouse = false;
    // --autopilot in a window: watch the bot play (it presses the menu's button, then plays).
    std::unique_ptr<Autopilot> pilot = cli.autopilot ? std::make_unique<Autopilot>(game) : nullptr;
    bool pressedPlay = false;
    double last = window->seconds();
    // --screenshot-at alone stops the run once its picture is taken.
    const bool stopAtShot = cli.screenshotAt >= 0 && frameLimit < 0;
    while (!quit && !Platform::quitRequested() && (frameLimit < 0 || frames < frameLimit) && !(stopAtShot && shot)) {
        window->pollEvents(events);
        const double now = window->seconds();
        // A stall (a breakpoint, a dragged window) must not become one huge step.
        const float dt = static_cast<float>(std::clamp(now - last, 0.0, 0.1));
        last = now;
        const Vec2 screen = window->drawableSize();
        ads.setScreen(screen, 1.0f);
        // In play the mouse steers the view (captured, no cursor); menus, pauses and adverts
        // give the cursor back.
        const bool wantRelative = Camera::main() && game.world().time().timeScale > 0.0f && !ads.fullScreenShowing();
        if (wantRelative != relativeMouse) window->setRelativeMouse(relativeMouse = wantRelative);
        if (pilot) {
            if (!pressedPlay && game.world().sceneName() == "Menu") pressedPlay = pressMenuPlay(game.world());
            pilot->update();
        }
        game.frame(dt);
        played += dt;
        if (pilot)
            for (const AutopilotEvent& e : pilot->takeEvents()) std::cout << "autopilot: " << e.text << "\n";
        drawWorld(renderer, game.world(), screen, view);
        drawAdverts(renderer, ads.views());
        renderer.endFrame();
        ++frames;
        if (!cli.screenshot.empty() && !shot &&
            (cli.screenshotAt >= 0 ? played >= cli.screenshotAt : frames == std::max<long long>(1, frameLimit))) {
            window->savePng(cli.screenshot);
            shot = true;
        }
        window->swap();
    }
    if (!cli.screenshot.empty() && !shot && cli.screenshotAt < 0 && frameLimit < 0) window->savePng(cli.screenshot);
    return 0;
}

}  // namespace sortie
