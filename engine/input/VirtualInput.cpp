/*
 * Collects values fed by code during one frame and exposes them for the next. The feed methods
 * write to pending vectors, beginFrame() swaps those with the current ones, and the queries read
 * the current ones, so feeding never changes the frame in progress.
 */
#include "engine/input/VirtualInput.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/input/SlotVector.h"

namespace engine {
using input_detail::slot;

bool VirtualInput::feedAction(std::string_view action, bool held) {
    const int index = owner_.actionIndex(action);
    if (index < 0) {
        Log::warning("virtual input: no action \"" + std::string(action) + "\"");
        return false;
    }
    // A false feed is skipped rather than stored, so it cannot undo a true feed from another
    // control in the same frame.
    if (held) slot(pendingActions_, index) = 1;
    return true;
}

bool VirtualInput::feedAxis(std::string_view axis, float value) {
    const int index = owner_.axisIndex(axis);
    if (index < 0 || !std::isfinite(value)) {
        Log::warning("virtual input: " +
                     (index < 0 ? "no axis \"" + std::string(axis) + "\""
                                : "axis \"" + std::string(axis) + "\" fed a non-finite value"));
        return false;
    }
    char& set = slot(pendingAxisSet_, index);
    float& current = slot(pendingAxes_, index);
    // Feeding 0.5, then -0.8, then 0.3 keeps -0.8; on equal magnitudes the first value stays. The
    // flag is separate from the value so that an axis fed 0 still counts as active.
    if (!set || std::abs(value) > std::abs(current)) current = value;
    set = 1;
    return true;
}

void VirtualInput::beginFrame() {
    actions_.swap(pendingActions_);
    axisSet_.swap(pendingAxisSet_);
    axes_.swap(pendingAxes_);
    // After the swap the pending vectors hold the previous frame's values. Without this reset they
    // would come back into force one frame later.
    pendingActions_.assign(pendingActions_.size(), 0);
    pendingAxisSet_.assign(pendingAxisSet_.size(), 0);
    pendingAxes_.assign(pendingAxes_.size(), 0.0f);
}

bool VirtualInput::actionHeld(int action) const {
    const auto i = static_cast<std::size_t>(action);
    return i < actions_.size() && actions_[i];
}

bool VirtualInput::axisActive(int axis, float& value) const {
    const auto i = static_cast<std::size_t>(axis);
    // Checking axisSet_ also covers axes_, because feedAxis() grows both to the same index and
    // beginFrame() swaps them together.
    if (i >= axisSet_.size() || !axisSet_[i]) return false;
    value = axes_[i];
    return true;
}

}  // namespace engine
