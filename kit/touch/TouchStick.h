#pragma once
// The movement stick. A finger that lands in the stick's rect drives two axes (by default
// "Horizontal" and "Vertical", as A/D and S/W do) by its offset from an origin, over `radius`:
// right and up are positive. The origin is where the finger landed (floating) or the rect's
// centre. The deflection is held to the unit circle, so each axis stays within -1..1;
// deflections shorter than `deadZone` read 0 and the rest is rescaled so that the value rises
// from 0 at the dead zone's edge. Lifting the finger returns both axes to 0.

#include <string>

#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "kit/touch/TouchWidget.h"

namespace engine {
class Rect;
}

namespace kit {

class TouchStick final : public TouchWidget {
public:
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    float radius = 100.0f;           // canvas units from the origin to full deflection
    float deadZone = 0.15f;          // fraction of the radius that reads 0
    bool floating = true;            // origin at the touch start; false: at the rect's centre
    // Optional: a child rect anchored at the stick's centre, moved to show the finger (held to
    // the radius).
    engine::Ref<engine::Rect> knob;

    // This frame's axis values (0, 0 when no finger is on the stick).
    engine::Vec2 value() const { return value_; }
    bool engaged() const { return hasFinger_; }

    // The axis values for an offset of `offset` over `radius` (same units).
    static engine::Vec2 deflection(engine::Vec2 offset, float radius, float deadZone);

    bool fingerDown(std::int64_t finger, engine::Vec2 point, float pixelsPerUnit) override;
    void fingerMove(std::int64_t finger, engine::Vec2 point) override;
    void fingerUp(std::int64_t finger) override;
    void releaseFingers() override;
    void Update() override;

    static void describe(engine::TypeBuilder<TouchStick>& b);

private:
    void placeKnob(engine::Vec2 unitsFromCentre);

    bool hasFinger_ = false;
    std::int64_t finger_ = -1;
    engine::Vec2 origin_{0.0f};   // pixels
    engine::Vec2 centre_{0.0f};   // the rect's centre at touch start, pixels
    engine::Vec2 current_{0.0f};  // the finger, pixels
    float scale_ = 1.0f;          // pixels per canvas unit
    engine::Vec2 value_{0.0f};
};

}  // namespace kit
