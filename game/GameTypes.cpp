/*
 * Runs the kit's registration functions and then those of the game's own modules, at most once per
 * process, behind a single static flag.
 */
#include "game/GameTypes.h"

#include "game/camera/CameraTypes.h"
#include "game/frontend/FrontendTypes.h"
#include "game/frontend/FrontEnd.h"
#include "game/frontend/MenuManager.h"
#include "game/mission/AmmoHud.h"
#include "game/mission/CoinBalance.h"
#include "game/mission/CombatFeedback.h"
#include "game/mission/MissionTypes.h"
#include "game/monetisation/MonetisationTypes.h"
#include "game/npc/NpcTypes.h"
#include "kit/KitTypes.h"
#include "kit/touch/TouchTypes.h"
#include "game/settings/SettingsScreen.h"

namespace game {

void registerGameTypes() {
    static bool done = false;
    if (done) return;
    // Set before the calls below, so a nested call would return at once instead of recursing;
    // later calls find it true and do nothing.
    done = true;
    kit::registerKitTypes();
    kit::registerTouchTypes();
    registerFrontendTypes();
    registerChapterMenuTypes();
    registerFrontEndTypes();
    registerMonetisationTypes();
    registerMissionTypes();
    registerAmmoHud();
    registerCombatFeedback();
    registerCoinBalance();
    registerCameraTypes();
    registerNpcTypes();
    registerSettingsTypes();
}

}  // namespace game
