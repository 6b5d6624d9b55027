/*
 * Turns the offset of one finger into two axis values and moves a knob to match. fingerDown fixes
 * the origin and scale, fingerMove stores the latest point, and Update computes and feeds the
 * value each frame, so a thumb held still keeps steering. Lifting or releasing zeroes the value
 * and recentres the knob.
 */
#include "kit/touch/TouchStick.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/input/VirtualInput.h"
#include "engine/ui/Rect.h"
#include "engine/ui/UiSystem.h"

namespace kit {

engine::Vec2 TouchStick::deflection(engine::Vec2 offset, float radius, float deadZone) {
    // Written as negated comparisons so that NaN settings also give zero; past this line the
    // divisors radius and 1 - dz are above zero.
    if (!(radius > 0.0f) || !(deadZone < 1.0f)) return engine::Vec2{0.0f};
    const engine::Vec2 v = offset / radius;
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    const float dz = deadZone > 0.0f ? deadZone : 0.0f;
    if (!(length > dz)) return engine::Vec2{0.0f};
    const float held = length > 1.0f ? 1.0f : length;
    // With radius 100, dead zone 0.2 and offset (60, 0), length is 0.6 and the result is (0.6 -
    // 0.2) / 0.8 = 0.5 along x; output rises from 0 at the dead zone's edge to 1 at the radius.
    return v / length * ((held - dz) / (1.0f - dz));
}

bool TouchStick::fingerDown(std::int64_t finger, engine::Vec2 point, float pixelsPerUnit) {
    if (hasFinger_) return false;  // one thumb per stick
    hasFinger_ = true;
    finger_ = finger;
    scale_ = pixelsPerUnit > 0.0f ? pixelsPerUnit : 1.0f;
    current_ = point;
    centre_ = point;
    if (engine::UiSystem* ui = world().service<engine::UiSystem>())
        if (const engine::UiElement* e = ui->elementOf(gameObject())) centre_ = e->rect.center();
    origin_ = floating ? point : centre_;
    return true;
}

void TouchStick::fingerMove(std::int64_t finger, engine::Vec2 point) {
    if (hasFinger_ && finger == finger_) current_ = point;
}

void TouchStick::fingerUp(std::int64_t finger) {
    if (hasFinger_ && finger == finger_) releaseFingers();
}

void TouchStick::releaseFingers() {
    hasFinger_ = false;
    finger_ = -1;
    value_ = engine::Vec2{0.0f};
    placeKnob(engine::Vec2{0.0f});
}

void TouchStick::Update() {
    if (!hasFinger_) return;
    const engine::Vec2 offset = (current_ - origin_) / scale_;  // canvas units
    value_ = deflection(offset, radius, deadZone);

    const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    const engine::Vec2 shown = length > radius && length > 0.0f ? offset * (radius / length) : offset;
    // The first term can be nonzero only for a floating stick, whose origin is where the finger
    // landed; the knob is placed relative to the rect's centre.
    placeKnob((origin_ - centre_) / scale_ + shown);

    engine::VirtualInput* in = virtualInput();
    if (!in) return;
    if (value_.x != 0.0f) in->feedAxis(horizontalAxis, value_.x);
    if (value_.y != 0.0f) in->feedAxis(verticalAxis, value_.y);
}

void TouchStick::placeKnob(engine::Vec2 unitsFromCentre) {
    if (engine::Rect* r = knob.get()) r->setAnchoredPosition(unitsFromCentre);
}

void TouchStick::describe(engine::TypeBuilder<TouchStick>& b) {
    b.field("horizontalAxis", &TouchStick::horizontalAxis)
        .field("verticalAxis", &TouchStick::verticalAxis)
        .field("radius", &TouchStick::radius)
        .field("deadZone", &TouchStick::deadZone)
        .field("floating", &TouchStick::floating)
        .field("knob", &TouchStick::knob);
}

}  // namespace kit
