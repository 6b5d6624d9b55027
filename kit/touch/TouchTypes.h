#pragma once
// Registers the touch controls with the type registry: TouchControls, TouchStick,
// TouchLookArea and TouchButton, fields in declared order. Idempotent.
//
// Operations: TouchControls.ReleaseAll(), TouchButton.SetOn(bool).

namespace kit {

void registerTouchTypes();

}  // namespace kit
