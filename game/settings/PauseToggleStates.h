#pragma once
// The state the pause panel's three toggles are in, beside their own labels: the labels keep the
// mission's wording (the word a press switches to), these texts say what is on now. Music and
// target assist are the mission controller's flags, sound is whether anything can be heard (the
// global listener volume, which outlives the run).
//
// Fields, in registry order: mission (the mission controller), musicState, soundState,
// targetAssistState (texts that read "NOW ON" or "NOW OFF").

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace game {

class GameStat;

class PauseToggleStates final : public engine::Behaviour {
public:
    engine::Ref<GameStat> mission;
    engine::Ref<engine::Text> musicState;
    engine::Ref<engine::Text> soundState;
    engine::Ref<engine::Text> targetAssistState;

    void LateUpdate() override;
};

void registerPauseToggleStates();

}  // namespace game
