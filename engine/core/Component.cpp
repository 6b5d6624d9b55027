/*
 * Passes a component's calls on to its object, and through that to the world and its routine
 * scheduler, which carry out coroutines and delayed calls. Most of these methods use the object
 * pointer unchecked, so the component must be attached first; setting the enabled flag and asking
 * for the active state also work without an object.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace engine {

Transform& Component::transform() const { return gameObject_->transform(); }
World& Component::world() const { return gameObject_->world(); }
const std::string& Component::name() const { return gameObject_->name(); }
const std::string& Component::tag() const { return gameObject_->tag(); }
const TypeInfo* Component::typeInfo() const { return TypeRegistry::instance().of(*this); }

void Behaviour::setEnabled(bool on) {
    if (enabled_ == on) return;
    // The flag changes before the world is told, so the world's handler already sees the new
    // value. Setting the same value again notifies nobody.
    enabled_ = on;
    if (gameObject_) gameObject_->world().onBehaviourEnabledChanged(*this);
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

RoutineHandle Behaviour::startCoroutine(Routine routine) {
    return world().scheduler().start(*this, std::move(routine));
}

RoutineHandle Behaviour::startCoroutine(Routine routine, const char* name) {
    return world().scheduler().start(*this, std::move(routine), name);
}

bool Behaviour::isRoutineRunning(std::string_view name) const {
    return gameObject_->world().scheduler().runningNamed(*this, name);
}

void Behaviour::stopCoroutine(const RoutineHandle& handle) { world().scheduler().stop(handle); }

void Behaviour::stopAllCoroutines() { world().scheduler().stopAll(*this); }

void Behaviour::invoke(std::string_view operation, float delay) {
    world().scheduler().invoke(*this, std::string(operation), delay);
}

void Behaviour::cancelInvoke() { world().scheduler().cancelInvoke(*this, nullptr); }

void Behaviour::cancelInvoke(std::string_view operation) {
    // The scheduler takes a pointer to a string, so the name needs a local that lives through the
    // call; the overload without a name passes null instead.
    const std::string op(operation);
    world().scheduler().cancelInvoke(*this, &op);
}

bool Behaviour::isInvoking(std::string_view operation) const {
    return gameObject_->world().scheduler().isInvoking(*this, std::string(operation));
}

// True means that the operation was found and called, and says nothing of its outcome. A component
// of an unregistered type has no operations to look up and gives false.
bool Behaviour::callOperation(std::string_view operation, const Value& argument) {
    const TypeInfo* info = typeInfo();
    const OperationInfo* op = info ? info->operation(operation) : nullptr;
    if (!op) return false;
    op->call(*this, argument);
    return true;
}

}  // namespace engine
