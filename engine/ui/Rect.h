#pragma once
// Where a UI object sits inside its parent's rectangle. Anchors are fractions of the parent
// (0,0 = bottom-left, 1,1 = top-right); positions and sizes are canvas units, which the
// canvas scales to pixels. With both anchors at one point the object has a fixed size
// (sizeDelta) at anchoredPosition from that point; with anchors apart it stretches, and
// sizeDelta is added to the anchored span.
//
// UI objects without a Rect take their parent's rectangle.

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/ScreenRect.h"

namespace engine {

class Rect final : public Component {
public:
    Vec2 anchorMin() const { return anchorMin_; }
    void setAnchorMin(Vec2 a) { anchorMin_ = a; }
    Vec2 anchorMax() const { return anchorMax_; }
    void setAnchorMax(Vec2 a) { anchorMax_ = a; }
    Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 p) { pivot_ = p; }
    Vec2 anchoredPosition() const { return anchoredPosition_; }
    void setAnchoredPosition(Vec2 p) { anchoredPosition_ = p; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(Vec2 s) { sizeDelta_ = s; }

    // This rect inside `parent` (pixels) with `scale` pixels per canvas unit. A negative size
    // (sizeDelta shrinking past the anchored span) collapses to zero about the pivot.
    ScreenRect computeIn(const ScreenRect& parent, float scale) const;

    // Result of the last UiSystem::layout that reached this object.
    const ScreenRect& screenRect() const { return screenRect_; }

    static void describe(TypeBuilder<Rect>& b);

private:
    friend class UiSystem;

    Vec2 anchorMin_{0.5f};         // fraction of the parent
    Vec2 anchorMax_{0.5f};         // fraction of the parent
    Vec2 pivot_{0.5f};             // fraction of this rect
    Vec2 anchoredPosition_{0.0f};  // canvas units, pivot from the anchor point
    Vec2 sizeDelta_{100.0f};       // canvas units, added to the anchored span

    ScreenRect screenRect_;  // not a setting: written by layout
};

}  // namespace engine
