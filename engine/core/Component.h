#pragma once
// Components live on a GameObject. Behaviours add the enabled flag and the lifecycle hooks
// that the world calls; see World.h for the order of a frame.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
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
    RoutineHandle startCoroutine(Routine routine);
    // A named routine: isRoutineRunning(name) tells whether one started under that name runs.
    // `name` must outlive the routine (a string literal).
    RoutineHandle startCoroutine(Routine routine, const char* name);
    bool isRoutineRunning(std::string_view name) const;
    void stopCoroutine(const RoutineHandle& handle);
    void stopAllCoroutines();

    // Delayed calls of a registered operation by name, after `delay` seconds of game time.
    void invoke(std::string_view operation, float delay);
    void cancelInvoke();
    void cancelInvoke(std::string_view operation);
    bool isInvoking(std::string_view operation) const;

    // Calls a registered operation of this behaviour by name; false when it has none such.
    bool callOperation(std::string_view operation, const Value& argument = {});

    // Which per-frame hooks the concrete type overrides: the world lists a behaviour only for
    // the passes it takes part in. Set by addComponent and by the registry; unknown types get all.
    enum FrameHooks : std::uint8_t { kUpdateHook = 1, kLateUpdateHook = 2, kAllFrameHooks = 3 };
    void setFrameHooks(std::uint8_t hooks) { frameHooks_ = hooks; }
    std::uint8_t frameHooks() const { return frameHooks_; }

private:
    friend class World;
    friend class RoutineScheduler;
    std::uint8_t frameHooks_ = kAllFrameHooks;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool onEnableCalled_ = false;  // between OnEnable and OnDisable
    int updateSlot_ = -1;          // index in the world's update list, -1 when not listed
    int lateSlot_ = -1;            // index in the world's late-update list
    std::uint32_t firstRoutine_ = UINT32_MAX;  // the scheduler's list of this behaviour's routines
};

// The frame hooks that T overrides, found at compile time: a type that does not override
// Update inherits Behaviour's, whose member pointer has Behaviour as its class.
template <class T>
constexpr std::uint8_t frameHooksOf() {
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        std::uint8_t hooks = 0;
        if (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>) hooks |= Behaviour::kUpdateHook;
        if (!std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>) hooks |= Behaviour::kLateUpdateHook;
        return hooks;
    } else {
        return 0;
    }
}

// dynamic_cast<T*> for component lookups, which run every frame: a failed dynamic_cast walks
// the whole class hierarchy comparing type names, and most components a lookup meets are not
// the one it wants. The answer depends only on the component's dynamic type, so each T keeps a
// small table of the dynamic types it has seen (per thread: loaders build objects off the main
// thread) and asks dynamic_cast once per type.
template <class T>
T* componentCast(Component* c) {
    if constexpr (!std::is_base_of_v<Component, T>) {
        return dynamic_cast<T*>(c);
    } else {
        if (!c) return nullptr;
        struct Seen {
            const std::type_info* type = nullptr;
            bool is = false;
        };
        static thread_local std::array<Seen, 16> seen;
        const std::type_info* type = &typeid(*c);
        Seen& slot = seen[(reinterpret_cast<std::uintptr_t>(type) >> 4) % seen.size()];
        if (slot.type != type) slot = {type, dynamic_cast<T*>(c) != nullptr};
        return slot.is ? static_cast<T*>(c) : nullptr;
    }
}

}  // namespace engine
