#pragma once
// Named actions (pressed this frame, held, released this frame) and named axes (floats), fed by
// the keyboard and mouse, the virtual controls, scripted input and the autopilot.
//
// Frame model. The frame loop calls beginFrame() once per frame, before any game code. It
// samples every source into the frame's action and axis values; every query during the frame
// reads those values, so the answer cannot change within a frame and does not depend on which
// component asks first.
//   - Device events (onKey, onMouseButton, onMouseMotion, onMouseWheel) arriving before frame N's
//     beginFrame() count for frame N. A key pressed and released between two beginFrame() calls
//     still counts as held for that one frame, so a quick tap is never lost.
//   - Mouse motion and wheel are summed between beginFrame() calls and reset by it: "Mouse X"
//     is this frame's motion, 0 in a frame without motion.
//   - Scripted, autopilot and virtual input given before frame N's beginFrame() counts for frame
//     N (see ScriptedInput.h and VirtualInput.h for how long it lasts).
//   - pressed(a): held in this frame and not in the previous one; released(a): the reverse.
//
// Combining sources. An action is held when any source holds it. An axis takes, from all its
// bindings and the virtual, scripted and autopilot values, the value of largest magnitude (the
// first in that order on a tie); values are not summed and not clamped, so a touch stick at 0.4
// and the W key give 1, and the keyboard axes stay within −1..1.
//
// Names are exact and case-sensitive. The bindings declare them; declareAction/declareAxis add
// names that only virtual or scripted sources drive. Querying a name that was never declared
// logs one warning per name and reads as not held / 0.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/InputBindings.h"
#include "engine/input/Key.h"
#include "engine/input/ScriptedInput.h"
#include "engine/input/VirtualInput.h"
#include "engine/math/Types.h"

namespace engine {

class InputSystem {
public:
    explicit InputSystem(InputBindings bindings = defaultInputBindings());
    // The channels keep a reference to their system.
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // --- Names and bindings
    // Replaces the bindings. Names declared before stay declared; held device state is kept and
    // takes effect through the new bindings at the next beginFrame().
    void setBindings(InputBindings bindings);
    const InputBindings& bindings() const { return bindings_; }
    void declareAction(std::string_view action);
    void declareAxis(std::string_view axis);
    bool hasAction(std::string_view action) const { return actionIndex(action) >= 0; }
    bool hasAxis(std::string_view axis) const { return axisIndex(axis) >= 0; }

    // --- Device events, from the window layer
    void onKey(Key key, bool down);  // repeats of a held key are ignored
    void onMouseButton(MouseButton button, bool down);
    void onMouseMotion(float dx, float dy);  // pixels, y down as windows report it
    void onMouseWheel(float notches);        // away from the user positive
    void onFocusLost();                      // releases every key and button

    // --- Other sources
    VirtualInput& virtualInput() { return virtual_; }
    ScriptedInput& scripted() { return scripted_; }
    ScriptedInput& autopilot() { return autopilot_; }

    // --- Frame
    void beginFrame();
    std::uint64_t frame() const { return frame_; }  // number of beginFrame() calls so far

    // --- Queries (this frame's values)
    bool pressed(std::string_view action) const;
    bool held(std::string_view action) const;
    bool released(std::string_view action) const;
    float axis(std::string_view axis) const;

    // --- Queries by id, for readers that sample many names every frame. Declared names are
    // never removed, so an id stays good; an id of an undeclared name reads as released and 0,
    // without a warning. Look ids up again when nameCount() grows (new bindings may declare
    // a name that was missing).
    struct ActionId {
        int index = -1;
    };
    struct AxisId {
        int index = -1;
    };
    ActionId actionId(std::string_view action) const { return {actionIndex(action)}; }
    AxisId axisId(std::string_view axis) const { return {axisIndex(axis)}; }
    std::size_t nameCount() const { return actions_.size() + axes_.size(); }
    bool pressed(ActionId a) const {
        const ActionState* s = actionAt(a);
        return s && s->held && !s->wasHeld;
    }
    bool held(ActionId a) const {
        const ActionState* s = actionAt(a);
        return s && s->held;
    }
    bool released(ActionId a) const {
        const ActionState* s = actionAt(a);
        return s && !s->held && s->wasHeld;
    }
    float axis(AxisId a) const {
        return a.index >= 0 && static_cast<std::size_t>(a.index) < axes_.size()
                   ? axes_[static_cast<std::size_t>(a.index)].value
                   : 0.0f;
    }

    // Raw device state of this frame, for debug tools.
    bool keyHeld(Key key) const;
    bool keyPressed(Key key) const;
    bool mouseButtonHeld(MouseButton button) const;
    Vec2 mouseDelta() const { return mouseDelta_; }  // pixels, y down
    float wheelDelta() const { return wheelDelta_; }

private:
    friend class ScriptedInput;
    friend class VirtualInput;

    struct ActionState {
        std::string name;
        bool held = false;
        bool wasHeld = false;
    };
    struct AxisState {
        std::string name;
        float value = 0.0f;
    };

    int actionIndex(std::string_view name) const;
    int axisIndex(std::string_view name) const;
    const ActionState* findAction(std::string_view name) const;
    const ActionState* actionAt(ActionId a) const {
        return a.index >= 0 && static_cast<std::size_t>(a.index) < actions_.size()
                   ? &actions_[static_cast<std::size_t>(a.index)]
                   : nullptr;
    }
    void warnUnknown(const char* kind, std::string_view name) const;
    bool controlHeld(const ActionControl& control) const;
    float bindingValue(const AxisBinding& binding) const;

    InputBindings bindings_;
    std::vector<ActionState> actions_;
    std::vector<AxisState> axes_;
    std::map<std::string, int, std::less<>> actionByName_;
    std::map<std::string, int, std::less<>> axisByName_;
    std::vector<int> actionBindingIndex_;  // action index of each bindings_.actions entry
    std::vector<int> axisBindingIndex_;    // axis index of each bindings_.axes entry

    // Devices: live state from events, and the frame's samples.
    std::array<bool, kKeyCount> keyDown_{};
    std::array<bool, kKeyCount> keyTapped_{};  // went down since the last beginFrame()
    std::array<bool, kKeyCount> keyFrame_{};
    std::array<bool, kKeyCount> keyPrevFrame_{};
    std::array<bool, kMouseButtonCount> buttonDown_{};
    std::array<bool, kMouseButtonCount> buttonTapped_{};
    std::array<bool, kMouseButtonCount> buttonFrame_{};
    Vec2 pendingMouse_{0.0f, 0.0f};
    float pendingWheel_ = 0.0f;
    Vec2 mouseDelta_{0.0f, 0.0f};
    float wheelDelta_ = 0.0f;

    VirtualInput virtual_;
    ScriptedInput scripted_;
    ScriptedInput autopilot_;
    std::uint64_t frame_ = 0;
    mutable std::set<std::string, std::less<>> warned_;
};

}  // namespace engine
