/*
 * Turns requests given as frame counts into per-frame input state. Requests look up an index
 * through the owner and store a countdown in a pending vector, beginFrame() copies what is due
 * into the "now" vectors and counts down, and the query methods read those snapshots. The state
 * seen by queries therefore stays fixed between beginFrame() calls, unless clear() empties it.
 */
#include "engine/input/ScriptedInput.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/input/SlotVector.h"

namespace engine {
using input_detail::slot;

ScriptedInput::ScriptedInput(const InputSystem& owner, const char* channelName)
    : owner_(owner), channelName_(channelName) {}

bool ScriptedInput::hold(std::string_view action, int frames) {
    const int index = owner_.actionIndex(action);
    if (index < 0) {
        Log::warning(std::string(channelName_) + ": no action \"" + std::string(action) + "\"");
        return false;
    }
    if (frames < 0) {
        Log::warning(std::string(channelName_) + ": hold \"" + std::string(action) + "\" for " +
                     std::to_string(frames) + " frames (expected >= 0)");
        return false;
    }
    int& left = slot(actionFrames_, index);
    // Taking the longer count means a shorter request cannot cut a hold: with 5 frames left,
    // hold(a, 2) leaves 5. Zero frames changes no count either.
    left = std::max(left, frames);
    return true;
}

bool ScriptedInput::axis(std::string_view axis, float value, int frames) {
    const int index = owner_.axisIndex(axis);
    if (index < 0) {
        Log::warning(std::string(channelName_) + ": no axis \"" + std::string(axis) + "\"");
        return false;
    }
    if (frames < 0 || !std::isfinite(value)) {
        Log::warning(std::string(channelName_) + ": axis \"" + std::string(axis) + "\" " +
                     std::to_string(value) + " for " + std::to_string(frames) +
                     " frames (expected a finite value and frames >= 0)");
        return false;
    }
    // Zero frames must skip the assignment, or it would overwrite a script that is still running.
    if (frames > 0) slot(axisScripts_, index) = {value, frames};
    return true;
}

void ScriptedInput::clear() {
    actionFrames_.clear();
    actionHeld_.clear();
    axisScripts_.clear();
    axisNow_.clear();
}

bool ScriptedInput::busy() const {
    auto held = [](char h) { return h != 0; };
    auto frames = [](const AxisScript& s) { return s.frames > 0; };
    // Counters alone are not enough: in the last frame of a hold the counter is already 0 while
    // the held flag is still 1.
    return std::any_of(actionFrames_.begin(), actionFrames_.end(), [](int f) { return f > 0; }) ||
           std::any_of(actionHeld_.begin(), actionHeld_.end(), held) ||
           std::any_of(axisScripts_.begin(), axisScripts_.end(), frames) ||
           std::any_of(axisNow_.begin(), axisNow_.end(), frames);
}

void ScriptedInput::beginFrame() {
    // Rebuilding the flags releases finished holds. With hold(a, 2), two calls set the flag as the
    // count goes 2, 1, 0, and the third leaves it clear.
    actionHeld_.assign(actionFrames_.size(), 0);
    for (std::size_t i = 0; i < actionFrames_.size(); ++i) {
        if (actionFrames_[i] > 0) {
            actionHeld_[i] = 1;
            --actionFrames_[i];
        }
    }
    axisNow_.assign(axisScripts_.size(), AxisScript{});
    for (std::size_t i = 0; i < axisScripts_.size(); ++i) {
        if (axisScripts_[i].frames > 0) {
            axisNow_[i] = {axisScripts_[i].value, 1};
            --axisScripts_[i].frames;
        }
    }
}

bool ScriptedInput::actionHeld(int action) const {
    // A negative index becomes a huge unsigned value, so the one bounds check rejects it along
    // with slots not yet grown.
    const auto i = static_cast<std::size_t>(action);
    return i < actionHeld_.size() && actionHeld_[i];
}

bool ScriptedInput::axisActive(int axis, float& value) const {
    const auto i = static_cast<std::size_t>(axis);
    if (i >= axisNow_.size() || axisNow_[i].frames == 0) return false;
    value = axisNow_[i].value;
    return true;
}

}  // namespace engine
