/*
 * Switches toggles on and off and keeps a group's toggles exclusive. The setters and flip() go
 * through set(), which changes the state, switches off the others in an active group and then
 * notifies.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/World.h"

namespace engine {

void Toggle::set(bool on, bool notify) {
    // Setting the present state again neither notifies nor touches the group.
    if (on == isOn_) return;
    isOn_ = on;
    ToggleGroup* g = group();
    if (on && g && g->isActiveAndEnabled()) {
        // The others go off first, so listeners of this toggle see the group settled.
        for (Toggle* other : world().findObjectsOfType<Toggle>())
            if (other != this && other->group() == g) other->set(false, notify);
    }
    if (notify) onValueChanged_.invoke(on);
}

void Toggle::setIsOn(bool on) {
    set(on, true);
}
void Toggle::setIsOnWithoutNotify(bool on) {
    set(on, false);
}

bool Toggle::flip() {
    const ToggleGroup* g = group();
    // Only flip() applies this rule: setIsOn(false) can still leave the group with none on.
    if (isOn_ && g && g->isActiveAndEnabled() && !g->allowSwitchOff()) return false;
    set(!isOn_, true);
    return true;
}

void ToggleGroup::describe(TypeBuilder<ToggleGroup>& b) {
    b.field("allowSwitchOff", &ToggleGroup::allowSwitchOff_);
}

void Toggle::describe(TypeBuilder<Toggle>& b) {
    b.field("isOn", &Toggle::isOn_)
        .field("group", &Toggle::group_)
        .field("onValueChanged", &Toggle::onValueChanged_)
        .op("SetIsOn", &Toggle::setIsOn);
}

}  // namespace engine
