#pragma once
// Registers Canvas, Rect, Text, Image, Selectable, Button, Slider, ToggleGroup and Toggle with
// the type registry: fields in declared order and the operations a scene can bind. Idempotent.
//
// Operations: Text.SetText(string), Image.SetFillAmount(float), Selectable (and so Button,
// Slider, Toggle).SetInteractable(bool), Slider.SetValue(float), Toggle.SetIsOn(bool).

namespace engine {

void registerUiTypes();

}  // namespace engine
