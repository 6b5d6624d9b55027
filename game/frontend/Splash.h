#pragma once
// The splash scene's one job: once its object starts, load the next scene and switch to it as
// soon as it is ready.

#include <string>

#include "engine/core/Component.h"

namespace game {

class Splash : public engine::Behaviour {
public:
    std::string NextSceneName;

    void Start() override;
};

}  // namespace game
