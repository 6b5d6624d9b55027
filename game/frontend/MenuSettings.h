#pragma once
// The menu's settings panel: music, sound and auto fire, each a button with a text showing
// "ON" or "OFF", and the look sensitivity on a slider. Sound is the global listener volume,
// auto fire the stored "AutoFire" key and sensitivity the stored "Sensitivity" (tenths), so all
// three reach the next mission; the menu's music is switched for this visit only, as the
// mission's own music button is. The controls show the current state when the menu starts.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioSource;
class Slider;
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
    engine::Ref<engine::Slider> SensitivitySlider;  // in the kit's units (degrees per step)

    void Start() override;

    void SetMusic();
    void SetSound();
    void AutoFireWork();
    void SetSensitivity();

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
