#pragma once
// What the kit reads from and writes to the game's camera controller on the main camera. The
// controller is game code above the kit, so the kit declares the fields it needs here and the
// controller hands out typed references to its own members of those names. Nothing is looked up
// by a string.

#include <cstdint>
#include <string_view>

#include "engine/core/Ref.h"

namespace engine {
class Behaviour;
class GameObject;
}  // namespace engine

namespace kit {

class MouseLook;
class PlayerCharacter;

// The actor registry's role of the camera rig: the main camera carrying the controller, which
// enrolls itself under it when it wakes.
inline constexpr std::string_view kCameraRigRole = "CameraRig";

class CameraLink {
public:
    struct Fields {
        // ---- read by the kit
        const bool& thirdPersonActive;  // body, walker, sights, character, weapons, weapon
        const bool& rotating;           // the view toggle is held (free orbit): character, weapons
        const float& zoomDistance;      // wanted third-person distance: body
        const float& currentDistance;   // line-of-sight correction (0 or negative): body
        const float& camSmoothSpeed;    // follow smoothing time: walker
        const float& lerpSpeedAmt;      // smoothing time in use (0 right after a move): character
        const float& tpPressTime;       // game time of the last view-toggle press: character
        const engine::Ref<engine::GameObject>& weaponObj;  // mover
        const engine::Ref<MouseLook>& MouseLookComponent;  // gun sway
        // ---- written by the kit
        engine::Ref<PlayerCharacter>& PlayerCharacterComponent;  // character at start; mover reads
        engine::Ref<engine::GameObject>& PlayerCharacterObj;     // character at start; mover reads
        bool& constantLooking;  // character, every frame: the body keeps facing the view
        float& movingTime;      // mover: when it last moved the player instantly
        bool& viewUnderwater;   // water zones
    };

    virtual Fields& cameraFields() = 0;

protected:
    ~CameraLink() = default;
};

// The camera rig's controller, found once through the actor registry and kept as a weak handle.
// A miss is asked again at most once a frame (a scene may have no controller: the kit's plain
// CameraFollow rigs), which costs a hash lookup and logs nothing.
class CameraLinkHandle {
public:
    // Null when no camera rig with a controller is enrolled (or it is gone).
    CameraLink::Fields* get();
    CameraLink::Fields* operator->() { return get(); }

    // The controller's component, or null.
    engine::Behaviour* owner() const;

private:
    engine::Ref<engine::Behaviour> owner_;
    CameraLink* link_ = nullptr;
    std::int64_t triedFrame_ = -1;
};

// The controller on `camera` (a component implementing CameraLink), or null.
CameraLink* cameraLinkOn(const engine::GameObject& camera, engine::Behaviour** owner = nullptr);

}  // namespace kit
