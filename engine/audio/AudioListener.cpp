#include "engine/audio/AudioListener.h"

#include <algorithm>

#include "engine/audio/AudioService.h"
#include "engine/core/World.h"

namespace engine {

AudioListener::~AudioListener() {
    if (std::shared_ptr<AudioService> svc = service_.lock()) std::erase(svc->listeners_, this);
}

void AudioListener::OnEnable() {
    AudioService* svc = service_.connect(*this, "", "");  // a scene may have no sound
    if (!svc) return;
    if (std::find(svc->listeners_.begin(), svc->listeners_.end(), this) == svc->listeners_.end())
        svc->listeners_.push_back(this);
}

void AudioListener::OnDisable() {
    if (std::shared_ptr<AudioService> svc = service_.lock()) std::erase(svc->listeners_, this);
    service_.reset();
}

void AudioListener::setVolume(float volume) {
    World* w = World::current();
    if (AudioSystem* system = w ? w->service<AudioSystem>() : nullptr)
        system->setListenerVolume(volume);
}

float AudioListener::volume() {
    World* w = World::current();
    AudioSystem* system = w ? w->service<AudioSystem>() : nullptr;
    return system ? system->listenerVolume() : 1.0f;
}

}  // namespace engine
