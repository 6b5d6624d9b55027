#include "game/frontend/SceneLoad.h"

#include "engine/core/World.h"
#include "engine/data/SceneManager.h"
#include "engine/ui/Image.h"

namespace game {

using namespace engine;

Routine LoadSceneRoutine(SceneTarget target, Ref<GameObject> loadingBar) {
    // Waiting: nothing loads in the frame the routine starts.
    co_await NextFrame{};

    // Starting: begin the load and hold its activation at once.
    SceneManager* scenes = World::get().service<SceneManager>();
    if (!scenes) co_return;
    std::shared_ptr<AsyncOperation> op =
        target.name.empty() ? scenes->loadSceneAsync(target.buildIndex) : scenes->loadSceneAsync(target.name);
    op->setAllowSceneActivation(false);

    // Polling, once per frame, until the operation reports done.
    while (!op->isDone()) {
        if (loadingBar) {
            if (Image* bar = loadingBar->getComponent<Image>()) bar->setFillAmount(op->progress() * 99.0f);
        }
        if (op->progress() >= 0.9f) op->setAllowSceneActivation(true);
        co_await NextFrame{};
    }
}

void StartSceneLoad(Behaviour& owner, SceneTarget target, Ref<GameObject> loadingBar) {
    owner.startCoroutine(LoadSceneRoutine(std::move(target), std::move(loadingBar)));
}

}  // namespace game
