#pragma once
// Operations bound to a widget in a scene (a button's clicks, a slider's changes). Each binding
// names a target object, a component type on it, an operation and the argument from the scene.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Value.h"

namespace engine {

class GameObject;

struct OperationBinding {
    Ref<GameObject> target;
    std::string component;  // registered type name
    std::string operation;
    Value argument;         // monostate: the operation takes the event's own value, if any
};

class Event {
public:
    std::vector<OperationBinding> bindings;

    Event() = default;
    // Copies (instantiate, scene loading) take the scene's bindings, not code listeners.
    Event(const Event& other) : bindings(other.bindings) {}
    Event& operator=(const Event& other) {
        bindings = other.bindings;
        return *this;
    }

    // Code listeners run after the scene's bindings.
    void addListener(std::function<void(const Value&)> listener) { listeners_.push_back(std::move(listener)); }
    void removeAllListeners() { listeners_.clear(); }

    // Calls every binding in order; `value` is passed where a binding has no argument of its
    // own (a slider's new value, a toggle's new state). Dead targets are skipped.
    void invoke(const Value& value = {}) const;

private:
    std::vector<std::function<void(const Value&)>> listeners_;
};

}  // namespace engine
