#include "kit/player/KitLinks.h"

#include "engine/render/Camera.h"

#include "engine//core/Component.h"
#include "engine/core/GameObject.h"

namespace kit {

using namespace engine;

bool callOperationOn(GameObject& object, std::string_view operation) {
    for (const auto& c : object.components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (!b) continue;
        const TypeInfo* info = b->typeInfo();
        if (info && info->operation(operation)) return b->callOperation(operation);
    }
    return false;
}

GameObject* mainCamera() {
    // The camera list is short; a tag search walks the whole scene (rigs without a Camera only).
    if (Camera* c = Camera::main()) return &c->gameObject();
    World* w = World::current();
    return w ? w->findWithTag(kMainCameraTag) : nullptr;
}

bool belongsTo(const Transform& t, const Transform& root) {
    for (const Transform* p = &t; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

}  // namespace kit
