/*
 * Keeps debug lines in one process-wide list until their time runs out. line() filters and
 * appends, lines() exposes the list for drawing, and endFrame() then ages it.
 */
#include "engine/platform/DebugDraw.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

struct DebugState {
    std::vector<DebugLine> lines;
    std::size_t dropped = 0;
};

DebugState& state() {
    static DebugState s;
    return s;
}

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

void DebugDraw::line(const Vec3& from, const Vec3& to, const Color& color, float duration,
                     bool depthTest) {
    if (!finite(from) || !finite(to)) return;
    DebugState& s = state();
    if (s.lines.size() >= kMaxLines) {
        ++s.dropped;
        return;
    }
    // An infinite or NaN duration would never count down to 0, so it becomes a one-frame line.
    s.lines.push_back({from, to, color, std::isfinite(duration) ? duration : 0.0f, depthTest});
}

void DebugDraw::ray(const Vec3& origin, const Vec3& direction, const Color& color, float duration,
                    bool depthTest) {
    line(origin, origin + direction, color, duration, depthTest);
}

// A live reference: recording another line may reallocate the list and invalidate iterators into
// it.
const std::vector<DebugLine>& DebugDraw::lines() {
    return state().lines;
}

void DebugDraw::endFrame(float deltaSeconds) {
    auto& lines = state().lines;
    // With 0.02 s frames, a 0.05 s line goes 0.03, 0.01, -0.01 and is drawn three times.
    for (DebugLine& l : lines) l.remaining -= deltaSeconds;
    // A line of duration d has been drawn in every frame that started within d seconds of it.
    std::erase_if(lines, [](const DebugLine& l) { return l.remaining <= 0.0f; });
}

void DebugDraw::clear() {
    state().lines.clear();
    state().dropped = 0;
}

std::size_t DebugDraw::droppedCount() {
    return state().dropped;
}

}  // namespace engine
