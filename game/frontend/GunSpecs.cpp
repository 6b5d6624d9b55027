/*
 * Reads saved ownership into a gun record, at creation and again on request.
 */
#include "game/frontend/GunSpecs.h"

#include "engine/prefs/Prefs.h"

namespace game {

void GunSpecs::Awake() {
    checkOwnership();
}

void GunSpecs::checkOwnership() {
    if (engine::Prefs::GetInt("GunBought" + GunBoughtStr) == 1) isUnlocked = true;
}

}  // namespace game
