#pragma once
// The collision layers our scenes use, and the masks the kit and the game query with.
//
// Layer table (unlisted numbers are free; give them a name here before a scene uses them):
//   0  Default        static world geometry: floors, walls, stairs, anything without a layer
//   1  TransparentFX  effect volumes (smoke, muzzle flash helpers); nothing aims at them
//   2  IgnoreRaycast  colliders that ordinary ray queries must not see (keep it out of masks)
//   4  Water          water volumes, usually triggers read by the water zones
//   5  UI             world-space UI panels
//   8  Player         the player's character controller capsule (movement only, not shot at)
//   9  ViewModel      first-person weapon and arms; collides with nothing
//  10  NpcBody        NPC bodies: their character controller capsules
//  11  HitBox         characters' hit boxes and limbs: NPC hit boxes, the player's body collider
//  12  Triggers       trigger volumes: pickups, move triggers, mission zones
//  13  Obstacle       props that block movement and sight: crates, vehicles, glass
//  20  Terrain        terrain and large ground meshes
//
// What an NPC's line of sight and targeting see (its search mask) is world, NPC bodies, hit boxes
// (which include the player's body collider), obstacles and terrain; the value the scenes store
// for it, 1059841, is checked against these names below.

#include <cstdint>

#include "engine/physics/Layers.h"

namespace kit::layers {

using engine::layers::bit;
using engine::layers::kAll;
using engine::layers::kCount;
using engine::layers::kDefaultRaycast;
using engine::layers::mask;

inline constexpr int kDefault = engine::layers::kDefault;
inline constexpr int kTransparentFx = 1;
inline constexpr int kIgnoreRaycast = engine::layers::kIgnoreRaycast;
inline constexpr int kWater = 4;
inline constexpr int kUi = 5;
inline constexpr int kPlayer = 8;
inline constexpr int kViewModel = 9;
inline constexpr int kNpcBody = 10;
inline constexpr int kHitBox = 11;
inline constexpr int kTriggers = 12;
inline constexpr int kObstacle = 13;
inline constexpr int kTerrain = 20;

// The level's fixed geometry: what the navigation mesh is built on and what blocks a view.
inline constexpr uint32_t kLevelGeometry = mask({kDefault, kObstacle, kTerrain});

// What NPC line-of-sight and targeting ray casts see.
inline constexpr uint32_t kNpcSearch = mask({kDefault, kNpcBody, kHitBox, kObstacle, kTerrain});
static_assert(kNpcSearch == 1059841u, "scenes store the NPC search mask as 1059841");

}  // namespace kit::layers
