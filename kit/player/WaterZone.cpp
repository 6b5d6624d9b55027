/*
 * Tracks whether the player is in a box of water and whether the main camera is below its surface.
 * Trigger entry starts the stay and tells the walker; Update then tests the position every frame
 * and ends the stay itself, without a trigger exit event.
 */
#include "kit/player/WaterZone.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "kit/player/KitLinks.h"
#include "kit/player/PlayerWalker.h"

namespace kit {

using namespace engine;

float WaterZone::surfaceHeight() const {
    if (auto* box = getComponent<BoxCollider>())
        if (auto b = box->bounds()) return b->max.y - surfaceOffset;
    return transform().position().y - surfaceOffset;
}

// With a reach of 0.4 and a side at x = 10, a centre at 9.7 counts as inside and one at 9.5 does
// not. Without box bounds nothing is inside, which ends a stay.
bool WaterZone::contains(const Vec3& p, float reach) const {
    auto* box = getComponent<BoxCollider>();
    auto b = box ? box->bounds() : std::nullopt;
    if (!b) return false;
    return p.x >= b->min.x - reach && p.x <= b->max.x + reach && p.y >= b->min.y - reach &&
           p.y <= b->max.y + 0.5f && p.z >= b->min.z - reach && p.z <= b->max.z + reach;
}

void WaterZone::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag(kPlayerTag)) return;
    if (auto* walker = other.gameObject().getComponent<PlayerWalker>()) {
        walker->enterWater(*this);
        playerInside = true;
    }
}

void WaterZone::Update() {
    // A zone without the player writes nothing, so it cannot overwrite the camera flag set by
    // another zone.
    if (!playerInside) return;
    GameObject* player = playerLink_.get(*this);
    auto* walker = player ? player->getComponent<PlayerWalker>() : nullptr;
    // The trigger reports the capsule's first touch, so the capsule (not its centre) decides.
    const float reach = walker && walker->capsule ? walker->capsule->radius() : 0.0f;
    if (!walker || !contains(player->transform().position(), reach)) {
        playerInside = false;
        if (walker) walker->leaveWater();
    }
    // On the frame the player leaves, this stays false and is still written below, which clears
    // the camera's flag once.
    bool under = false;
    if (playerInside)
        if (GameObject* cam = mainCamera()) under = cam->transform().position().y < surfaceHeight();
    viewUnderwater = under;
    if (CameraLink::Fields* cam = camera_.get()) cam->viewUnderwater = under;
}

}  // namespace kit
