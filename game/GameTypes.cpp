#include "game/GameTypes.h"

#include "game/frontend/FrontendTypes.h"
#include "kit/touch/TouchTypes.h"
#include "game/monetisation/MonetisationTypes.h"

namespace game {

void registerGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    kit::registerTouchTypes();
    registerFrontendTypes();
    registerMonetisationTypes();
}

}  // namespace game
