/*
 * Finds the virtual input through the widget's world on each call, keeping no pointer between
 * calls.
 */
#include "kit/touch/TouchWidget.h"

#include "engine/core/World.h"
#include "engine/input/InputSystem.h"

namespace kit {

engine::VirtualInput* TouchWidget::virtualInput() const {
    engine::InputSystem* input = world().service<engine::InputSystem>();
    return input ? &input->virtualInput() : nullptr;
}

}  // namespace kit
