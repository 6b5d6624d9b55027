/*
 * Adds the UI component types to the type registry, each with the describe function that lists its
 * fields and operations.
 */
#include "engine/ui/UiTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace engine {

void registerUiTypes() {
    // A function-local static is initialised once, so later calls skip the lambda; its value has
    // no other use.
    static const bool registered = [] {
        TypeRegistry& r = TypeRegistry::instance();
        r.add<Canvas>("Canvas", &Canvas::describe);
        r.add<Rect>("Rect", &Rect::describe);
        r.add<Text>("Text", &Text::describe);
        r.add<Image>("Image", &Image::describe);
        // Abstract in files (no constructor): its fields and operations come first in the three
        // below.
        r.add<Selectable>("Selectable", &Selectable::describe);
        // The second type argument names the base, so Selectable is added before the types built
        // on it.
        r.add<Button, Selectable>("Button", &Button::describe);
        r.add<Slider, Selectable>("Slider", &Slider::describe);
        r.add<ToggleGroup>("ToggleGroup", &ToggleGroup::describe);
        r.add<Toggle, Selectable>("Toggle", &Toggle::describe);
        return true;
    }();
    (void)registered;
}

}  // namespace engine
