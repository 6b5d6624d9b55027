/*
 * Builds game objects, attaches components and reports changes of layer, active state and
 * components to the owning World. An object owns its components, and its Transform goes in first,
 * at construction. The static lookups forward to the current World.
 */
#include "engine/core/GameObject.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {
    auto t = std::unique_ptr<Transform>(new Transform());
    t->gameObject_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

void GameObject::setLayer(int layer) {
    const int clamped = layer < 0 ? 0 : (layer > 31 ? 31 : layer);
    if (clamped == layer_) return;
    layer_ = clamped;
    if (live_) world_->onLayerChanged();  // objects still being built have no one to tell
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    world_->onSetActive(*this);
}

// The back pointer is set before the World is told, so its handler can reach the owner from the
// component. The reference outlives the move because the vector holds pointers, not components.
Component& GameObject::attachComponent(std::unique_ptr<Component> component) {
    Component& ref = *component;
    component->gameObject_ = this;
    components_.push_back(std::move(component));
    world_->onComponentAdded(*this, ref);
    return ref;
}

Component* GameObject::getComponentByTypeName(std::string_view typeName) const {
    const TypeRegistry& reg = TypeRegistry::instance();
    const TypeInfo* wanted = reg.find(typeName);
    for (const auto& c : components_) {
        if (c->destroyPending_) continue;
        const TypeInfo* info = reg.of(*c);
        if (info && wanted && info->isA(*wanted)) return c.get();
        // With no registry entry for the name, "Transform" still finds the object's own one
        // through the stored pointer.
        if (!wanted && typeName == "Transform" && c.get() == transform_) return c.get();
    }
    return nullptr;
}

GameObject* GameObject::find(std::string_view name) { return World::get().find(name); }
GameObject* GameObject::findWithTag(std::string_view tag) { return World::get().findWithTag(tag); }
std::vector<GameObject*> GameObject::findGameObjectsWithTag(std::string_view tag) {
    return World::get().findAllWithTag(tag);
}

}  // namespace engine
