/*
 * Keeps a slider's value within its range and reports changes. Reads pass the stored number
 * through held(). Writes end in apply(), which stores the held result and, if asked to, notifies
 * when it differs from the previous value.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Math.h"

namespace engine {

float Slider::held(float v) const {
    const float lo = std::min(minValue_, maxValue_);
    const float hi = std::max(minValue_, maxValue_);
    // NaN would pass through a clamp, so it becomes the lower limit.
    if (std::isnan(v)) return lo;
    v = math::clamp(v, lo, hi);
    // Rounding can leave the range, hence the second clamp: in 0 to 2.6, 2.6 rounds to 3 and
    // returns to 2.6.
    if (wholeNumbers_) v = math::clamp(std::round(v), lo, hi);
    return v;
}

float Slider::value() const {
    return held(value_);
}

void Slider::apply(float v, float previous, bool notify) {
    value_ = held(v);
    if (notify && value_ != previous) onValueChanged_.invoke(value_);
}

void Slider::set(float v, bool notify) {
    // Compares with the held value, not the raw field: with 5 loaded into a 0 to 1 range, setting
    // 1 does not notify.
    apply(v, value(), notify);
}

void Slider::setValue(float v) {
    set(v, true);
}
void Slider::setValueWithoutNotify(float v) {
    set(v, false);
}

// Range changes compare with the value held under the old range.
void Slider::setMinValue(float v) {
    const float before = value();
    minValue_ = v;
    apply(before, before, true);
}

void Slider::setMaxValue(float v) {
    const float before = value();
    maxValue_ = v;
    apply(before, before, true);
}

void Slider::setWholeNumbers(bool on) {
    const float before = value();
    wholeNumbers_ = on;
    apply(before, before, true);
}

float Slider::normalizedValue() const {
    if (maxValue_ == minValue_) return 0.0f;
    return math::clamp01((value() - minValue_) / (maxValue_ - minValue_));
}

void Slider::setNormalizedValue(float t) {
    setValue(math::lerpUnclamped(minValue_, maxValue_, math::clamp01(t)));
}

void Slider::describe(TypeBuilder<Slider>& b) {
    b.field("minValue", &Slider::minValue_)
        .field("maxValue", &Slider::maxValue_)
        .field("wholeNumbers", &Slider::wholeNumbers_)
        .field("value", &Slider::value_)
        .enumField("direction", &Slider::direction_,
                   {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"})
        .field("onValueChanged", &Slider::onValueChanged_)
        .op("SetValue", &Slider::setValue);
}

}  // namespace engine
