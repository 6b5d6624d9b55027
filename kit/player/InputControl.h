#pragma once
// The input controller on the player object: samples the input system once per frame into plain
// fields that the rest of the kit (and the camera controller) read. Switching it off (the player's
// death) leaves every field at rest. Tests and the autopilot may also write the fields directly
// after the sample by disabling `readDevices`.

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/input/InputSystem.h"

namespace kit {

class InputControl : public engine::Behaviour {
public:
    // ---- settings
    bool readDevices = true;  // sample the input system each frame; off: fields are driven by code

    // ---- this frame's input
    float moveX = 0.0f;  // strafe, −1 left .. 1 right
    float moveY = 0.0f;  // forward, −1 back .. 1 forward
    float lookX = 0.0f;  // "Mouse X"
    float lookY = 0.0f;  // "Mouse Y"
    float scroll = 0.0f; // "Mouse Scroll Wheel"
    bool firePress = false;
    bool fireHold = false;
    bool fireRelease = false;
    bool zoomHold = false;
    bool reloadPress = false;
    bool usePress = false;
    bool jumpPress = false;
    bool jumpHold = false;
    bool crouchPress = false;
    bool pronePress = false;
    bool sprintHold = false;
    bool leanLeftHold = false;
    bool leanRightHold = false;
    bool grenadePress = false;
    bool grenadeHold = false;
    bool meleePress = false;
    bool toggleCameraPress = false;
    bool toggleCameraHold = false;
    bool pausePress = false;
    int selectWeapon = -1;  // weapon slot asked for with the number keys this frame, −1 none

    void Update() override;
    void OnDisable() override;

    // Samples this frame's input unless done already: readers call it so that the order of
    // Updates does not matter.
    void poll();

    // Everything back to rest.
    void clear();

private:
    // The names this controller reads, looked up once per input system.
    struct Ids {
        const engine::InputSystem* system = nullptr;
        std::size_t names = 0;  // the system's nameCount() when looked up
        engine::InputSystem::AxisId horizontal, vertical, mouseX, mouseY, wheel;
        engine::InputSystem::ActionId fire, aim, reload, use, jump, crouch, prone, sprint;
        engine::InputSystem::ActionId leanLeft, leanRight, grenade, melee, cameraToggle, pause;
        std::array<engine::InputSystem::ActionId, 9> weapons;
    };
    void lookUpIds(const engine::InputSystem& in);

    std::int64_t polledFrame_ = -1;
    Ids ids_;
};

}  // namespace kit
