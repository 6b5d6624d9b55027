/*
 * Connects a game object to an Animator that is built on demand. Calls that need the runtime go
 * through ensure(), which compares the controller field with the path last loaded and rebuilds
 * when they differ. Enabling joins the animation system, whose stage drives advance(); disabling
 * or destruction leaves it again but keeps the runtime, so state and parameters survive a disable.
 */
#include "engine/anim/AnimatorComponent.h"

#include <algorithm>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {
const std::string kNoState;
}

AnimatorComponent::~AnimatorComponent() {
    release();
}

// Const because getters may be the first to need the runtime, hence the mutable members. A changed
// path destroys the old Animator with its parameter values, so a pointer from runtime() must not
// be kept across a change.
Animator* AnimatorComponent::ensure() const {
    if (loaded_ && loadedController_ == controller) return animator_ ? &*animator_ : nullptr;
    // Recorded before loading so that a failed load is remembered too: later calls return null
    // without trying again until the field changes.
    loaded_ = true;
    loadedController_ = controller;
    animator_.reset();
    if (controller.empty()) return nullptr;
    std::shared_ptr<const AnimatorController> c;
    if (AnimationSystem* sys = world().service<AnimationSystem>()) {
        c = sys->controller(controller);
    } else {
        // With no system, the path is used as given, with no assets root applied, and the loaded
        // controller is not shared with other components.
        AnimatorControllerLoadResult r = AnimatorController::load(controller);
        if (!r) Log::error("animator: " + r.error);
        c = r.controller;
    }
    if (!c) return nullptr;
    animator_.emplace(std::move(c));
    return &*animator_;
}

const Animator* AnimatorComponent::runtime() const {
    return ensure();
}

void AnimatorComponent::OnEnable() {
    // Without a system the parameters still work; nothing advances the animator.
    AnimationSystem* sys = system_.connect(*this, "", "");
    if (!sys) return;
    sys->add(*this);
}

void AnimatorComponent::OnDisable() {
    release();
}

// The system is told first, while the link can still reach it; the local shared_ptr keeps it alive
// during remove().
void AnimatorComponent::release() {
    if (std::shared_ptr<AnimationSystem> sys = system_.lock()) sys->remove(*this);
    system_.reset();
}

void AnimatorComponent::advance(float dt) {
    // A speed of 0 makes the step 0, and update() then returns before checking transitions, so
    // they are held as well. Negative speeds count as 0.
    if (Animator* a = ensure()) a->update(dt * std::max(speed, 0.0f));
}

void AnimatorComponent::setInteger(std::string_view name, int value) {
    if (Animator* a = ensure()) a->setInteger(name, value);
}
void AnimatorComponent::setFloat(std::string_view name, float value) {
    if (Animator* a = ensure()) a->setFloat(name, value);
}
void AnimatorComponent::setBool(std::string_view name, bool value) {
    if (Animator* a = ensure()) a->setBool(name, value);
}
void AnimatorComponent::setTrigger(const std::string& name) {
    if (Animator* a = ensure()) a->setTrigger(name);
}
void AnimatorComponent::resetTrigger(const std::string& name) {
    if (Animator* a = ensure()) a->resetTrigger(name);
}
int AnimatorComponent::getInteger(std::string_view name) const {
    const Animator* a = ensure();
    return a ? a->getInteger(name) : 0;
}
float AnimatorComponent::getFloat(std::string_view name) const {
    const Animator* a = ensure();
    return a ? a->getFloat(name) : 0.0f;
}
bool AnimatorComponent::getBool(std::string_view name) const {
    const Animator* a = ensure();
    return a && a->getBool(name);
}
bool AnimatorComponent::isTriggerSet(std::string_view name) const {
    const Animator* a = ensure();
    return a && a->isTriggerSet(name);
}
bool AnimatorComponent::hasParameter(std::string_view name) const {
    const Animator* a = ensure();
    return a && a->hasParameter(name);
}
// The result is dropped; an unknown state shows up just as the Animator's warning.
void AnimatorComponent::play(const std::string& stateName) {
    if (Animator* a = ensure()) a->play(stateName);
}

const std::string& AnimatorComponent::currentStateName() const {
    const Animator* a = ensure();
    return a ? a->currentStateName() : kNoState;
}

float AnimatorComponent::normalizedTime() const {
    const Animator* a = ensure();
    return a ? a->normalizedTime() : 0.0f;
}

AnimatorStateInfo AnimatorComponent::currentStateInfo() const {
    AnimatorStateInfo info;
    if (const Animator* a = ensure()) {
        info.name = a->currentStateName();
        info.normalizedTime = a->normalizedTime();
        info.length = a->stateLength();
        info.loop = a->stateLoops();
    }
    return info;
}

}  // namespace engine
