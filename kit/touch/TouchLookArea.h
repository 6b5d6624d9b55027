#pragma once
// The look area. One finger dragging in it feeds "Mouse X" and "Mouse Y" by the drag since the
// last frame, in canvas units × `sensitivity` (right and up positive, as the mouse's axes), so
// the feel does not depend on the screen's pixel density. The default 0.1 matches the mouse's
// 0.1 per pixel at the canvas's reference resolution.
//
// A second finger turns the gesture into a zoom, fed to "Mouse Scroll Wheel" and no look: the
// change of the distance between the fingers plus the vertical movement of their midpoint, in
// canvas units × `zoomSensitivity`. Spreading the fingers apart (or dragging both up) is
// positive, as turning the wheel away from the user: the third-person camera zooms in.
// Pinching them together (or dragging both down) is negative: it zooms out. When one of the two
// lifts, the other goes on looking from where it is.

#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "kit/touch/TouchWidget.h"

namespace kit {

class TouchLookArea final : public TouchWidget {
public:
    std::string horizontalAxis = "Mouse X";
    std::string verticalAxis = "Mouse Y";
    std::string zoomAxis = "Mouse Scroll Wheel";
    float sensitivity = 0.1f;       // look axis units per canvas unit dragged
    float zoomSensitivity = 0.005f; // zoom axis units per canvas unit of spread or drag

    int fingerCount() const { return static_cast<int>(fingers_.size()); }

    bool fingerDown(std::int64_t finger, engine::Vec2 point, float pixelsPerUnit) override;
    void fingerMove(std::int64_t finger, engine::Vec2 point) override;
    void fingerUp(std::int64_t finger) override;
    void releaseFingers() override;
    void Update() override;

    static void describe(engine::TypeBuilder<TouchLookArea>& b);

private:
    struct Finger {
        std::int64_t id;
        engine::Vec2 point;  // pixels
    };
    std::vector<Finger> fingers_;  // at most two
    float scale_ = 1.0f;           // pixels per canvas unit, from the first finger
    engine::Vec2 pendingLook_{0.0f};  // pixels dragged since the last Update
    float pendingZoom_ = 0.0f;        // pixels of spread and midpoint rise since the last Update
};

}  // namespace kit
