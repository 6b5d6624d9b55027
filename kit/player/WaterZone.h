#pragma once
// A water volume: a trigger box on the Water layer. The player walker swims while its chest is
// below the surface (the box's top); the view is under water while the main camera is, which the
// zone writes to the camera controller's `viewUnderwater` (and keeps in `viewUnderwater` here
// for scenes without one). The player is in the water from the trigger's entry until its capsule
// no longer touches the box: its centre may still be outside when it wades in at the edge.

#include "engine/core/ActorRegistry.h"
#include "engine/core/Component.h"
#include "engine/math/Types.h"
#include "kit/player/CameraLink.h"

namespace kit {

class WaterZone : public engine::Behaviour {
public:
    float surfaceOffset = 0.0f;  // surface below the box's top
    bool viewUnderwater = false;
    bool playerInside = false;

    void OnTriggerEnter(engine::Collider& other) override;
    void Update() override;

    // World height of the surface; the object's height without a box.
    float surfaceHeight() const;
    // True when `point` lies in the box (up to 0.5 above its top), grown by `reach` on every side
    // but the top: a capsule centred there still touches the water.
    bool contains(const engine::Vec3& point, float reach = 0.0f) const;

private:
    engine::ActorLink playerLink_{"FPS Player"};
    CameraLinkHandle camera_;
};

}  // namespace kit
