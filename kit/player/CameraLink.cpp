/*
 * Finds the camera controller among a camera's components and keeps it together with its owning
 * component, whose handle tells whether it still exists.
 */
#include "kit/player/CameraLink.h"

#include "engine/core/ActorRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace kit {

using namespace engine;

CameraLink* cameraLinkOn(const GameObject& camera, Behaviour** owner) {
    for (const auto& c : camera.components()) {
        auto* link = dynamic_cast<CameraLink*>(c.get());
        auto* b = dynamic_cast<Behaviour*>(c.get());
        // Both casts must succeed: CameraLink itself is no Behaviour, and the handle tracks its
        // life through one.
        if (!link || !b) continue;
        if (owner) *owner = b;
        return link;
    }
    return nullptr;
}

CameraLink::Fields* CameraLinkHandle::get() {
    // link_ is a raw pointer that cannot tell when its object is gone, so owner_ is tested before
    // it is used.
    if (owner_) return &link_->cameraFields();
    link_ = nullptr;
    World& world = World::get();
    const std::int64_t frame = world.time().frameCount;
    if (frame == triedFrame_) return nullptr;
    triedFrame_ = frame;
    GameObject* cam = ActorRegistry::of(world).find(kCameraRigRole);
    Behaviour* b = nullptr;
    CameraLink* link = cam ? cameraLinkOn(*cam, &b) : nullptr;
    if (!link) return nullptr;
    owner_ = b;
    link_ = link;
    return &link_->cameraFields();
}

Behaviour* CameraLinkHandle::owner() const {
    return owner_.get();
}

}  // namespace kit
