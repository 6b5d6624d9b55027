#pragma once
// The player's display settings on the desktop window: fullscreen, the window's resolution,
// vertical sync, the frame cap and the frame-rate display. The windowed loop calls apply() each
// displayed frame (it acts only when the settings changed), pace() after each swap and
// drawFrameRate() before the frame ends.

#include <cstdint>

#include "engine/math/Types.h"

namespace engine {
class Renderer;
class Window;
}  // namespace engine
namespace game {
class PlayerSettings;
}

namespace sortie {

class DisplaySettings {
public:
    void apply(engine::Window& window, const game::PlayerSettings& settings);
    // Holds the loop to the frame cap (0: no cap) and counts the frame for the display.
    void pace(engine::Window& window);
    void drawFrameRate(engine::Renderer& renderer, engine::Vec2 screen) const;

    // Frames per second over the last half second or so.
    float frameRate() const { return fps_; }

private:
    std::uint64_t applied_ = 0;
    int cap_ = 0;
    bool show_ = false;
    double frameStart_ = -1.0;
    double windowStart_ = -1.0;
    int framesInWindow_ = 0;
    float fps_ = 0.0f;
};

}  // namespace sortie
