#pragma once
// Base of the on-screen controls that own fingers (stick, look area, buttons). TouchControls
// hands a finger to the widget it lands on; the widget keeps it until it lifts, wherever it
// moves in the meantime. Widgets feed the input system's virtual input from their Update, so a
// widget that is hidden or destroyed mid-touch simply stops feeding and its action reads
// released.
//
// Points are screen pixels, origin bottom-left, y up (engine/ui/ScreenRect.h).

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Types.h"

namespace engine {
class VirtualInput;
}

namespace kit {

class TouchWidget : public engine::Behaviour {
public:
    // A finger landed on this widget. `pixelsPerUnit` is the widget's canvas scale at that
    // moment. False refuses it (the widget is full): the finger is then ignored until it lifts.
    virtual bool fingerDown(std::int64_t finger, engine::Vec2 point, float pixelsPerUnit) = 0;
    virtual void fingerMove(std::int64_t finger, engine::Vec2 point) = 0;
    virtual void fingerUp(std::int64_t finger) = 0;
    // Lets go of every finger and forgets pending input, without acting.
    virtual void releaseFingers() = 0;

    void OnDisable() override { releaseFingers(); }

protected:
    TouchWidget() = default;
    // The world's input system's virtual channel; null when the world has no input system.
    engine::VirtualInput* virtualInput() const;
};

}  // namespace kit
