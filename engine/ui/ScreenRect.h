#pragma once
// A rectangle on the screen in pixels. Screen space has its origin at the bottom-left corner
// of the window with y pointing up (as OpenGL's viewport); pointer positions given to the UI
// use the same space (see UiSystem::fromTopLeft for window-system coordinates).

#include "engine/math/Types.h"

namespace engine {

struct ScreenRect {
    Vec2 min{0.0f};   // bottom-left corner, pixels
    Vec2 size{0.0f};  // width and height, pixels (never negative after layout)

    Vec2 max() const { return min + size; }
    Vec2 center() const { return min + size * 0.5f; }
    // Edges count as inside, so adjacent rects share their border pixels' hits with the top one.
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }

    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

}  // namespace engine
