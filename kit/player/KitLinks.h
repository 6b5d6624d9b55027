#pragma once
// How the kit reaches components it must not include: the camera controller through its typed
// link (CameraLink.h), the mission controller and the death handler through the interfaces of
// kit/GameLinks.h, the named actors through the actor registry. What is left here: the names the
// rules give, the main camera, and a registered operation called by name, as a binding would.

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

// The scene's main camera object (tagged "MainCamera"), or null.
engine::GameObject* mainCamera();

// True when `t` is `root` or lies anywhere below it.
bool belongsTo(const engine::Transform& t, const engine::Transform& root);

}  // namespace kit
