#include "kit/player/InputControl.h"

#include <string>

#include "engine/core/World.h"
#include "engine/input/InputSystem.h"

namespace kit {

using namespace engine;

void InputControl::clear() {
    moveX = moveY = lookX = lookY = scroll = 0.0f;
    firePress = fireHold = fireRelease = zoomHold = reloadPress = usePress = false;
    jumpPress = jumpHold = crouchPress = pronePress = sprintHold = false;
    leanLeftHold = leanRightHold = grenadePress = grenadeHold = meleePress = false;
    toggleCameraPress = toggleCameraHold = pausePress = false;
    selectWeapon = -1;
}

void InputControl::OnDisable() { clear(); }

void InputControl::Update() { poll(); }

void InputControl::poll() {
    if (!readDevices || !isActiveAndEnabled()) return;
    const std::int64_t frame = world().time().frameCount;
    if (frame == polledFrame_) return;
    polledFrame_ = frame;
    InputSystem* in = world().service<InputSystem>();
    clear();
    if (!in) return;
    auto held = [&](std::string_view a) { return in->hasAction(a) && in->held(a); };
    auto pressed = [&](std::string_view a) { return in->hasAction(a) && in->pressed(a); };
    auto axis = [&](std::string_view a) { return in->hasAxis(a) ? in->axis(a) : 0.0f; };
    moveX = axis("Horizontal");
    moveY = axis("Vertical");
    lookX = axis("Mouse X");
    lookY = axis("Mouse Y");
    scroll = axis("Mouse Scroll Wheel");
    firePress = pressed("Fire");
    fireHold = held("Fire");
    fireRelease = in->hasAction("Fire") && in->released("Fire");
    zoomHold = held("Aim");
    reloadPress = pressed("Reload");
    usePress = pressed("Use");
    jumpPress = pressed("Jump");
    jumpHold = held("Jump");
    crouchPress = pressed("Crouch");
    pronePress = pressed("Prone");
    sprintHold = held("Sprint");
    leanLeftHold = held("LeanLeft");
    leanRightHold = held("LeanRight");
    grenadePress = pressed("Grenade");
    grenadeHold = held("Grenade");
    meleePress = pressed("Melee");
    toggleCameraPress = pressed("CameraToggle");
    toggleCameraHold = held("CameraToggle");
    pausePress = pressed("Pause");
    for (int i = 1; i <= 9; ++i) {
        if (pressed("Weapon" + std::to_string(i))) {
            selectWeapon = i - 1;
            break;
        }
    }
}

}  // namespace kit
