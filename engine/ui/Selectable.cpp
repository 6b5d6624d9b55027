/*
 * Picks the colour a pointer-operated widget shows, decides whether a pointer may operate it, and
 * describes the widget base and Button to the type registry.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"

namespace engine {

Color Selectable::tint() const {
    // Disabled wins over pressed: a widget made non-interactable while held shows the disabled
    // colour at once.
    if (!interactable_) return disabledColor_;
    return pressed_ ? pressedColor_ : normalColor_;
}

// The walk starts at the widget's own object, so a disabled canvas there counts too.
bool Selectable::usable() const {
    if (!interactable_ || !isActiveAndEnabled()) return false;
    // A disabled canvas neither draws nor takes pointers, whatever lies under it.
    for (const Transform* t = &transform(); t; t = t->parent())
        for (const Canvas* c : t->gameObject().getComponents<Canvas>())
            if (!c->enabled()) return false;
    return true;
}

void Selectable::describe(TypeBuilder<Selectable>& b) {
    b.field("interactable", &Selectable::interactable_)
        .color("normalColor", &Selectable::normalColor_)
        .color("pressedColor", &Selectable::pressedColor_)
        .color("disabledColor", &Selectable::disabledColor_)
        .op("SetInteractable", &Selectable::setInteractable);
}

void Button::describe(TypeBuilder<Button>& b) {
    b.field("onClick", &Button::onClick_);
}

}  // namespace engine
