/*
 * Turns anchors, pivot and canvas-unit offsets into a pixel rectangle inside the parent.
 */
#include "engine/ui/Rect.h"

#include <algorithm>

namespace engine {

ScreenRect Rect::computeIn(const ScreenRect& parent, float scale) const {
    const Vec2 spanMin = parent.min + anchorMin_ * parent.size;
    const Vec2 spanMax = parent.min + anchorMax_ * parent.size;
    // With an 800-pixel parent, scale 2 and default fields, the pivot lands at 400, the size is
    // 200 and the rectangle starts at 300.
    const Vec2 pivotAt = spanMin + (spanMax - spanMin) * pivot_ + anchoredPosition_ * scale;
    const Vec2 size = glm::max(spanMax - spanMin + sizeDelta_ * scale, Vec2{0.0f});
    return ScreenRect{pivotAt - size * pivot_, size};
}

void Rect::describe(TypeBuilder<Rect>& b) {
    b.field("anchorMin", &Rect::anchorMin_)
        .field("anchorMax", &Rect::anchorMax_)
        .field("pivot", &Rect::pivot_)
        .field("anchoredPosition", &Rect::anchoredPosition_)
        .field("sizeDelta", &Rect::sizeDelta_);
}

}  // namespace engine
