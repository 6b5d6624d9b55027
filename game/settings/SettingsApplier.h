#pragma once
// Puts the player's settings into the world the moment they change and whenever a scene comes
// in: the controls into the input system, sensitivity into the mouse look (and the pause panel's
// slider, which shows it), the field of view into the player's camera, and the volumes into the
// sounds. The game calls apply() before each frame; a frame with nothing new costs a comparison.
//
// Volumes: a looping flat (2D) source is music or ambience, everything else an effect. Each
// source plays at its scene volume × its group's volume × the master volume; the global listener
// volume stays the pause panel's sound switch. At full volumes nothing is scanned.
//
// Colour-blind markers recolour the HUD's headshot marker and damage marks (MarkerPalette.h); off,
// they get the scene's colours back.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Types.h"

namespace engine {
class World;
class AudioSource;
class Camera;
class Slider;
class Image;
}  // namespace engine
namespace kit {
class MouseLook;
}

namespace game {

class PlayerSettings;

class SettingsApplier {
public:
    void apply(engine::World& world);

private:
    void applyScene(engine::World& world, const PlayerSettings& settings);
    void applyVolumes(engine::World& world, const PlayerSettings& settings, bool changed);

    std::uint64_t applied_ = 0;  // the settings' revision last applied
    std::string scene_;
    double levelLoadTime_ = -1.0;
    engine::Ref<kit::MouseLook> look_;
    engine::Ref<engine::Camera> camera_;
    engine::Ref<engine::Slider> slider_;  // the pause panel's sensitivity slider
    // The HUD's marks and the colours the scene gave them.
    std::vector<std::pair<engine::Ref<engine::Image>, engine::Color>> marks_;
    // Sources seen while a volume was below full, with their scene volume.
    std::vector<std::pair<engine::Ref<engine::AudioSource>, float>> sources_;
    float musicGain_ = 1.0f;
    float effectsGain_ = 1.0f;
};

}  // namespace game
