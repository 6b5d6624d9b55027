#pragma once
// The audio listener component: where the game hears from. The listener follows the first
// enabled AudioListener (in the order they were enabled) on an active object; with none, it
// follows the main camera (Camera::main()); with neither, it stays where it was.
//
// The global listener volume scales every sound of the game, 0 muting it. It belongs to the
// world's AudioSystem, which lives as long as the game: the value stays through scene loads and
// is not saved. It needs no listener component to exist.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/ServiceLink.h"
#include "engine/core/SlotList.h"

namespace engine {

class AudioService;

class AudioListener final : public Behaviour {
public:
    ~AudioListener() override;

    // The current world's listener volume, clamped to 0..1 (1 without an audio service).
    static void setVolume(float volume);
    static float volume();

    void OnEnable() override;
    void OnDisable() override;

private:
    template <class, SlotOrder>
    friend class SlotList;
    ServiceLink<AudioService> service_;
    int slot_ = -1;  // in the service's list of enabled listeners
};

}  // namespace engine
