#pragma once
// The camera component: how a view looks at the scene. The renderer (windowed builds) draws from
// the enabled cameras in depth order; headless runs keep the model only, for game code (the main
// camera's position and forward direction) and for the audio listener's fallback.
//
// Fields, in registry order: fieldOfView (vertical, degrees), nearClip, farClip (metres), depth
// (cameras with a larger depth draw later, on top).

#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Types.h"

namespace engine {

class Camera final : public Behaviour {
public:
    // ---- fields
    float fieldOfView = 60.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float depth = 0.0f;

    ~Camera() override;

    // The first enabled camera (in the order they were enabled) whose object is active and tagged
    // "MainCamera", in the current world; null when there is none. The tag is read at each call.
    static Camera* main();
    // Enabled cameras of the current world, in the order they were enabled.
    static std::vector<Camera*> allCameras();

    // Perspective projection for a viewport of `aspect` (width / height): view space is
    // left-handed (+z forward), clip depth -1..1.
    Mat4 projection(float aspect) const;
    // World to view space: the inverse of the object's pose without scale.
    Mat4 view() const;

    void OnEnable() override;
    void OnDisable() override;
};

// Registers Camera with its fields. Idempotent.
void registerRenderTypes();

}  // namespace engine
