/*
 * Polls the mission's flags and the listener volume in every LateUpdate and writes the result into
 * three texts, so code that flips a flag needs no call here.
 */
#include "game/settings/PauseToggleStates.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"
#include "game/mission/GameStat.h"

namespace game {

using namespace engine;

namespace {

void showState(const Ref<Text>& text, bool on) {
    const char* words = on ? "NOW ON" : "NOW OFF";
    // The words are compared first, so setText runs only when the state has changed.
    if (text && text->text() != words) text->setText(words);
}

}  // namespace

void PauseToggleStates::LateUpdate() {
    // Without a mission even the sound text stays as it was, though its state comes from the
    // listener alone.
    if (!mission) return;
    showState(musicState, mission->MusicFlag);
    showState(soundState, AudioListener::volume() > 0.0f);
    showState(targetAssistState, mission->TargetAssistFlag);
}

void registerPauseToggleStates() {
    TypeRegistry::instance().add<PauseToggleStates>(
        "PauseToggleStates", [](TypeBuilder<PauseToggleStates>& b) {
            b.field("mission", &PauseToggleStates::mission)
                .field("musicState", &PauseToggleStates::musicState)
                .field("soundState", &PauseToggleStates::soundState)
                .field("targetAssistState", &PauseToggleStates::targetAssistState);
        });
}

}  // namespace game
