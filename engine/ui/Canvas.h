#pragma once
// The root of a user interface: everything below it is laid out against the screen and drawn
// over the 3D view. Root canvases draw in order of sortingOrder (higher on top); a Canvas below
// another Canvas is laid out and drawn as part of the outer one.

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/Types.h"

namespace engine {

enum class CanvasScaleMode : int {
    ConstantPixelSize,    // one canvas unit = scaleFactor × density pixels
    ScaleWithScreenSize,  // canvas units follow referenceResolution, matched by matchWidthOrHeight
};

class Canvas final : public Behaviour {
public:
    // Canvas units to pixels for a screen of `screenSize` pixels and `density` pixels per point.
    float scaleFor(Vec2 screenSize, float density = 1.0f) const;

    Vec2 referenceResolution() const { return referenceResolution_; }
    void setReferenceResolution(Vec2 r) { referenceResolution_ = r; }
    CanvasScaleMode scaleMode() const { return scaleMode_; }
    void setScaleMode(CanvasScaleMode m) { scaleMode_ = m; }
    // 0 matches the width, 1 the height, between blends the two (logarithmically).
    float matchWidthOrHeight() const { return matchWidthOrHeight_; }
    void setMatchWidthOrHeight(float m) { matchWidthOrHeight_ = m; }
    float scaleFactor() const { return scaleFactor_; }
    void setScaleFactor(float f) { scaleFactor_ = f; }
    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int order) { sortingOrder_ = order; }

    static void describe(TypeBuilder<Canvas>& b);

private:
    Vec2 referenceResolution_{1280.0f, 720.0f};  // canvas units
    CanvasScaleMode scaleMode_ = CanvasScaleMode::ScaleWithScreenSize;
    float matchWidthOrHeight_ = 0.5f;  // 0..1
    float scaleFactor_ = 1.0f;         // ConstantPixelSize only
    int sortingOrder_ = 0;             // higher draws on top
};

}  // namespace engine
