/*
 * Turns a button press into a mission start: it checks the episode name, stores the selection,
 * then shows the loading panel and begins the scene load.
 */
#include "game/frontend/EpisodeLauncher.h"

#include "engine/prefs/Prefs.h"
#include "game/frontend/SceneLoad.h"
#include "game/mission/SaveKeys.h"

namespace game {

void EpisodeLauncher::Play() {
    if (started_) return;
    const std::optional<int> episode = keys::episodeNumber(Episode);
    if (!episode) return;  // not an episode name: nothing to start
    // Set only once the name is accepted, so a bad name does not block later presses.
    started_ = true;
    engine::Prefs::SetString(keys::kSelectedEpisode, Episode);
    engine::Prefs::SetInt(keys::kSelectedLevel, engine::Prefs::GetInt(keys::completedLevelKey(*episode)));
    if (LoadingPanel) LoadingPanel->setActive(true);
    StartSceneLoad(*this, SceneTarget::named(SceneName), LoadingImage);
}

}  // namespace game
