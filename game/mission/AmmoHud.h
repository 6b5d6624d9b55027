#pragma once
// The HUD's weapon read-out: rounds in the magazine and in reserve, the gun's name, a reload bar,
// and short cues when the player tries to fire or throw with nothing left. It only reads the
// weapons controller; texts change only when what they show changes, so a steady frame writes
// nothing.
//
// Fields, in registry order: weapons (the weapons controller), ammoText, gunNameText, reloadBar
// (an image filled 0..1 while a reload runs, hidden otherwise), cueText, cueSeconds (how long a
// cue stays up).

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace kit {
class PlayerWeapons;
}

namespace game {

class AmmoHud final : public engine::Behaviour {
public:
    static constexpr const char* kNoAmmunition = "NO AMMUNITION";
    static constexpr const char* kNoGrenades = "NO GRENADES";

    // ---- fields
    engine::Ref<kit::PlayerWeapons> weapons;
    engine::Ref<engine::Text> ammoText;
    engine::Ref<engine::Text> gunNameText;
    engine::Ref<engine::Image> reloadBar;
    engine::Ref<engine::Text> cueText;
    float cueSeconds = 1.5f;

    void Start() override;
    void LateUpdate() override;

private:
    void showCue(const char* cue);
    void setText(engine::Text* text, const std::string& value);

    int shownClip_ = -1, shownReserve_ = -1;  // what ammoText shows now
    const void* shownGun_ = nullptr;
    float cueUntil_ = -1.0f;
};

void registerAmmoHud();

}  // namespace game
