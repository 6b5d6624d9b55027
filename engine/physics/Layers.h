#pragma once
// Collision layers as the engine sees them: a collider lives on exactly one layer (0..31),
// queries take a mask of layers, and movement respects the world's layer collision matrix. What
// each layer holds is the game's business: the kit names its table in kit/KitLayers.h. The
// engine knows two layers by meaning, as scene authors expect of any engine:
//   0  Default        anything not given a layer
//   2  IgnoreRaycast  colliders that ordinary ray queries do not see

#include <cstdint>
#include <initializer_list>

namespace engine::layers {

inline constexpr int kDefault = 0;
inline constexpr int kIgnoreRaycast = 2;

inline constexpr int kCount = 32;

// The bit of one layer in a mask.
constexpr uint32_t bit(int layer) {
    return uint32_t{1} << layer;
}

// A mask holding the given layers.
constexpr uint32_t mask(std::initializer_list<int> list) {
    uint32_t result = 0;
    for (int layer : list) result |= bit(layer);
    return result;
}

inline constexpr uint32_t kAll = 0xffffffffu;

// Every layer except IgnoreRaycast: what a query sees when it names no mask.
inline constexpr uint32_t kDefaultRaycast = kAll & ~bit(kIgnoreRaycast);

}  // namespace engine::layers
