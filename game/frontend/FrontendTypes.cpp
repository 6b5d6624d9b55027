#include "game/frontend/FrontendTypes.h"

#include "engine/core/TypeRegistry.h"
#include "game/frontend/EpisodeLauncher.h"
#include "game/frontend/Splash.h"

namespace game {

void registerFrontendTypes() {
    engine::TypeRegistry::instance().add<Splash>("Splash", [](engine::TypeBuilder<Splash>& b) {
        b.field("NextSceneName", &Splash::NextSceneName);
    });
    engine::TypeRegistry::instance().add<EpisodeLauncher>("EpisodeLauncher", [](engine::TypeBuilder<EpisodeLauncher>& b) {
        b.field("Episode", &EpisodeLauncher::Episode)
            .field("SceneName", &EpisodeLauncher::SceneName)
            .field("LoadingPanel", &EpisodeLauncher::LoadingPanel)
            .field("LoadingImage", &EpisodeLauncher::LoadingImage)
            .op("Play", &EpisodeLauncher::Play);
    });
}

}  // namespace game
