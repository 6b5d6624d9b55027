#include "game/settings/SettingsApplier.h"

#include <algorithm>
#include <unordered_set>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "game/mission/CombatFeedback.h"
#include "game/mission/GameStat.h"
#include "game/settings/MarkerPalette.h"
#include "game/settings/PlayerSettings.h"
#include "kit/player/MouseLook.h"

namespace game {

using namespace engine;

namespace {

bool isMusic(const AudioSource& s) {
    return s.loop && s.spatialBlend < 0.5f;
}

}  // namespace

void SettingsApplier::apply(World& world) {
    PlayerSettings& settings = PlayerSettings::of(world);
    const bool changed = settings.revision() != applied_;
    if (changed)
        if (InputSystem* input = world.service<InputSystem>())
            input->setBindings(settings.inputBindings());

    const bool newScene =
        world.sceneName() != scene_ || world.time().levelLoadTime != levelLoadTime_;
    if (newScene) {
        scene_ = world.sceneName();
        levelLoadTime_ = world.time().levelLoadTime;
        look_ = world.findObjectOfType<kit::MouseLook>();
        // Only a scene with a player to steer has its view widened: a menu's preview camera
        // keeps its own.
        camera_ = look_ ? Camera::main() : nullptr;
        // The pause panel's slider is the mission's sensitivity control: it shows the setting.
        const GameStat* stat = world.findObjectOfType<GameStat>();
        slider_ = stat ? stat->SensitivitySlider.get() : nullptr;
        marks_.clear();
        if (const CombatFeedback* hud = world.findObjectOfType<CombatFeedback>()) {
            // Marks start hidden, so they are looked up among inactive objects too.
            for (const Ref<GameObject>* o :
                 {&hud->headshotMarker, &hud->damageLeft, &hud->damageRight, &hud->damageFront,
                  &hud->damageBehind})
                if (*o)
                    if (Image* image = (*o)->getComponent<Image>())
                        marks_.emplace_back(image, image->color());
        }
    }
    if (changed || newScene) applyScene(world, settings);
    applyVolumes(world, settings, changed);
    applied_ = settings.revision();
}

void SettingsApplier::applyScene(World&, const PlayerSettings& settings) {
    // Never chosen: the scene's own look and view stand.
    if (settings.chosen(Setting::LookSensitivity)) {
        if (look_) look_->sensitivity = settings.lookSensitivity();
        if (slider_) slider_->setValueWithoutNotify(settings.lookSensitivity());
    }
    if (camera_ && settings.chosen(Setting::FieldOfView))
        camera_->fieldOfView = settings.fieldOfView();
    const bool safe = settings.isOn(Setting::ColourBlindMarkers);
    const MarkerPalette& palette = colourBlindPalette();
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        auto& [image, base] = marks_[i];
        if (!image) continue;
        image->setColor(!safe ? base : (i == 0 ? palette.headshot : palette.damage));
    }
}

void SettingsApplier::applyVolumes(World& world, const PlayerSettings& settings, bool changed) {
    const float master = settings.volume(Setting::MasterVolume);
    const float music = master * settings.volume(Setting::MusicVolume);
    const float effects = master * settings.volume(Setting::EffectsVolume);
    const bool full = music >= 1.0f && effects >= 1.0f;
    if (full && sources_.empty()) return;

    // Sources that went away; the rest get the new gains when they changed.
    std::erase_if(sources_, [](const auto& s) { return !s.first; });
    if (changed) {
        for (auto& [source, base] : sources_)
            source->volume = base * (isMusic(*source) ? music : effects);
        musicGain_ = music;
        effectsGain_ = effects;
    }
    if (full) {
        sources_.clear();  // every source has its scene volume back
        return;
    }
    // New sources (a scene came in, a sound was copied) join at the current gains.
    std::unordered_set<const AudioSource*> known;
    for (const auto& e : sources_) known.insert(e.first.get());
    for (AudioSource* s : world.findObjectsOfType<AudioSource>()) {
        if (known.contains(s)) continue;
        sources_.emplace_back(s, s->volume);
        s->volume *= isMusic(*s) ? musicGain_ : effectsGain_;
    }
}

}  // namespace game
