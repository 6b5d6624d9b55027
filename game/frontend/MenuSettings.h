#pragma once
// The menu's settings panel: music, sound and auto fire, each a button with a text showing
// "ON" or "OFF". Sound is the global listener volume and auto fire the stored "AutoFire" key,
// so both reach the next mission; the menu's music is switched for this visit only, as the
// mission's own music button is. The texts show the current state when the menu starts.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioSource;
class Text;
}  // namespace engine

namespace game {

class MenuSettings : public engine::Behaviour {
public:
    // ---- scene settings
    engine::Ref<engine::AudioSource> Music;  // the menu's music
    engine::Ref<engine::Text> MusicText;
    engine::Ref<engine::Text> SoundText;
    engine::Ref<engine::Text> AutoFireText;

    void Start() override;

    void SetMusic();
    void SetSound();
    void AutoFireWork();

private:
    void refresh();
};

// A control that hides one panel (the talent announcement's OK button).
class PanelCloser : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> Panel;

    void Close();
};

}  // namespace game
