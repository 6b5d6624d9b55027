#pragma once
// The colours the HUD's fight marks take with the colour-blind marker setting: Okabe and Ito's
// orange, which the common kinds of colour blindness still tell from the greens and browns of a
// level, where the scene's own reds are lost. Off, the marks keep the scene's colours.

#include "engine/math/Types.h"

namespace game {

struct MarkerPalette {
    engine::Color headshot;  // the headshot marker at the crosshair
    engine::Color damage;    // the edge marks on the side fire comes from
};

inline const MarkerPalette& colourBlindPalette() {
    static const MarkerPalette safe{{0.90f, 0.62f, 0.0f, 0.95f}, {0.90f, 0.62f, 0.0f, 0.8f}};
    return safe;
}

}  // namespace game
