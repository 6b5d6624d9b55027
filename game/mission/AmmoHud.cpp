/*
 * Compares the controller's current gun and grenade with what the HUD last showed, once per frame
 * after the Update calls. A changed gun invalidates the remembered counts, so the ammunition text
 * is rewritten in the same pass; the reload bar and the cues follow from the same gun pointer.
 */
#include "game/mission/AmmoHud.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "kit/player/PlayerWeapons.h"
#include "kit/player/WeaponBehavior.h"

namespace game {

using namespace engine;

void AmmoHud::Start() {
    if (cueText) cueText->gameObject().setActive(false);
    if (reloadBar) reloadBar->gameObject().setActive(false);
}

void AmmoHud::setText(Text* text, const std::string& value) {
    if (text && text->text() != value) text->setText(value);
}

// The text is set before the object is shown, and a repeated cue restarts the time limit: at time
// 10 with cueSeconds 1.5 it stays until 11.5.
void AmmoHud::showCue(const char* cue) {
    if (!cueText) return;
    setText(cueText.get(), cue);
    cueText->gameObject().setActive(true);
    cueUntil_ = Time::time() + cueSeconds;
}

void AmmoHud::LateUpdate() {
    kit::PlayerWeapons* controller = weapons.get();
    const kit::WeaponBehavior* gun = controller ? controller->current() : nullptr;

    if (gun != shownGun_) {
        shownGun_ = gun;
        setText(gunNameText.get(), gun ? gun->gameObject().name() : std::string());
        // No real count should equal -1, so the comparison below writes the new gun's numbers even
        // when they match the old gun's.
        shownClip_ = shownReserve_ = -1;
    }
    if (gun && (gun->bulletsLeft != shownClip_ || gun->ammo != shownReserve_)) {
        shownClip_ = gun->bulletsLeft;
        shownReserve_ = gun->ammo;
        setText(ammoText.get(), std::to_string(shownClip_) + " / " + std::to_string(shownReserve_));
    } else if (!gun) {
        setText(ammoText.get(), "");
    }

    if (reloadBar) {
        // The reloadTime test also keeps the division below from dividing by zero. With a
        // reloadTime of 2 and 0.5 seconds left, the fill is 1 - 0.5 / 2 = 0.75.
        const bool reloading = gun && gun->reloading && gun->reloadTime > 0.0f;
        if (reloadBar->gameObject().activeSelf() != reloading)
            reloadBar->gameObject().setActive(reloading);
        if (reloading)
            reloadBar->setFillAmount(1.0f - (gun->reloadEndTime - Time::time()) / gun->reloadTime);
    }

    // A trigger pulled on an empty gun, or a throw with no grenade left, says so.
    if (gun && Input::pressed("Fire") && gun->bulletsLeft == 0 && gun->ammo == 0)
        showCue(kNoAmmunition);
    const kit::WeaponBehavior* grenade = controller ? controller->grenadeWeapon.get() : nullptr;
    if (grenade && Input::pressed("Grenade") && grenade->ammo <= 0) showCue(kNoGrenades);
    // Runs after both cue checks, so a cue raised in this frame has already moved cueUntil_
    // forward.
    if (cueText && cueText->gameObject().activeSelf() && Time::time() >= cueUntil_)
        cueText->gameObject().setActive(false);
}

void registerAmmoHud() {
    TypeRegistry::instance().add<AmmoHud>("AmmoHud", [](TypeBuilder<AmmoHud>& b) {
        b.field("weapons", &AmmoHud::weapons)
            .field("ammoText", &AmmoHud::ammoText)
            .field("gunNameText", &AmmoHud::gunNameText)
            .field("reloadBar", &AmmoHud::reloadBar)
            .field("cueText", &AmmoHud::cueText)
            .field("cueSeconds", &AmmoHud::cueSeconds);
    });
}

}  // namespace game
