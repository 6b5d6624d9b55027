#pragma once
// A mission countdown shown as minutes and seconds ("{0:00}:{1:00}"), once per second of game
// time from 1 s after start. It never stops by itself and has no effect on the mission; below
// zero the parts go negative (-1 s shows -01:-01).

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace game {

class TimerScr : public engine::Behaviour {
public:
    // ---- in declared order
    float TimeToDisplay = 0.0f;  // seconds left
    engine::Ref<engine::Text> TimeText;

    void Start() override;
    void DisplayTime();

    // The text for `seconds` left: floor(s / 60) and floor(fmod(s, 60)), two digits at least.
    static std::string format(float seconds);
};

}  // namespace game
