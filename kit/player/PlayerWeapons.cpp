/*
 * Keeps at most one weapon of an ordered list switched on and passes the player's input to it.
 * Start finds the player and applies the saved weapons, which sets currentWeapon. Each Update then
 * ends an expired grenade throw, polls the input, handles a slot change and only then hands fire,
 * reload and melee to the weapon now current. The weapon checks its own ammo, fire rate and
 * readiness, so a request made here may be refused.
 */
#include "kit/player/PlayerWeapons.h"

#include <string>

#include "engine/core/ActorRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "kit/player/InputControl.h"
#include "kit/player/KitLinks.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/WeaponBehavior.h"

namespace kit {

using namespace engine;

namespace {
constexpr int kSavedSlots = 7;  // "GunBought0" .. "GunBought6"
}

WeaponBehavior* PlayerWeapons::current() const {
    if (currentWeapon < 0 || currentWeapon >= static_cast<int>(weaponOrder.size())) return nullptr;
    return weaponOrder[static_cast<std::size_t>(currentWeapon)].get();
}

bool PlayerWeapons::owns(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(weaponOrder.size())) return false;
    const auto& w = weaponOrder[static_cast<std::size_t>(slot)];
    return w && w->haveWeapon;
}

// n counts down only on owned slots because owns(i) is tested first: with slots 0, 2 and 5 owned,
// n = 1 gives slot 2 and n = 3 gives -1.
int PlayerWeapons::ownedSlot(int n) const {
    for (int i = 0; i < static_cast<int>(weaponOrder.size()); ++i)
        if (owns(i) && n-- == 0) return i;
    return -1;
}

InputControl* PlayerWeapons::input() const {
    GameObject* p = playerObj ? playerObj.get() : ActorRegistry::of(world()).find(kPlayerObject);
    return p ? p->getComponent<InputControl>() : nullptr;
}

PlayerBody* PlayerWeapons::body() const {
    GameObject* p = playerObj ? playerObj.get() : ActorRegistry::of(world()).find(kPlayerObject);
    return p ? p->getComponent<PlayerBody>() : nullptr;
}

void PlayerWeapons::applySavedWeapons() {
    const int count = static_cast<int>(weaponOrder.size());
    for (int i = 0; i < kSavedSlots && i < count; ++i)
        if (weaponOrder[static_cast<std::size_t>(i)] &&
            Prefs::GetInt("GunBought" + std::to_string(i)) == 1)
            weaponOrder[static_cast<std::size_t>(i)]->haveWeapon = true;

    int s = Prefs::GetInt("Selected_Gun");
    if (s < 0 || s >= count || !weaponOrder[static_cast<std::size_t>(s)]) {
        // A stored gun this list does not have: start with the first owned one, else slot 0.
        s = ownedSlot(0);
        if (s < 0) s = 0;
    }
    if (s < count && weaponOrder[static_cast<std::size_t>(s)])
        weaponOrder[static_cast<std::size_t>(s)]->haveWeapon = true;
    firstWeapon = s;
    // Set directly, not through selectWeapon, so switchTime stays untouched and the start does not
    // count as a switch with a ready time to wait out.
    currentWeapon = s;
    showOnly(s);
}

void PlayerWeapons::Awake() {
    ActorRegistry::of(world()).enroll(gameObject());
}

void PlayerWeapons::Start() {
    if (!playerObj) playerObj = ActorRegistry::of(world()).find(kPlayerObject);
    applySavedWeapons();
    started_ = true;
}

// Switching a weapon's object off cancels its reload or swing. A slot outside the list hides them
// all.
void PlayerWeapons::showOnly(int slot) {
    for (int i = 0; i < static_cast<int>(weaponOrder.size()); ++i)
        if (auto& w = weaponOrder[static_cast<std::size_t>(i)])
            if (w->gameObject().activeSelf() != (i == slot)) w->gameObject().setActive(i == slot);
}

bool PlayerWeapons::selectWeapon(int slot) {
    // Choosing the current slot again must not restart switchTime, which would hold back its fire.
    // The -1 from ownedSlot is turned away here too.
    if (!owns(slot) || slot == currentWeapon) return false;
    currentWeapon = slot;
    switchTime = Time::time();
    showOnly(slot);
    return true;
}

void PlayerWeapons::giveWeapon(int slot) {
    if (slot < 0 || slot >= static_cast<int>(weaponOrder.size())) return;
    auto& w = weaponOrder[static_cast<std::size_t>(slot)];
    if (!w) return;
    w->haveWeapon = true;
    selectWeapon(slot);
}

bool PlayerWeapons::throwGrenade() {
    if (!grenadeWeapon || offhandThrowActive) return false;
    if (!grenadeWeapon->fire()) return false;
    // Marked only after the grenade weapon has fired; otherwise a refused throw would block the
    // gun for throwDuration.
    offhandThrowActive = true;
    offhandThrowTime = Time::time();
    return true;
}

void PlayerWeapons::Update() {
    const float now = Time::time();
    // Comes before the early returns so that a throw still ends while the player is dead or the
    // input is disabled.
    if (offhandThrowActive && now >= offhandThrowTime + throwDuration) offhandThrowActive = false;

    InputControl* in = input();
    PlayerBody* b = body();
    if (!in || !in->isActiveAndEnabled() || (b && b->dead)) return;
    in->poll();

    if (in->selectWeapon >= 0) selectWeapon(ownedSlot(in->selectWeapon));
    if (const CameraLink::Fields* cam = camera_.get();
        cam && cam->thirdPersonActive && cam->rotating) {
        if (WeaponBehavior* w = current(); w && in->fireRelease) w->releaseTime = now;
        return;
    }
    // Read after the slot change, so this frame's input goes to the new weapon.
    WeaponBehavior* w = current();
    if (in->grenadePress) throwGrenade();
    if (!w) return;
    if (!offhandThrowActive && (in->firePress || (in->fireHold && w->automatic))) w->fire();
    if (in->fireRelease) w->releaseTime = now;
    if (in->reloadPress) w->Reload();
    if (in->meleePress) w->Melee();
}

}  // namespace kit
