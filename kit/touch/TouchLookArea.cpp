/*
 * Collects drag and pinch distances in pixels as fingers move, then converts and feeds them to
 * virtual input once per Update. fingerMove adds to pendingLook_ with one finger down and to
 * pendingZoom_ with two; Update divides by the scale and empties both. Because moves only add up,
 * several between two frames count in full.
 */
#include "kit/touch/TouchLookArea.h"

#include <algorithm>

#include "engine/input/VirtualInput.h"

namespace kit {

bool TouchLookArea::fingerDown(std::int64_t finger, engine::Vec2 point, float pixelsPerUnit) {
    if (fingers_.size() >= 2) return false;
    if (fingers_.empty()) scale_ = pixelsPerUnit > 0.0f ? pixelsPerUnit : 1.0f;
    fingers_.push_back(Finger{finger, point});
    return true;
}

void TouchLookArea::fingerMove(std::int64_t finger, engine::Vec2 point) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == finger; });
    if (it == fingers_.end()) return;
    if (fingers_.size() == 1) {
        pendingLook_ += point - it->point;
        it->point = point;
        return;
    }
    // Measured before and after the move: fingers at (100, 100) and (300, 100), the second going
    // to (400, 100), widen from 200 to 300 with the midpoint height unchanged, so 100 is added.
    const auto spread = [this] { return glm::distance(fingers_[0].point, fingers_[1].point); };
    const auto midY = [this] { return (fingers_[0].point.y + fingers_[1].point.y) * 0.5f; };
    const float spreadBefore = spread();
    const float midBefore = midY();
    it->point = point;
    pendingZoom_ += (spread() - spreadBefore) + (midY() - midBefore);
}

void TouchLookArea::fingerUp(std::int64_t finger) {
    std::erase_if(fingers_, [&](const Finger& f) { return f.id == finger; });
}

void TouchLookArea::releaseFingers() {
    fingers_.clear();
    pendingLook_ = engine::Vec2{0.0f};
    pendingZoom_ = 0.0f;
}

void TouchLookArea::Update() {
    const engine::Vec2 look = pendingLook_ / scale_ * sensitivity;
    const float zoom = pendingZoom_ / scale_ * zoomSensitivity;
    // Emptied before the null check, so movement made while there is no virtual input is dropped
    // instead of arriving later as a jump.
    pendingLook_ = engine::Vec2{0.0f};
    pendingZoom_ = 0.0f;
    engine::VirtualInput* in = virtualInput();
    if (!in) return;
    if (look.x != 0.0f) in->feedAxis(horizontalAxis, look.x);
    if (look.y != 0.0f) in->feedAxis(verticalAxis, look.y);
    if (zoom != 0.0f) in->feedAxis(zoomAxis, zoom);
}

void TouchLookArea::describe(engine::TypeBuilder<TouchLookArea>& b) {
    b.field("horizontalAxis", &TouchLookArea::horizontalAxis)
        .field("verticalAxis", &TouchLookArea::verticalAxis)
        .field("zoomAxis", &TouchLookArea::zoomAxis)
        .field("sensitivity", &TouchLookArea::sensitivity)
        .field("zoomSensitivity", &TouchLookArea::zoomSensitivity);
}

}  // namespace kit
