#pragma once
// The colours that mark enemies and the fight, in the scene's own palette or in one that the
// common kinds of colour blindness still tell from the greens and browns of a level (Okabe and
// Ito's orange instead of red). The colour-blind marker setting picks one. Friendly soldiers take
// the palette's friend colour once the view draws them apart from enemies.

#include "engine/math/Types.h"

namespace game {

struct MarkerPalette {
    engine::Color enemy;     // enemies' hit boxes in the view
    engine::Color friendly;  // friendly soldiers
    engine::Color headshot;  // the headshot marker at the crosshair
    engine::Color damage;    // the edge marks on the side fire comes from
};

inline const MarkerPalette& markerPalette(bool colourBlindSafe) {
    static const MarkerPalette standard{{0.70f, 0.25f, 0.20f, 1.0f},
                                        {0.30f, 0.62f, 0.30f, 1.0f},
                                        {1.0f, 0.35f, 0.24f, 0.9f},
                                        {0.88f, 0.19f, 0.19f, 0.7f}};
    static const MarkerPalette safe{{0.90f, 0.62f, 0.0f, 1.0f},
                                    {0.0f, 0.45f, 0.70f, 1.0f},
                                    {0.90f, 0.62f, 0.0f, 0.95f},
                                    {0.90f, 0.62f, 0.0f, 0.8f}};
    return colourBlindSafe ? safe : standard;
}

}  // namespace game
