#pragma once
// An on/off switch flipped by a click. onValueChanged gets the new state (a bool) each time
// it changes. Toggles that share a ToggleGroup are exclusive: turning one on turns the
// others off.

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"

namespace engine {

class ToggleGroup final : public Behaviour {
public:
    // When false, a click cannot turn off the one toggle of the group that is on.
    bool allowSwitchOff() const { return allowSwitchOff_; }
    void setAllowSwitchOff(bool on) { allowSwitchOff_ = on; }

    static void describe(TypeBuilder<ToggleGroup>& b);

private:
    bool allowSwitchOff_ = false;
};

class Toggle final : public Selectable {
public:
    bool isOn() const { return isOn_; }
    // Invokes onValueChanged when the state changes; turning on switches off the group's others.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    // What a click does: flips the state, unless the group forbids switching this one off.
    // Returns whether the state changed.
    bool flip();

    ToggleGroup* group() const { return group_.get(); }
    void setGroup(ToggleGroup* g) { group_ = g; }

    Event& onValueChanged() { return onValueChanged_; }
    const Event& onValueChanged() const { return onValueChanged_; }

    static void describe(TypeBuilder<Toggle>& b);

private:
    void set(bool on, bool notify);

    bool isOn_ = true;
    Ref<ToggleGroup> group_;  // optional
    Event onValueChanged_;    // invoked with the new state (bool)
};

}  // namespace engine
