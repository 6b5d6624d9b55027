#pragma once
// A sound object that removes itself: carries an AudioSource and this behaviour. The source plays
// when the object starts (by its playOnAwake, or this behaviour plays it at Start when nothing
// has played yet); once it has fallen silent the object is destroyed, and at the latest after
// `timeout` seconds of unscaled time (a looping or missing clip). Unscaled, so a click sound made
// in a paused game still goes away. Scenes supply such objects as templates (click sounds) and
// game code Instantiates a copy per sound.
//
// Fields: timeout.

#include "engine/core/Component.h"

namespace engine {

class OneShotSound final : public Behaviour {
public:
    float timeout = 10.0f;  // [s] unscaled

    void Start() override;
    void Update() override;

private:
    double startedAt_ = 0.0;
    bool destroying_ = false;
};

}  // namespace engine
