#pragma once
// A coloured or textured rectangle; also what pointers hit (raycastTarget). A filled image
// shows only fillAmount of itself, for bars and progress circles.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/Types.h"

namespace engine {

enum class FillMethod : int {
    None,        // the whole image, whatever fillAmount says
    Horizontal,  // from the left edge
    Vertical,    // from the bottom edge
    Radial,      // clockwise from the top
};

class Image final : public Behaviour {
public:
    const Color& color() const { return color_; }
    void setColor(const Color& c) { color_ = c; }
    const std::string& sprite() const { return sprite_; }  // empty: a plain rectangle
    void setSprite(std::string sprite) { sprite_ = std::move(sprite); }
    FillMethod fillMethod() const { return fillMethod_; }
    void setFillMethod(FillMethod m) { fillMethod_ = m; }
    // Always in 0..1: larger values are held as 1, negative (and NaN) as 0. A value written
    // straight into the field by a loader reads back held the same way.
    float fillAmount() const;
    void setFillAmount(float amount);
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool on) { raycastTarget_ = on; }

    static void describe(TypeBuilder<Image>& b);

private:
    Color color_{1.0f};   // linear RGBA, multiplied with the sprite
    std::string sprite_;  // a texture asset's name
    FillMethod fillMethod_ = FillMethod::None;
    float fillAmount_ = 1.0f;    // 0..1
    bool raycastTarget_ = true;  // blocks and receives pointer presses
};

}  // namespace engine
