#pragma once
// Debug lines that game code records for the windowed build to draw (the headless build only
// records them, so tests can look). A line with duration 0 lasts one frame; a longer one lasts
// that many seconds of frame time. Main thread only.

#include <cstddef>
#include <vector>

#include "engine/math/Types.h"

namespace engine {

struct DebugLine {
    Vec3 from;
    Vec3 to;
    Color color;
    float remaining;  // seconds left; <= 0: drawn this frame, then dropped
    bool depthTest;   // false: drawn on top of everything
};

class DebugDraw {
public:
    // Past this many live lines new ones are dropped (a runaway caller cannot exhaust memory).
    static constexpr std::size_t kMaxLines = 65536;

    // Lines with a non-finite coordinate are dropped.
    static void line(const Vec3& from, const Vec3& to, const Color& color = Color(1.0f),
                     float duration = 0.0f, bool depthTest = true);
    // From origin to origin + direction: the direction's length is the ray's length.
    static void ray(const Vec3& origin, const Vec3& direction, const Color& color = Color(1.0f),
                    float duration = 0.0f, bool depthTest = true);

    static const std::vector<DebugLine>& lines();
    // Called once per frame after drawing: ages every line by the frame step and drops those
    // whose time is up.
    static void endFrame(float deltaSeconds);
    static void clear();
    static std::size_t droppedCount();  // lines refused by the limit since the last clear()
};

}  // namespace engine
