#pragma once
// The engine's vector types: glm storage, left-handed, y up, z forward.
// Angles at the API are degrees; Euler angles are (pitch x, yaw y, roll z).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Colours are linear RGBA in 0..1.
using Color = glm::vec4;

inline constexpr Vec3 kVecForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kVecBack{0.0f, 0.0f, -1.0f};
inline constexpr Vec3 kVecUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kVecDown{0.0f, -1.0f, 0.0f};
inline constexpr Vec3 kVecRight{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kVecLeft{-1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kVecZero{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 kVecOne{1.0f, 1.0f, 1.0f};

inline const Quat kQuatIdentity{1.0f, 0.0f, 0.0f, 0.0f};  // (w, x, y, z)

}  // namespace engine
