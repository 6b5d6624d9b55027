/*
 * Carries the player's display settings over to the window, holds the loop to the frame cap and
 * measures the rate reached. apply() keeps the cap and the display switch, so the other two
 * methods need no access to the settings; pace() computes the figure that drawFrameRate() prints.
 * A negative start time means that no frame has been timed yet.
 */
#include "apps/sortie/DisplaySettings.h"

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "engine/window/Renderer.h"
#include "engine/window/Window.h"
#include "game/settings/PlayerSettings.h"

namespace sortie {

using game::Setting;

namespace {
// The display counts frames over this long before it shows a new figure.
constexpr double kRateWindowSeconds = 0.5;
}  // namespace

void DisplaySettings::apply(engine::Window& window, const game::PlayerSettings& settings) {
    if (settings.revision() == applied_) return;
    applied_ = settings.revision();
    const bool full = settings.isOn(Setting::Fullscreen);
    if (!full) {
        const game::Resolution r = settings.resolution();
        window.setFullscreen(false);
        window.setSize(r.width, r.height);
    } else {
        window.setFullscreen(true);
    }
    window.setVsync(settings.isOn(Setting::VSync));
    cap_ = settings.frameCap();
    show_ = settings.isOn(Setting::FrameRate);
}

void DisplaySettings::pace(engine::Window& window) {
    double now = window.seconds();
    if (cap_ > 0 && frameStart_ >= 0.0) {
        // Sleep most of what is left, then spin the last millisecond: sleeps overshoot.
        const double due = frameStart_ + 1.0 / cap_;
        // At a cap of 50 a frame is due 20 ms after the last. With 10 ms left this sleeps about 9
        // and spins the rest; with 2 ms or less it only spins.
        if (due - now > 0.002)
            std::this_thread::sleep_for(std::chrono::duration<double>(due - now - 0.001));
        while ((now = window.seconds()) < due) std::this_thread::yield();
    }
    // Counting from the actual time, not from the due time, means a late frame is not made up for
    // by shorter ones.
    frameStart_ = now;
    if (windowStart_ < 0.0) windowStart_ = now;
    ++framesInWindow_;
    if (now - windowStart_ >= kRateWindowSeconds) {
        // Divides by the time really elapsed: 26 frames in 0.52 s give 50.
        fps_ = static_cast<float>(framesInWindow_ / (now - windowStart_));
        windowStart_ = now;
        framesInWindow_ = 0;
    }
}

void DisplaySettings::drawFrameRate(engine::Renderer& renderer, engine::Vec2 screen) const {
    if (!show_) return;
    const std::string text = std::to_string(static_cast<int>(std::lround(fps_))) + " FPS";
    const float size = std::max(16.0f, screen.y * 0.025f);
    const engine::ScreenRect box{{8.0f, screen.y - size * 1.6f - 4.0f}, {size * 6.0f, size * 1.6f}};
    renderer.drawRect(box, engine::Color(0.0f, 0.0f, 0.0f, 0.55f));
    renderer.drawText(text, box, size, engine::Color(0.6f, 1.0f, 0.6f, 1.0f),
                      engine::TextAlign::Center, engine::TextVAlign::Middle);
}

}  // namespace sortie
