#include "apps/sortie/WindowedPlay.h"

#include <algorithm>
#include <iostream>

#include "apps/sortie/Autopilot.h"
#include "apps/sortie/DisplaySettings.h"
#include "apps/sortie/Game.h"
#include "apps/sortie/Gamepad.h"
#include "apps/sortie/MenuPilot.h"
#include "apps/sortie/PlayFlow.h"
#include "apps/sortie/SceneView.h"
#include "engine/core/FixedStepClock.h"
#include "engine/core/Log.h"
#include "engine/data/SceneManager.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/PoseInterpolator.h"
#include "engine/ui/UiSystem.h"
#include "engine/window/Renderer.h"
#include "engine/window/Window.h"
#include "game/settings/PlayerSettings.h"
#include "game/settings/SettingsScreen.h"
#include "kit/touch/TouchControls.h"
#include "sdk/ads/AdDevice.h"

namespace sortie {

using namespace engine;

namespace {
// After a stall the game runs at most this many steps in one displayed frame and drops the
// rest, so a breakpoint or a dragged window never turns into a burst of simulation.
constexpr int kMaxCatchUpSteps = 5;
}  // namespace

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
    // The player closes adverts here; an autopilot being watched lets them close by themselves.
    if (!cli.autopilot) ads.settings().interstitialAutoCloseSeconds = 0.0f;

    InputSystem& input = game.input();
    UiSystem& ui = game.ui();
    PlayFlow flow;
    GamepadInput pad;
    WindowEvents events;
    bool quit = false;
    events.quit = [&] { quit = true; };
    events.key = [&](Key k, bool down) {
        if (down && k == Key::Escape && ads.fullScreenShowing()) {
            ads.closeFullScreen();
            return;
        }
        // An action waiting on the settings screen takes the key, whatever it is.
        if (game::SettingsScreen::takeKey(game.world(), k, down)) return;
        if (flow.onKey(game.world(), k, down)) return;
        input.onKey(k, down);
    };
    events.focusLost = [&] {
        flow.onFocusLost(game.world());
        input.onFocusLost();
        pad.releaseAll();
    };
    events.padAxis = [&](PadAxis a, float v) { pad.onAxis(a, v); };
    events.padButton = [&](PadButton b, bool down) {
        const Key k = pad.onButton(b, down, flow.viewBlocked());
        if (k == Key::Unknown) return;
        if (down && k == Key::Escape && ads.fullScreenShowing()) {
            ads.closeFullScreen();
            return;
        }
        if (k == Key::Escape && game::SettingsScreen::takeKey(game.world(), k, down)) return;
        flow.onKey(game.world(), k, down);
    };
    events.mouseMotion = [&](Vec2 delta, Vec2 pixel) {
        // Behind a panel the view holds still however the mouse moves; a drag that went down on
        // the world behind the panel (the store's gun preview) still moves.
        if (!flow.viewBlocked() || ui.worldPress()) input.onMouseMotion(delta.x, delta.y);
        ui.pointerMove(UiSystem::fromTopLeft(pixel, window->drawableSize()));
    };
    events.wheel = [&](float notches) { input.onMouseWheel(notches); };
    events.mouseButton = [&](MouseButton b, bool down, Vec2 pixel) {
        const Vec2 p = UiSystem::fromTopLeft(pixel, window->drawableSize());
        if (ads.fullScreenShowing()) {
            if (!down && b == MouseButton::Left) ads.clickFullScreenAt(p);
            return;
        }
        if (down && ads.clickBanner(p)) return;
        if (game::SettingsScreen::takeMouseButton(game.world(), b, down)) return;
        if (b == MouseButton::Left) {
            if (down) {
                ui.pointerDown(p);
                if (ui.isPointerOverUi(p)) return;  // a press on the UI is not a shot
            } else {
                ui.pointerUp(p);
            }
        }
        if (down && flow.viewBlocked()) return;  // no shots behind a panel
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

    // --frames and --seconds count simulation steps, as they do headless.
    const long long stepLimit =
        cli.frames >= 0 ? cli.frames : (cli.seconds >= 0 ? static_cast<long long>(cli.seconds * 60.0) : -1);
    long long steps = 0;
    double played = 0.0;  // seconds of play, for --screenshot-at
    bool relativeMouse = false;
    // --autopilot in a window: watch the bot play (it presses the menu's button, then plays).
    std::unique_ptr<Autopilot> pilot = cli.autopilot ? std::make_unique<Autopilot>(game) : nullptr;
    std::unique_ptr<MenuPilot> menuPilot = cli.autopilot ? std::make_unique<MenuPilot>(game) : nullptr;
    // The world steps at the same fixed rate as every headless run; the display draws between
    // the last two steps.
    FixedStepClock clock(options.step, kMaxCatchUpSteps);
    PoseInterpolator poses;
    DisplaySettings display;
    double last = window->seconds();
    bool screenshotTaken = false;
    // --screenshot-at alone stops the run once its picture is taken.
    const bool stopAtShot = cli.screenshotAt >= 0 && stepLimit < 0;
    while (!quit && !Platform::quitRequested() && (stepLimit < 0 || steps < stepLimit) &&
           !(stopAtShot && screenshotTaken)) {
        display.apply(*window, game::PlayerSettings::of(game.world()));
        flow.refresh(game.world(), window->drawableSize(), ads.fullScreenShowing());
        window->pollEvents(events);
        const double now = window->seconds();
        int due = clock.advance(now - last);
        last = now;
        if (stepLimit >= 0) due = static_cast<int>(std::min<long long>(due, stepLimit - steps));
        const Vec2 screen = window->drawableSize();
        ads.setScreen(screen, 1.0f);
        for (int i = 0; i < due; ++i) {
            if (i == due - 1) rememberDrawnPoses(poses, game.world());
            pad.feed(input, flow.viewBlocked());
            if (pilot) {
                menuPilot->update();
                pilot->update();
            }
            game.frame();
            ++steps;
            if (pilot) {
                for (const std::string& line : menuPilot->takeLines()) std::cout << "autopilot: " << line << "\n";
                for (const AutopilotEvent& e : pilot->takeEvents()) std::cout << "autopilot: " << e.text << "\n";
            }
        }
        flow.refresh(game.world(), screen, ads.fullScreenShowing());
        // In play the mouse steers the view (captured, no cursor); panels, menus, pauses and
        // adverts give the cursor back.
        const bool wantRelative = !flow.viewBlocked();
        if (wantRelative != relativeMouse) window->setRelativeMouse(relativeMouse = wantRelative);
        ViewOptions view;
        view.poses = &poses;
        view.alpha = clock.alpha();
        view.hidden = flow.hiddenCrosshair();
        view.focused = flow.viewBlocked() ? flow.focusedButton() : nullptr;
        view.colliders = cli.debugColliders;
        drawWorld(renderer, game.world(), screen, view);
        drawAdverts(renderer, ads.views());
        display.drawFrameRate(renderer, screen);
        renderer.endFrame();
        played = static_cast<double>(steps) * options.step;
        const bool shotDue = cli.screenshotAt >= 0 ? played >= cli.screenshotAt
                                                   : steps == std::max<long long>(1, stepLimit);
        if (!cli.screenshot.empty() && !screenshotTaken && shotDue) {
            window->savePng(cli.screenshot);
            screenshotTaken = true;
        }
        window->swap();
        display.pace(*window);
    }
    if (!cli.screenshot.empty() && !screenshotTaken && cli.screenshotAt < 0 && stepLimit < 0)
        window->savePng(cli.screenshot);
    return 0;
}

}  // namespace sortie
