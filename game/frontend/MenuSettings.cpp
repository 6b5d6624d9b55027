/*
 * Backs the settings panel: each toggle flips the stored or live value and then calls refresh,
 * which rereads the real state instead of tracking a copy. Sensitivity goes through PlayerSettings
 * when the slider is applied.
 */
#include "game/frontend/MenuSettings.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/mission/SaveKeys.h"
#include "game/settings/PlayerSettings.h"

namespace game {

using namespace engine;

namespace {

void showState(const Ref<Text>& text, bool on) {
    if (text) text->setText(on ? "ON" : "OFF");
}

}  // namespace

void MenuSettings::Start() {
    refresh();
    const int tenths = Prefs::GetInt(keys::kSensitivity);
    // The stored figure is in tenths, so 25 puts the slider at 2.5. Zero or less leaves the slider
    // where the scene set it.
    if (SensitivitySlider && tenths > 0)
        SensitivitySlider->setValueWithoutNotify(static_cast<float>(tenths) / 10.0f);
}

void MenuSettings::SetSensitivity() {
    if (!SensitivitySlider) return;
    PlayerSettings::of(world()).set(Setting::LookSensitivity, SensitivitySlider->value());
}

void MenuSettings::refresh() {
    showState(MusicText, Music && !Music->mute);
    showState(SoundText, AudioListener::volume() > 0.0f);
    showState(AutoFireText, Prefs::GetInt(keys::kAutoFire) == 1);
}

void MenuSettings::SetMusic() {
    if (Music) Music->mute = !Music->mute;
    refresh();
}

void MenuSettings::SetSound() {
    // Any volume above 0 counts as on, so 0.4 is switched to 0 and comes back as 1, not 0.4.
    AudioListener::setVolume(AudioListener::volume() > 0.0f ? 0.0f : 1.0f);
    refresh();
}

void MenuSettings::AutoFireWork() {
    // Any stored value other than 1 counts as off and becomes 1.
    Prefs::SetInt(keys::kAutoFire, Prefs::GetInt(keys::kAutoFire) == 1 ? 0 : 1);
    refresh();
}

void PanelCloser::Close() {
    if (Panel) Panel->setActive(false);
}

}  // namespace game
