#pragma once
// An on-screen button that holds an action ("Fire", "Aim", "Reload", "Jump", "Crouch",
// "Grenade", "Use", "CameraToggle", "Pause") as the key or mouse button bound to it would.
//
// Held while a finger that landed on it stays down, even if the finger slides off (a thumb on
// the fire button drifts). A tap that lands and lifts between two frames still holds the action
// for one frame, so it is never lost. In toggle mode (handy for aim) each tap flips the action
// between held and released instead.
//
// Game code may hide the button's object (the fire button under auto fire): a hidden button
// feeds nothing, so its action reads released, and it forgets its fingers and toggle state.

#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "kit/touch/TouchWidget.h"

namespace kit {

class TouchButton final : public TouchWidget {
public:
    std::string action = "Fire";
    bool toggle = false;  // each tap flips the action on or off

    // Whether the button holds its action now (a finger on it, a pending tap, or toggled on).
    bool isHeld() const { return !fingers_.empty() || tapPending_ || (toggle && on_); }
    // Toggle mode: sets the state without a tap (game code turning aim off, say).
    void setOn(bool on) { on_ = on; }
    bool isOn() const { return on_; }

    bool fingerDown(std::int64_t finger, engine::Vec2 point, float pixelsPerUnit) override;
    void fingerMove(std::int64_t finger, engine::Vec2 point) override;
    void fingerUp(std::int64_t finger) override;
    void releaseFingers() override;
    void Update() override;

    static void describe(engine::TypeBuilder<TouchButton>& b);

private:
    std::vector<std::int64_t> fingers_;  // momentary mode: the fingers down on it
    bool tapPending_ = false;            // pressed since the last Update
    bool on_ = false;                    // toggle mode
};

}  // namespace kit
