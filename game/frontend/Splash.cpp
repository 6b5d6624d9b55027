/*
 * Loads NextSceneName from Start, passing no loading bar.
 */
#include "game/frontend/Splash.h"

#include "game/frontend/SceneLoad.h"

namespace game {

void Splash::Start() { StartSceneLoad(*this, SceneTarget::named(NextSceneName)); }

}  // namespace game
