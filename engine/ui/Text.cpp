/*
 * Describes a text widget's fields and its SetText operation to the type registry.
 */
#include "engine/ui/Text.h"

namespace engine {

void Text::describe(TypeBuilder<Text>& b) {
    // The alignment names follow the order of TextAlignment's enumerators; change both together.
    b.field("text", &Text::text_)
        .field("fontSize", &Text::fontSize_)
        .color("color", &Text::color_)
        .enumField("alignment", &Text::alignment_,
                   {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                    "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"})
        .field("font", &Text::font_)
        .op("SetText", &Text::setText);
}

}  // namespace engine
