#pragma once
// A scene object: name, tag, layer, active flag, a Transform and an ordered list of components.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class GameObject final : public Object {
public:
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    Transform& transform() const { return *transform_; }
    World& world() const { return *world_; }
    // False for templates (prefabs) and objects still being built by a loader.
    bool isLive() const { return live_; }
    bool isDestroyPending() const { return destroyPending_; }

    // Components
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        if constexpr (std::is_base_of_v<Behaviour, T>) c->setFrameHooks(frameHooksOf<T>());
        T& ref = *c;
        attachComponent(std::move(c));
        return ref;
    }
    Component& attachComponent(std::unique_ptr<Component> component);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = componentCast<T>(c.get()); t && !c->destroyPending_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = componentCast<T>(c.get()); t && !c->destroyPending_) out.push_back(t);
        return out;
    }
    // Depth first, this object first; inactive objects only when asked.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        visitDepthFirst(includeInactive, [&](const GameObject& go) {
            found = go.getComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        visitDepthFirst(includeInactive, [&](const GameObject& go) {
            for (T* t : go.getComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    // This object, then its parents up to the root.
    template <class T>
    T* getComponentInParent() const {
        for (Transform* t = transform_; t; t = t->parent())
            if (T* c = t->gameObject().getComponent<T>()) return c;
        return nullptr;
    }
    // By registered type name (derived types match their bases' names too).
    Component* getComponentByTypeName(std::string_view typeName) const;

    // Visits this object and its descendants depth first until `fn` returns false.
    template <class Fn>
    bool visitDepthFirst(bool includeInactive, Fn&& fn) const {
        if (!includeInactive && !activeInHierarchy_) return true;
        if (!fn(*this)) return false;
        for (Transform* child : transform_->children())
            if (!child->gameObject().visitDepthFirst(includeInactive, fn)) return false;
        return true;
    }

    // Static lookups in the current world (see World for the rules).
    static GameObject* find(std::string_view name);
    static GameObject* findWithTag(std::string_view tag);
    static std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag);

private:
    friend class World;
    explicit GameObject(World& world, std::string name);

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // true once live and all parents active
    bool live_ = false;
    bool destroyPending_ = false;
    bool keepOnLoad_ = false;
    std::size_t storageIndex_ = 0;  // position in the world's object list
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::getComponent() const {
    return gameObject_->getComponent<T>();
}

}  // namespace engine
