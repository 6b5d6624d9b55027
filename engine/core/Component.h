#pragma once
// Components live on a GameObject. Behaviours add the enabled flag and the lifecycle hooks
// that the world calls; see World.h for the order of a frame.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Value.h"

namespace engine {

class GameObject;
class Transform;
class World;
class Collider;
struct TypeInfo;
class RoutineHandle;
class Routine;

class Component : public Object {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    World& world() const;
    const std::string& name() const;
    const std::string& tag() const;

    // The registered type of this component (null for unregistered types).
    const TypeInfo* typeInfo() const;

    template <class T>
    T* getComponent() const;

protected:
    Component() = default;
    GameObject* gameObject_ = nullptr;

private:
    friend class GameObject;
    friend class World;
    bool destroyPending_ = false;
};

class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Lifecycle hooks, in the order the world calls them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}

    // Routines: the body runs at once up to its first suspension.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();

    // Delayed calls of a registered operation by name, after `delay` seconds of game time.
    void Invoke(std::string_view operation, float delay);
    void CancelInvoke();
    void CancelInvoke(std::string_view operation);
    bool IsInvoking(std::string_view operation) const;

    // Calls a registered operation of this behaviour by name; false when it has none such.
    bool callOperation(std::string_view operation, const Value& argument = {});

private:
    friend class World;
    friend class RoutineScheduler;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool onEnableCalled_ = false;  // between OnEnable and OnDisable
    int updateSlot_ = -1;          // index in the world's update list, -1 when not listed
    std::vector<std::uint32_t> routineSlots_;  // routines started on this behaviour (may be stale)
};

}  // namespace engine
