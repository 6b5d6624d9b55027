#pragma once
// A line or block of text drawn in its object's rectangle.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/Types.h"

namespace engine {

// Where the text sits in its rectangle.
enum class TextAlignment : int {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class Text final : public Behaviour {
public:
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    int fontSize() const { return fontSize_; }
    void setFontSize(int size) { fontSize_ = size; }
    const Color& color() const { return color_; }
    void setColor(const Color& c) { color_ = c; }
    TextAlignment alignment() const { return alignment_; }
    void setAlignment(TextAlignment a) { alignment_ = a; }
    const std::string& font() const { return font_; }
    void setFont(std::string font) { font_ = std::move(font); }

    static void describe(TypeBuilder<Text>& b);

private:
    std::string text_;
    int fontSize_ = 14;                          // canvas units
    Color color_{0.196f, 0.196f, 0.196f, 1.0f};  // linear RGBA
    TextAlignment alignment_ = TextAlignment::UpperLeft;
    std::string font_ = "DejaVuSans";  // a font asset's name
};

}  // namespace engine
