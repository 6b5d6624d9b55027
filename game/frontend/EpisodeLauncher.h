#pragma once
// The menu's way into a mission until the campaign menu exists: a button that starts the next
// unplayed mission of an episode, handing over through the settings store as every menu does
// (Selected_Episode, Selected_Level), then loading the episode's gameplay scene.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class EpisodeLauncher : public engine::Behaviour {
public:
    std::string Episode = "Episode1";             // one of the four episode names
    std::string SceneName = "GamePlayEpisode1";   // its gameplay scene
    engine::Ref<engine::GameObject> LoadingPanel;  // shown while the scene loads
    engine::Ref<engine::GameObject> LoadingImage;  // its bar

    // Starts the episode's next mission (its completed count; the mission controller keeps the
    // index within the scene's missions).
    void Play();

private:
    bool started_ = false;  // a second press while loading starts nothing
};

}  // namespace game
