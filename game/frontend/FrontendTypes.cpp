#include "game/frontend/FrontendTypes.h"

#include "engine/core/TypeRegistry.h"
#include "game/frontend/Splash.h"

namespace game {

void registerFrontendTypes() {
    engine::TypeRegistry::instance().add<Splash>("Splash", [](engine::TypeBuilder<Splash>& b) {
        b.field("NextSceneName", &Splash::NextSceneName);
    });
}

}  // namespace game
