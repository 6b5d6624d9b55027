/*
 * Copies the input system's state into plain fields that other code reads without touching the
 * devices. Update and outside readers share one entry, poll(): the first call in a frame samples,
 * and later calls in that frame return at once. Each sample starts from the rest state, so a press
 * lasts one sample and nothing lingers when the input system is absent.
 */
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

// The ids are cached so that the name lookups, and the strings built for the weapon slots, are not
// repeated every frame.
void InputControl::lookUpIds(const InputSystem& in) {
    ids_.system = &in;
    ids_.names = in.nameCount();
    ids_.horizontal = in.axisId("Horizontal");
    ids_.vertical = in.axisId("Vertical");
    ids_.mouseX = in.axisId("Mouse X");
    ids_.mouseY = in.axisId("Mouse Y");
    ids_.wheel = in.axisId("Mouse Scroll Wheel");
    ids_.fire = in.actionId("Fire");
    ids_.aim = in.actionId("Aim");
    ids_.reload = in.actionId("Reload");
    ids_.use = in.actionId("Use");
    ids_.jump = in.actionId("Jump");
    ids_.crouch = in.actionId("Crouch");
    ids_.prone = in.actionId("Prone");
    ids_.sprint = in.actionId("Sprint");
    ids_.leanLeft = in.actionId("LeanLeft");
    ids_.leanRight = in.actionId("LeanRight");
    ids_.grenade = in.actionId("Grenade");
    ids_.melee = in.actionId("Melee");
    ids_.cameraToggle = in.actionId("CameraToggle");
    ids_.pause = in.actionId("Pause");
    // Names count from 1 and slots from 0: index 0 reads "Weapon1", index 8 reads "Weapon9".
    for (std::size_t i = 0; i < ids_.weapons.size(); ++i)
        ids_.weapons[i] = in.actionId("Weapon" + std::to_string(i + 1));
}

void InputControl::poll() {
    // Returning before the frame is recorded leaves the fields untouched, so values written by
    // code survive, and a controller switched back on can still sample in the same frame.
    if (!readDevices || !isActiveAndEnabled()) return;
    const std::int64_t frame = world().time().frameCount;
    if (frame == polledFrame_) return;
    polledFrame_ = frame;
    InputSystem* in = world().service<InputSystem>();
    clear();
    if (!in) return;
    // A different system, or names added since the lookup, makes the cached ids stale.
    if (ids_.system != in || ids_.names != in->nameCount()) lookUpIds(*in);
    moveX = in->axis(ids_.horizontal);
    moveY = in->axis(ids_.vertical);
    lookX = in->axis(ids_.mouseX);
    lookY = in->axis(ids_.mouseY);
    scroll = in->axis(ids_.wheel);
    firePress = in->pressed(ids_.fire);
    fireHold = in->held(ids_.fire);
    fireRelease = in->released(ids_.fire);
    zoomHold = in->held(ids_.aim);
    reloadPress = in->pressed(ids_.reload);
    usePress = in->pressed(ids_.use);
    jumpPress = in->pressed(ids_.jump);
    jumpHold = in->held(ids_.jump);
    crouchPress = in->pressed(ids_.crouch);
    pronePress = in->pressed(ids_.prone);
    sprintHold = in->held(ids_.sprint);
    leanLeftHold = in->held(ids_.leanLeft);
    leanRightHold = in->held(ids_.leanRight);
    grenadePress = in->pressed(ids_.grenade);
    grenadeHold = in->held(ids_.grenade);
    meleePress = in->pressed(ids_.melee);
    toggleCameraPress = in->pressed(ids_.cameraToggle);
    toggleCameraHold = in->held(ids_.cameraToggle);
    pausePress = in->pressed(ids_.pause);
    // The lowest slot wins: with "Weapon2" and "Weapon5" pressed in one frame, selectWeapon
    // becomes 1.
    for (std::size_t i = 0; i < ids_.weapons.size(); ++i) {
        if (in->pressed(ids_.weapons[i])) {
            selectWeapon = static_cast<int>(i);
            break;
        }
    }
}

}  // namespace kit
