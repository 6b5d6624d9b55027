/*
 * Works out how many pixels one canvas unit covers, either from a fixed factor or by comparing the
 * screen with a reference resolution.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/math/Math.h"

namespace engine {

float Canvas::scaleFor(Vec2 screenSize, float density) const {
    if (scaleMode_ == CanvasScaleMode::ConstantPixelSize) return scaleFactor_ * density;
    // A zero or negative size has no usable logarithm, so the scale falls back to 1.
    if (referenceResolution_.x <= 0.0f || referenceResolution_.y <= 0.0f || screenSize.x <= 0.0f ||
        screenSize.y <= 0.0f)
        return 1.0f;
    // Blending in log space keeps a 2× wider and 2× taller screen symmetric around 1.
    const float logWidth = std::log2(screenSize.x / referenceResolution_.x);
    const float logHeight = std::log2(screenSize.y / referenceResolution_.y);
    // Against 1280×720, a 2560×720 screen gives logs 1 and 0; matched at 0.5, the scale is about
    // 1.41.
    return std::exp2(math::lerp(logWidth, logHeight, matchWidthOrHeight_));
}

void Canvas::describe(TypeBuilder<Canvas>& b) {
    b.field("referenceResolution", &Canvas::referenceResolution_)
        .enumField("scaleMode", &Canvas::scaleMode_, {"ConstantPixelSize", "ScaleWithScreenSize"})
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight_)
        .field("scaleFactor", &Canvas::scaleFactor_)
        .field("sortingOrder", &Canvas::sortingOrder_);
}

}  // namespace engine
