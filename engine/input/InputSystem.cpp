/*
 * Turns device events into per-frame action and axis values. The event handlers only change live
 * or pending state; beginFrame() moves that into the frame's samples, lets the virtual, scripted
 * and autopilot channels advance, then works out actions and axes from all of them. Queries read
 * only those results. Names map to indices into actions_ and axes_, and these indices are stored
 * per binding so that the frame update needs no name lookups.
 */
#include "engine/input/InputSystem.h"

#include <cmath>

#include "engine/core/Log.h"

namespace engine {

InputSystem::InputSystem(InputBindings bindings)
    : virtual_(*this), scripted_(*this, "scripted input"), autopilot_(*this, "autopilot") {
    setBindings(std::move(bindings));
}

// The index vectors run parallel to bindings_.actions and bindings_.axes, and beginFrame() uses
// them without a check, so they must be rebuilt whenever bindings_ changes. Declaring each name
// first guarantees that the index pushed is not -1.
void InputSystem::setBindings(InputBindings bindings) {
    bindings_ = std::move(bindings);
    actionBindingIndex_.clear();
    axisBindingIndex_.clear();
    for (const ActionBinding& b : bindings_.actions) {
        declareAction(b.action);
        actionBindingIndex_.push_back(actionIndex(b.action));
    }
    for (const AxisBinding& b : bindings_.axes) {
        declareAxis(b.axis);
        axisBindingIndex_.push_back(axisIndex(b.axis));
    }
}

// The new index is the size of actions_ before the push, so the map entry must be made first. A
// name already known returns early and keeps its index and held state.
void InputSystem::declareAction(std::string_view action) {
    if (actionIndex(action) >= 0) return;
    actionByName_.emplace(std::string(action), static_cast<int>(actions_.size()));
    actions_.push_back({std::string(action)});
}

void InputSystem::declareAxis(std::string_view axis) {
    if (axisIndex(axis) >= 0) return;
    axisByName_.emplace(std::string(axis), static_cast<int>(axes_.size()));
    axes_.push_back({std::string(axis)});
}

// The map's transparent comparator lets find() take the string_view without building a string.
int InputSystem::actionIndex(std::string_view name) const {
    const auto it = actionByName_.find(name);
    return it == actionByName_.end() ? -1 : it->second;
}

int InputSystem::axisIndex(std::string_view name) const {
    const auto it = axisByName_.find(name);
    return it == axisByName_.end() ? -1 : it->second;
}

void InputSystem::onKey(Key key, bool down) {
    const auto i = static_cast<std::size_t>(key);
    if (i == 0 || i >= kKeyCount) return;
    // The tap is recorded only on a change from up to down, so keyDown_ must still hold the old
    // state here. Key repeats fail the test.
    if (down && !keyDown_[i]) keyTapped_[i] = true;
    keyDown_[i] = down;
}

void InputSystem::onMouseButton(MouseButton button, bool down) {
    const auto i = static_cast<std::size_t>(button);
    if (i >= kMouseButtonCount) return;
    if (down && !buttonDown_[i]) buttonTapped_[i] = true;
    buttonDown_[i] = down;
}

void InputSystem::onMouseMotion(float dx, float dy) {
    // A single NaN or infinity would spoil the sum for the whole frame, so the event is dropped
    // entirely.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    pendingMouse_ += Vec2(dx, dy);
}

void InputSystem::onMouseWheel(float notches) {
    if (std::isfinite(notches)) pendingWheel_ += notches;
}

// The release events may go to another window, which would leave keys stuck down. Taps are not
// cleared, so a key pressed since the last beginFrame() still counts for one frame.
void InputSystem::onFocusLost() {
    keyDown_.fill(false);
    buttonDown_.fill(false);
}

bool InputSystem::controlHeld(const ActionControl& control) const {
    if (control.type == ActionControl::Type::MouseButton) return mouseButtonHeld(control.button);
    return keyHeld(control.key);
}

float InputSystem::bindingValue(const AxisBinding& b) const {
    switch (b.source) {
        case AxisSource::Keys:
            // With scale 1, only the positive key held gives (1 - 0) * 1 = 1, and both held give
            // 0.
            return ((keyHeld(b.positive) ? 1.0f : 0.0f) - (keyHeld(b.negative) ? 1.0f : 0.0f)) *
                   b.scale;
        case AxisSource::MouseX:
            return mouseDelta_.x * b.scale;
        case AxisSource::MouseY:
            return -mouseDelta_.y * b.scale;  // windows count y downwards
        case AxisSource::MouseWheel:
            return wheelDelta_ * b.scale;
    }
    return 0.0f;
}

// The steps depend on their order: actions and axes read the device samples and the channels, so
// both must be up to date first. For a key tapped between frames, keyDown_ is false but keyTapped_
// is true, so the key reads as held now and as released in the next frame.
void InputSystem::beginFrame() {
    ++frame_;

    // 1. Sample the devices; a press and release between frames still holds for this frame.
    keyPrevFrame_ = keyFrame_;
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        keyFrame_[i] = keyDown_[i] || keyTapped_[i];
        keyTapped_[i] = false;
    }
    for (std::size_t i = 0; i < kMouseButtonCount; ++i) {
        buttonFrame_[i] = buttonDown_[i] || buttonTapped_[i];
        buttonTapped_[i] = false;
    }
    mouseDelta_ = pendingMouse_;
    wheelDelta_ = pendingWheel_;
    pendingMouse_ = Vec2(0.0f, 0.0f);
    pendingWheel_ = 0.0f;

    // 2. The other sources take what was given for this frame and count down.
    virtual_.beginFrame();
    scripted_.beginFrame();
    autopilot_.beginFrame();

    // 3. Actions: held by any source; pressed and released follow from the previous frame.
    for (ActionState& a : actions_) {
        // Saves the last result before clearing it; pressed and released compare the two. A second
        // call within one frame would therefore end a press early.
        a.wasHeld = a.held;
        a.held = false;
    }
    for (std::size_t b = 0; b < bindings_.actions.size(); ++b) {
        if (controlHeld(bindings_.actions[b].control))
            actions_[static_cast<std::size_t>(actionBindingIndex_[b])].held = true;
    }
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        const int index = static_cast<int>(i);
        if (virtual_.actionHeld(index) || scripted_.actionHeld(index) ||
            autopilot_.actionHeld(index))
            actions_[i].held = true;
    }

    // 4. Axes: the value of largest magnitude, bindings first.
    for (AxisState& a : axes_) a.value = 0.0f;
    // Compares magnitudes but keeps the sign: -0.8 replaces 0.5. The strict comparison leaves ties
    // to the earlier offer, so holding A and Right together keeps Horizontal at -1.
    auto offer = [](float& current, float candidate) {
        if (std::abs(candidate) > std::abs(current)) current = candidate;
    };
    for (std::size_t b = 0; b < bindings_.axes.size(); ++b)
        offer(axes_[static_cast<std::size_t>(axisBindingIndex_[b])].value,
              bindingValue(bindings_.axes[b]));
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        const int index = static_cast<int>(i);
        float v = 0.0f;
        if (virtual_.axisActive(index, v)) offer(axes_[i].value, v);
        if (scripted_.axisActive(index, v)) offer(axes_[i].value, v);
        if (autopilot_.axisActive(index, v)) offer(axes_[i].value, v);
    }
}

void InputSystem::warnUnknown(const char* kind, std::string_view name) const {
    // The kind is part of the key, so an unknown name used both as an action and as an axis warns
    // once for each.
    std::string key = std::string(kind) + ":" + std::string(name);
    if (!warned_.insert(key).second) return;
    Log::warning("input: no " + std::string(kind) + " \"" + std::string(name) + "\"");
}

// The pointer goes into actions_ and is invalid once a new declaration makes the vector
// reallocate, so callers use it at once.
const InputSystem::ActionState* InputSystem::findAction(std::string_view name) const {
    const int i = actionIndex(name);
    if (i < 0) {
        warnUnknown("action", name);
        return nullptr;
    }
    return &actions_[static_cast<std::size_t>(i)];
}

bool InputSystem::pressed(std::string_view action) const {
    const ActionState* a = findAction(action);
    return a && a->held && !a->wasHeld;
}

bool InputSystem::held(std::string_view action) const {
    const ActionState* a = findAction(action);
    return a && a->held;
}

bool InputSystem::released(std::string_view action) const {
    const ActionState* a = findAction(action);
    return a && !a->held && a->wasHeld;
}

float InputSystem::axis(std::string_view axis) const {
    const int i = axisIndex(axis);
    if (i < 0) {
        warnUnknown("axis", axis);
        return 0.0f;
    }
    return axes_[static_cast<std::size_t>(i)].value;
}

// Index 0 is Key::Unknown and reads as not held, so an axis binding with an unset key gets 0 from
// that side.
bool InputSystem::keyHeld(Key key) const {
    const auto i = static_cast<std::size_t>(key);
    return i > 0 && i < kKeyCount && keyFrame_[i];
}

bool InputSystem::keyPressed(Key key) const {
    const auto i = static_cast<std::size_t>(key);
    return i > 0 && i < kKeyCount && keyFrame_[i] && !keyPrevFrame_[i];
}

// Unlike keys, index 0 is a real button, Left, so only the upper bound is tested.
bool InputSystem::mouseButtonHeld(MouseButton button) const {
    const auto i = static_cast<std::size_t>(button);
    return i < kMouseButtonCount && buttonFrame_[i];
}

}  // namespace engine
