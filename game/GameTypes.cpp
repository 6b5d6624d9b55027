#include "game/GameTypes.h"

#include "game/frontend/FrontendTypes.h"
#include "game/monetisation/MonetisationTypes.h"

namespace game {

void registerGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerFrontendTypes();
    registerMonetisationTypes();
}

}  // namespace game
