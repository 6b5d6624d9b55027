#pragma once
// The animator component, registered as "Animator": an Animator runtime (Animator.h) playing the
// controller asset that its `controller` field names ("anim/npc.controller.json", a path under
// the AnimationSystem's assets root; controllers are loaded once and shared).
//
// Each frame, in the animation stage (after the navigation agents), every enabled animator steps
// by the scaled frame time times `speed`: a time scale of 0 holds every animation. A disabled
// animator keeps its state and parameters and does not advance.
//
// Parameters can be set at any time, also before the first frame; a changed `controller` field
// starts the new controller from its default state at the next call or frame. With no controller
// (an empty field, or an asset that fails to load: one log line) every call is harmless and the
// state name reads "".
//
// Fields, in registry order: controller, speed. Operations by name: "SetTrigger",
// "ResetTrigger" and "Play" (a state name).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/ServiceLink.h"
#include "engine/core/SlotList.h"

namespace engine {

class AnimationSystem;

// The current base-layer state, as game code reads it.
struct AnimatorStateInfo {
    std::string name;
    float normalizedTime = 0.0f;  // counts on past 1: the integer part is completed passes
    float length = 0.0f;          // seconds of one pass
    bool loop = false;
};

class AnimatorComponent final : public Behaviour {
public:
    // ---- fields
    std::string controller;
    float speed = 1.0f;

    ~AnimatorComponent() override;

    void setInteger(std::string_view name, int value);
    void setFloat(std::string_view name, float value);
    void setBool(std::string_view name, bool value);
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    int getInteger(std::string_view name) const;
    float getFloat(std::string_view name) const;
    bool getBool(std::string_view name) const;
    bool isTriggerSet(std::string_view name) const;
    bool hasParameter(std::string_view name) const;
    // Jumps to a state from its start (no transition).
    void play(const std::string& stateName);

    const std::string& currentStateName() const;
    float normalizedTime() const;
    bool isName(std::string_view stateName) const { return currentStateName() == stateName; }
    AnimatorStateInfo currentStateInfo() const;

    // The runtime; made on first use (null without a controller).
    const Animator* runtime() const;

    // Steps the animator by dt × speed (the animation stage calls this).
    void advance(float dt);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AnimationSystem;
    Animator* ensure() const;
    void release();

    mutable std::optional<Animator> animator_;
    mutable std::string loadedController_;
    mutable bool loaded_ = false;
    ServiceLink<AnimationSystem> system_;
    template <class, SlotOrder>
    friend class SlotList;
    int slot_ = -1;
};

}  // namespace engine
