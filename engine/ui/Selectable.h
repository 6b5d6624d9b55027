#pragma once
// Base of the widgets that a pointer operates (Button, Slider, Toggle): the interactable flag
// and the tint for each state. A widget acts only when it is active in the hierarchy, its
// component is enabled and it is interactable (see usable()).

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/Types.h"

namespace engine {

class Selectable : public Behaviour {
public:
    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }
    const Color& normalColor() const { return normalColor_; }
    void setNormalColor(const Color& c) { normalColor_ = c; }
    const Color& pressedColor() const { return pressedColor_; }
    void setPressedColor(const Color& c) { pressedColor_ = c; }
    const Color& disabledColor() const { return disabledColor_; }
    void setDisabledColor(const Color& c) { disabledColor_ = c; }

    // Held down by a pointer right now.
    bool isPressed() const { return pressed_; }
    // The colour that multiplies this widget's own Image: disabled, pressed or normal.
    Color tint() const;
    // Active in the hierarchy, enabled, interactable, and its canvas (if any) enabled: the
    // conditions under which a pointer could operate it.
    bool usable() const;

    static void describe(TypeBuilder<Selectable>& b);

protected:
    Selectable() = default;

private:
    friend class UiSystem;

    bool interactable_ = true;
    Color normalColor_{1.0f};
    Color pressedColor_{0.784f, 0.784f, 0.784f, 1.0f};
    Color disabledColor_{0.784f, 0.784f, 0.784f, 0.5f};

    bool pressed_ = false;  // not a setting: pointer state
};

}  // namespace engine
