#pragma once
// Input fed by code each frame: the on-screen touch controls (sticks, buttons, the pinch that
// feeds "Mouse Scroll Wheel") and anything else that is not a device.
//
// A value lasts one frame: what is fed before frame N's InputSystem::beginFrame() (typically
// during frame N-1's updates) is in force during frame N and gone in N+1 unless fed again. A
// control that is held down feeds every frame; one that stops feeding reads released, so a
// control destroyed mid-touch can never leave an action stuck down.
// Several feeds of one axis in a frame keep the value of largest magnitude; an action fed held
// once in a frame is held.

#include <string_view>
#include <vector>

namespace engine {

class InputSystem;

class VirtualInput {
public:
    VirtualInput(const VirtualInput&) = delete;
    VirtualInput& operator=(const VirtualInput&) = delete;

    // Return false and log a warning for names the input system does not have, or a value that
    // is not finite. Feeding held = false is allowed and changes nothing.
    bool feedAction(std::string_view action, bool held = true);
    bool feedAxis(std::string_view axis, float value);

private:
    friend class InputSystem;
    explicit VirtualInput(const InputSystem& owner) : owner_(owner) {}

    void beginFrame();
    bool actionHeld(int action) const;
    bool axisActive(int axis, float& value) const;

    const InputSystem& owner_;
    std::vector<char> pendingActions_, actions_;  // by action index
    std::vector<char> pendingAxisSet_, axisSet_;  // by axis index
    std::vector<float> pendingAxes_, axes_;       // by axis index
};

}  // namespace engine
