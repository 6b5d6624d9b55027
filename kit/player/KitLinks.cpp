#include "kit/player/KitLinks.h"

#include "engine/render/Camera.h"

#include "engine/core/GameObject.h"
#include "engine//core/Component.h"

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

Behaviour* behaviourWithField(const GameObject& object, std::string_view field) {
    for (const auto& c : object.components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (!b) continue;
        const TypeInfo* info = b->typeInfo();
        if (info && info->field(field)) return b;
    }
    return nullptr;
}

void* fieldAddress(Component& c, std::string_view field, FieldKind kind) {
    const TypeInfo* info = c.typeInfo();
    if (!info) return nullptr;
    const FieldInfo* f = info->field(field);
    if (!f || f->kind != kind || f->isArray) return nullptr;
    return f->address(c);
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
