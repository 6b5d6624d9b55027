/*
 * Start stamps the clock and plays the source if nothing has; Update then polls until silence or
 * timeout and destroys the object.
 */
#include "engine/audio/OneShotSound.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

void OneShotSound::Start() {
    startedAt_ = world().time().unscaledTime;
    if (AudioSource* source = getComponent<AudioSource>(); source && source->startCount() == 0)
        source->play();
}

void OneShotSound::Update() {
    // Keeps a further Update from calling destroy twice.
    if (destroying_) return;
    const AudioSource* source = getComponent<AudioSource>();
    const bool timedOut = world().time().unscaledTime - startedAt_ >= static_cast<double>(timeout);
    // A missing AudioSource counts as silence.
    if (source && source->isPlaying() && !timedOut) return;
    destroying_ = true;
    world().destroy(gameObject());
}

}  // namespace engine
