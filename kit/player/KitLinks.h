#pragma once
// How the kit reaches components it must not include: the mission controller, the death handler
// and the camera controller are game code written against the kit, so the kit calls their
// operations and reads their fields by name through the type registry. Missing objects, types,
// fields or operations are silently skipped, as the game's lookups are.

#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace kit {

inline constexpr std::string_view kScriptsObject = "Scripts";
inline constexpr std::string_view kPlayerObject = "FPS Player";
inline constexpr std::string_view kWeaponsObject = "FPS Weapons";
inline constexpr std::string_view kNpcManagerObject = "NPC Manager";
inline constexpr std::string_view kPlayerTag = "Player";
inline constexpr std::string_view kHitBoxTag = "HitBox";
inline constexpr std::string_view kMainCameraTag = "MainCamera";

// Calls `operation` on the first behaviour of `object` that registers it. False when none does.
bool callOperationOn(engine::GameObject& object, std::string_view operation);

// The first behaviour of `object` whose registered type has a field `field` (bases included).
engine::Behaviour* behaviourWithField(const engine::GameObject& object, std::string_view field);

// Address of a registered field of the given kind on `c`, or null.
void* fieldAddress(engine::Component& c, std::string_view field, engine::FieldKind kind);

template <class T>
T* fieldOf(engine::Component& c, std::string_view field);
template <>
inline bool* fieldOf<bool>(engine::Component& c, std::string_view field) {
    return static_cast<bool*>(fieldAddress(c, field, engine::FieldKind::Bool));
}
template <>
inline float* fieldOf<float>(engine::Component& c, std::string_view field) {
    return static_cast<float*>(fieldAddress(c, field, engine::FieldKind::Float));
}
template <>
inline engine::Ref<engine::GameObject>* fieldOf<engine::Ref<engine::GameObject>>(
    engine::Component& c, std::string_view field) {
    return static_cast<engine::Ref<engine::GameObject>*>(
        fieldAddress(c, field, engine::FieldKind::ObjectRef));
}

// The scene's main camera object (tagged "MainCamera"), or null.
engine::GameObject* mainCamera();

// The camera controller on the main camera (the behaviour with "thirdPersonActive"), or null.
engine::Behaviour* cameraController();

// Reads the camera controller's bool field `field`; false without a controller.
bool cameraFlag(std::string_view field);

// True when `t` is `root` or lies anywhere below it.
bool belongsTo(const engine::Transform& t, const engine::Transform& root);

}  // namespace kit
