/*
 * Enters listeners into the world's audio service while they are enabled, and passes the global
 * volume straight to the current world's AudioSystem.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>

#include "engine/audio/AudioService.h"
#include "engine/core/World.h"

namespace engine {

// The service's list refers to listeners by plain pointer, so one destroyed while still linked
// must leave it here.
AudioListener::~AudioListener() {
    if (std::shared_ptr<AudioService> svc = service_.lock()) svc->listeners_.remove(*this);
}

void AudioListener::OnEnable() {
    AudioService* svc = service_.connect(*this, "", "");  // a scene may have no sound
    if (!svc) return;
    svc->listeners_.add(*this);
}

void AudioListener::OnDisable() {
    if (std::shared_ptr<AudioService> svc = service_.lock()) svc->listeners_.remove(*this);
    service_.reset();
}

void AudioListener::setVolume(float volume) {
    World* w = World::current();
    // Without a world or an audio system the call does nothing.
    if (AudioSystem* system = w ? w->service<AudioSystem>() : nullptr)
        system->setListenerVolume(volume);
}

float AudioListener::volume() {
    World* w = World::current();
    AudioSystem* system = w ? w->service<AudioSystem>() : nullptr;
    return system ? system->listenerVolume() : 1.0f;
}

}  // namespace engine
