#pragma once
// The weapons controller on "FPS Weapons": the ordered weapon slots (the store's gun order), which
// are owned, the current one, switching, and the off-hand grenade.
//
// Start-up (once): for i = 0..6, "GunBought"+i = 1 marks slot i owned; then `Selected_Gun` as a
// slot s is marked owned, made the first weapon and selected. Slots above 6 are reached only as
// the selected gun (or by giveWeapon, e.g. the slot-3 pickup). An s outside the list falls back
// to the first owned slot, else slot 0.
//
// While the third-person camera orbits freely (the view toggle held: `rotating`) the view looks
// away from the aim, so the controller neither swings, throws nor fires (the weapon refuses too).

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "kit/player/CameraLink.h"

namespace kit {

class WeaponBehavior;
class InputControl;
class PlayerBody;

class PlayerWeapons : public engine::Behaviour {
public:
    // ---- settings
    std::vector<engine::Ref<WeaponBehavior>> weaponOrder;  // slot i = gun index i
    engine::Ref<WeaponBehavior> grenadeWeapon;              // "Frag Grenade"
    engine::Ref<engine::GameObject> playerObj;              // "FPS Player"; found by name if empty
    float throwDuration = 0.6f;                             // off-hand throw animation time

    // ---- state
    int firstWeapon = 0;
    int currentWeapon = -1;          // slot, −1 before start-up
    float switchTime = -10.0f;       // game time of the last weapon switch
    bool offhandThrowActive = false; // a grenade throw is under way
    float offhandThrowTime = -10.0f;

    void Awake() override;  // enrolls "FPS Weapons" with the actor registry
    void Start() override;
    void Update() override;

    // The current weapon behaviour, or null.
    WeaponBehavior* current() const;
    // Switches to an owned slot; false when not owned, out of range or already current.
    bool selectWeapon(int slot);
    void SelectWeapon(int slot) { selectWeapon(slot); }
    // Marks a slot owned and switches to it (the "ScarL" pickup gives slot 3).
    void giveWeapon(int slot);
    void GiveWeapon(int slot) { giveWeapon(slot); }
    void GiveSlot3() { giveWeapon(3); }
    // Throws the off-hand grenade when one is left.
    bool throwGrenade();
    void ThrowGrenade() { throwGrenade(); }
    // The n-th owned slot in list order (number keys), −1 when there is none.
    int ownedSlot(int n) const;
    bool owns(int slot) const;

    InputControl* input() const;
    PlayerBody* body() const;

    // The start-up rule alone (exposed for the scene check tools and tests).
    void applySavedWeapons();

private:
    void showOnly(int slot);
    bool started_ = false;
    CameraLinkHandle camera_;
};

}  // namespace kit
