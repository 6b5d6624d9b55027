#pragma once
// Scalar, vector and rotation helpers used by gameplay code.
//
// Conventions: left-handed, y up, z forward, x right. Angles at this API are degrees.
// Euler angles are (pitch x, yaw y, roll z), applied roll first, then pitch, then yaw
// (q = qy * qx * qz, rotating vectors as q * v). Positive yaw turns forward towards +x,
// positive pitch turns forward towards -y, positive roll turns right towards +y.

#include <cmath>
#include <limits>

#include "engine/math/Types.h"

namespace engine::math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------------------------------------
// Scalars

constexpr float clamp(float value, float lo, float hi) {
  return value < lo ? lo : (value > hi ? hi : value);
}
constexpr int clamp(int value, int lo, int hi) {
  return value < lo ? lo : (value > hi ? hi : value);
}
constexpr float clamp01(float value) { return clamp(value, 0.0f, 1.0f); }

// 1 for zero and positive values, -1 for negative ones.
constexpr float sign(float value) { return value >= 0.0f ? 1.0f : -1.0f; }

// True when a and b differ by less than a small tolerance relative to their size.
bool approximately(float a, float b);

// t is clamped to 0..1.
constexpr float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
constexpr float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Where value lies between a and b, clamped to 0..1; 0 when a == b.
float inverseLerp(float a, float b, float value);
// Like lerp, but along the short way round the circle (degrees). The result is not wrapped.
float lerpAngle(float a, float b, float t);

// Moves current towards target by at most maxDelta; returns target once it is within reach.
float moveTowards(float current, float target, float maxDelta);
// As moveTowards, for angles in degrees, taking the short way round.
float moveTowardsAngle(float current, float target, float maxDelta);
// Shortest signed difference target - current in degrees, in (-180, 180].
float deltaAngle(float current, float target);

// t wrapped into [0, length). length must be positive; otherwise returns 0.
float repeat(float t, float length);
// t bounced back and forth between 0 and length. length must be positive; otherwise returns 0.
float pingPong(float t, float length);

// Float to int conversions saturate at the int range; NaN gives 0.
int floorToInt(float value);
int ceilToInt(float value);
int roundToInt(float value);  // halves go to the even neighbour: 0.5 -> 0, 1.5 -> 2, -2.5 -> -2
int truncateToInt(float value);  // toward zero
float truncate(float value);     // toward zero, as a float

// Critically damped spring smoothing towards target, with no speed limit. velocity is the
// caller-owned state carried between calls. The decay over one step is
// 1 / (1 + x + 0.48 x^2 + 0.235 x^3) with x = 2 * deltaTime / smoothTime; smoothTime below
// 0.0001 counts as 0.0001. The result is not clamped at the target: a large incoming velocity
// can carry it past.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);
Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime);

// ---------------------------------------------------------------------------------------------
// Vectors

inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float sqrMagnitude(Vec3 v) { return dot(v, v); }
inline float magnitude(Vec3 v) { return std::sqrt(sqrMagnitude(v)); }
inline float distance(Vec3 a, Vec3 b) { return magnitude(a - b); }
inline Vec3 scale(Vec3 a, Vec3 b) { return a * b; }
// Unit vector along v, or the zero vector when v is too short to have a direction.
Vec3 normalized(Vec3 v);
// v projected onto the line along onNormal (zero when onNormal is zero).
Vec3 project(Vec3 v, Vec3 onNormal);
// v with its component along planeNormal removed.
Vec3 projectOnPlane(Vec3 v, Vec3 planeNormal);
// v shortened to at most maxLength.
Vec3 clampMagnitude(Vec3 v, float maxLength);
// Unsigned angle between a and b in degrees, 0..180; 0 when either is zero.
float angle(Vec3 a, Vec3 b);
// Angle from a to b in degrees, positive when the turn is a positive rotation about axis
// (so signedAngle(forward, right, up) == 90).
float signedAngle(Vec3 a, Vec3 b, Vec3 axis);
// Clamped (t in 0..1) and unclamped component-wise interpolation.
Vec3 lerp(Vec3 a, Vec3 b, float t);
Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t);
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance);

// ---------------------------------------------------------------------------------------------
// Rotations

Quat fromEuler(Vec3 degrees);
inline Quat fromEuler(float pitch, float yaw, float roll) { return fromEuler(Vec3{pitch, yaw, roll}); }
// Euler angles of q, each in [0, 360), pitch within 90 of 0. At pitch +-90 roll is reported as 0.
Vec3 toEuler(Quat q);
// Rotation of degrees about axis (normalised here; a zero axis gives identity).
Quat angleAxis(float degrees, Vec3 axis);
// Rotation whose forward is along forward and whose up is as close to up as possible.
// Zero forward gives identity; forward parallel to up gives the shortest turn from kVecForward.
Quat lookRotation(Vec3 forward, Vec3 up = kVecUp);
// Shortest rotation taking the direction of from to the direction of to (identity if either
// is zero; for opposite directions a half turn about the axis nearest to up).
Quat fromToRotation(Vec3 from, Vec3 to);
// Turns from towards to by at most maxDegrees (negative values turn away).
Quat rotateTowards(Quat from, Quat to, float maxDegrees);
// Angle in degrees, 0..180, of the rotation taking a to b.
float angle(Quat a, Quat b);
Quat inverse(Quat q);
// Unit quaternion along q; identity for a zero quaternion.
Quat normalize(Quat q);
// Spherical interpolation along the short arc; slerp clamps t to 0..1.
Quat slerp(Quat a, Quat b, float t);
Quat slerpUnclamped(Quat a, Quat b, float t);
// Normalised linear interpolation along the short arc; lerp clamps t to 0..1.
Quat lerp(Quat a, Quat b, float t);
Quat lerpUnclamped(Quat a, Quat b, float t);

inline Vec3 rotate(Quat q, Vec3 v) { return q * v; }
inline Vec3 forward(Quat q) { return q * kVecForward; }
inline Vec3 right(Quat q) { return q * kVecRight; }
inline Vec3 up(Quat q) { return q * kVecUp; }

// ---------------------------------------------------------------------------------------------
// Matrices

// Translation * rotation * scale: scales first, then rotates, then moves.
Mat4 trs(Vec3 position, Quat rotation, Vec3 scale);
// Affine point transform (w = 1; the projective row is ignored).
Vec3 transformPoint(const Mat4& m, Vec3 point);
// Direction transform without translation (w = 0); includes scale, not renormalised.
Vec3 transformVector(const Mat4& m, Vec3 vector);

}  // namespace engine::math
