/*
 * Holds an image's fill amount within 0..1 on both write and read, because `describe` exposes the
 * raw field, which can be written without the setter.
 */
#include "engine/ui/Image.h"

#include <cmath>

#include "engine/math/Math.h"

namespace engine {

namespace {
float heldFill(float amount) {
    // NaN is tested first because it fails every ordered comparison a clamp relies on.
    return std::isnan(amount) ? 0.0f : math::clamp01(amount);
}
}  // namespace

float Image::fillAmount() const {
    return heldFill(fillAmount_);
}

void Image::setFillAmount(float amount) {
    fillAmount_ = heldFill(amount);
}

void Image::describe(TypeBuilder<Image>& b) {
    b.color("color", &Image::color_)
        .field("sprite", &Image::sprite_)
        .enumField("fillMethod", &Image::fillMethod_, {"None", "Horizontal", "Vertical", "Radial"})
        .field("fillAmount", &Image::fillAmount_)
        .field("raycastTarget", &Image::raycastTarget_)
        .op("SetFillAmount", &Image::setFillAmount);
}

}  // namespace engine
