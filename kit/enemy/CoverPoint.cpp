/*
 * Lets soldiers find shelter: enabled points list themselves per world, leave that list and drop
 * their occupant when disabled, and test by line cast whether the level hides them from an eye.
 */
#include "kit/enemy/CoverPoint.h"

#include <algorithm>
#include <memory>

#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "kit/KitLayers.h"

namespace kit {

using namespace engine;

namespace {

// The world's active cover points (a world service, so it dies with its world).
struct CoverIndex {
    std::vector<CoverPoint*> points;
};

CoverIndex& indexOf(World& world) {
    if (CoverIndex* index = world.service<CoverIndex>()) return *index;
    return world.setService(std::make_shared<CoverIndex>());
}

}  // namespace

void CoverPoint::OnEnable() {
    indexOf(world()).points.push_back(this);
}

void CoverPoint::OnDisable() {
    std::erase(indexOf(world()).points, this);
    occupant = nullptr;
}

bool CoverPoint::protectsFrom(const Vec3& threatEye) const {
    return Physics::linecast(threatEye, transform().position() + Vec3{0.0f, kChestHeight, 0.0f},
                             layers::kLevelGeometry);
}

// Hands out the live list, so enabling or disabling a point inside a loop over it would break the
// iteration.
const std::vector<CoverPoint*>& CoverPoint::activePoints(World& world) {
    return indexOf(world).points;
}

}  // namespace kit
