#pragma once
// The one pattern of every scene change: wait a frame, start the load with activation held,
// then poll once per frame, filling the optional loading bar with progress x 99 and allowing
// activation in the first frame whose progress reads 0.9 or more. The routine runs on its
// owner and ends with it.

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace game {

struct SceneTarget {
    std::string name;     // load by name when not empty ...
    int buildIndex = -1;  // ... otherwise by build index

    static SceneTarget named(std::string sceneName) { return {std::move(sceneName), -1}; }
    static SceneTarget index(int buildIndex) { return {{}, buildIndex}; }
};

// `loadingBar`: an object carrying an Image whose fill shows progress; empty for none.
engine::Routine LoadSceneRoutine(SceneTarget target, engine::Ref<engine::GameObject> loadingBar);

// Starts the routine on `owner`.
void StartSceneLoad(engine::Behaviour& owner, SceneTarget target,
                    engine::Ref<engine::GameObject> loadingBar = {});

}  // namespace game
