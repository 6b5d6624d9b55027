#pragma once
// A value between minValue and maxValue, set by dragging along the widget's rectangle.
// onValueChanged gets the new value (a float) each time the value actually changes.

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

enum class SliderDirection : int { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider final : public Selectable {
public:
    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    bool wholeNumbers() const { return wholeNumbers_; }
    // Each re-applies the current value to the new range, notifying if that changes it.
    void setMinValue(float v);
    void setMaxValue(float v);
    void setWholeNumbers(bool on);

    // Always within the range (and whole when wholeNumbers), also after a loader wrote the
    // field directly.
    float value() const;
    // Holds `v` to the range; invokes onValueChanged only when the held value differs.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    // The value as a fraction of the range (0 when the range is empty).
    float normalizedValue() const;
    void setNormalizedValue(float t);

    SliderDirection direction() const { return direction_; }
    void setDirection(SliderDirection d) { direction_ = d; }

    Event& onValueChanged() { return onValueChanged_; }
    const Event& onValueChanged() const { return onValueChanged_; }

    static void describe(TypeBuilder<Slider>& b);

private:
    float held(float v) const;
    void set(float v, bool notify);
    void apply(float v, float previous, bool notify);

    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    bool wholeNumbers_ = false;  // values are rounded to integers
    float value_ = 0.0f;         // read through value()
    SliderDirection direction_ = SliderDirection::LeftToRight;
    Event onValueChanged_;  // invoked with the new value (float)
};

}  // namespace engine
