/*
 * Implements the scalar, vector, quaternion and matrix helpers as functions that keep no state;
 * smoothDamp carries its velocity in the caller's variable. The angle functions build on repeat()
 * through deltaAngle(), and the rotation functions on normalized(), normalize() and
 * slerpUnclamped(). Degenerate input such as zero-length vectors is mostly caught by early returns
 * with a neutral result, so that divisions by zero do not spread NaN into later transforms.
 */
#include "engine/math/Math.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

namespace engine::math {

namespace {

// Float to int without the undefined behaviour of an out-of-range cast.
int saturateToInt(double value) {
  // NaN fails both range comparisons below, so without this test it would reach the cast.
  if (std::isnan(value)) return 0;
  constexpr double kMin = static_cast<double>(std::numeric_limits<int>::min());
  constexpr double kMax = static_cast<double>(std::numeric_limits<int>::max());
  if (value <= kMin) return std::numeric_limits<int>::min();
  if (value >= kMax) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

// Degrees wrapped into [0, 360), rounded to float without landing on 360.
float wrapDegrees(double degrees) {
  // fmod keeps the sign of its input, so -90 stays -90 and needs the added turn to become 270. A
  // tiny negative such as -1e-9 becomes just under 360, which rounds to 360.0f and is then
  // returned as 0.
  double r = std::fmod(degrees, 360.0);
  if (r < 0.0) r += 360.0;
  auto f = static_cast<float>(r);
  return f >= 360.0f ? 0.0f : f;
}

glm::dquat axisRotation(double radians, glm::dvec3 axis) {
  return glm::angleAxis(radians, axis);
}

}  // namespace

// --- Scalars ---------------------------------------------------------------------------------

bool approximately(float a, float b) {
  // The relative part gives about 0.001 at a size of 1000. The fixed floor, about 9.5e-7, takes
  // over near zero, where a relative tolerance would shrink to nothing.
  float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), kEpsilon * 8.0f);
  return std::fabs(b - a) < tolerance;
}

float inverseLerp(float a, float b, float value) {
  if (a == b) return 0.0f;
  // Also works for a descending range: a = 10, b = 0, value = 2.5 gives -7.5 / -10 = 0.75.
  return clamp01((value - a) / (b - a));
}

float lerpAngle(float a, float b, float t) {
  // From 350 to 10 at t = 0.5 the difference is +20, so the result is 360, not 0.
  return a + deltaAngle(a, b) * clamp01(t);
}

float moveTowards(float current, float target, float maxDelta) {
  // Returning target itself avoids overshoot and rounding drift, so callers can compare the result
  // with target. A negative maxDelta never passes this test and moves away instead.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + sign(target - current) * maxDelta;
}

float moveTowardsAngle(float current, float target, float maxDelta) {
  float delta = deltaAngle(current, target);
  // Arrival returns target as given, which may be a full turn from current: from 350 towards 10
  // with a reach of 30 gives 10, while a reach of 5 gives 355.
  if (std::fabs(delta) <= maxDelta) return target;
  return current + sign(delta) * maxDelta;
}

float deltaAngle(float current, float target) {
  // From 10 to 350, repeat gives 340, which is past the half turn and becomes -20. Exactly 180
  // stays positive.
  float d = repeat(target - current, 360.0f);
  return d > 180.0f ? d - 360.0f : d;
}

float repeat(float t, float length) {
  // Written as a negated comparison so that a NaN length is rejected too.
  if (!(length > 0.0f)) return 0.0f;
  // floor rather than truncation makes negative t wrap upwards: t = -1 with length 360 gives -1 +
  // 360 = 359.
  float r = t - std::floor(t / length) * length;
  // Rounding can land exactly on length (or a hair outside) for values just below a multiple.
  if (r >= length) return 0.0f;
  return r < 0.0f ? 0.0f : r;
}

float pingPong(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  // One full cycle is twice the length. With length 5, t = 7 gives 5 - |7 - 5| = 3, and t = -1
  // wraps to 9 and gives 1.
  float r = repeat(t, length * 2.0f);
  return length - std::fabs(r - length);
}

int floorToInt(float value) { return saturateToInt(std::floor(static_cast<double>(value))); }
int ceilToInt(float value) { return saturateToInt(std::ceil(static_cast<double>(value))); }
int truncateToInt(float value) { return saturateToInt(std::trunc(static_cast<double>(value))); }
float truncate(float value) { return std::trunc(value); }

int roundToInt(float value) {
  // Spelled out rather than relying on the floating-point environment's rounding mode.
  double v = value;
  double lower = std::floor(v);
  double frac = v - lower;
  if (frac < 0.5) return saturateToInt(lower);
  if (frac > 0.5) return saturateToInt(lower + 1.0);
  // An exact half goes to whichever neighbour is even: 2.5 has lower 2 and stays 2, 3.5 has lower
  // 3 and becomes 4, and -2.5 has lower -3 and becomes -2. NaN also arrives here and saturateToInt
  // turns it into 0.
  return saturateToInt(std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0);
}

// Exact critically damped spring step, x(t) = target + (c + (v0 + w c) t) e^(-w t) with
// w = 2 / smoothTime, using the cubic approximation of e^(-w t) the game is tuned against.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  float st = std::max(0.0001f, smoothTime);
  float omega = 2.0f / st;
  float x = omega * deltaTime;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  // temp must be taken from the incoming velocity before the next line overwrites it. From 0 to 10
  // at rest, with smoothTime 1 and deltaTime 0.1, temp is -2 and decay about 0.819, giving
  // velocity about 3.28 and position about 0.17.
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  return target + (change + temp) * decay;
}

Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime) {
  float st = std::max(0.0001f, smoothTime);
  float omega = 2.0f / st;
  float x = omega * deltaTime;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vec3 change = current - target;
  Vec3 temp = (velocity + omega * change) * deltaTime;
  // Same step as the scalar overload, with one decay shared by the three components; keep the two
  // in agreement.
  velocity = (velocity - omega * temp) * decay;
  return target + (change + temp) * decay;
}

// --- Vectors ---------------------------------------------------------------------------------

Vec3 normalized(Vec3 v) {
  float len = magnitude(v);
  // Short vectors give exactly kVecZero, which the rotation functions below rely on when they test
  // for a missing direction with ==.
  return len > 1e-5f ? v / len : kVecZero;
}

Vec3 project(Vec3 v, Vec3 onNormal) {
  float sqr = sqrMagnitude(onNormal);
  if (sqr < kEpsilon * kEpsilon) return kVecZero;
  // Dividing by the squared length means onNormal need not be a unit vector: (3, 4, 0) onto (2, 0,
  // 0) is 6 / 4 = 1.5 times the normal, or (3, 0, 0).
  return onNormal * (dot(v, onNormal) / sqr);
}

Vec3 projectOnPlane(Vec3 v, Vec3 planeNormal) { return v - project(v, planeNormal); }

Vec3 clampMagnitude(Vec3 v, float maxLength) {
  float sqr = sqrMagnitude(v);
  if (sqr <= maxLength * maxLength) return v;
  return v * (std::max(0.0f, maxLength) / std::sqrt(sqr));
}

float angle(Vec3 a, Vec3 b) {
  // atan2 keeps precision for nearly parallel vectors, where acos of the dot product loses it.
  if (sqrMagnitude(a) < 1e-15f || sqrMagnitude(b) < 1e-15f) return 0.0f;
  glm::dvec3 da(a), db(b);
  return static_cast<float>(std::atan2(glm::length(glm::cross(da, db)), glm::dot(da, db)) *
                            (180.0 / 3.14159265358979323846));
}

float signedAngle(Vec3 a, Vec3 b, Vec3 axis) {
  // sign() gives 1 for zero, so opposite vectors, whose cross product vanishes, give +180.
  return angle(a, b) * sign(dot(axis, cross(a, b)));
}

Vec3 lerp(Vec3 a, Vec3 b, float t) { return lerpUnclamped(a, b, clamp01(t)); }
Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance) {
  Vec3 diff = target - current;
  float dist = magnitude(diff);
  // The zero test matters when maxDistance is negative: the first test then fails and the division
  // below would be by zero.
  if (dist <= maxDistance || dist == 0.0f) return target;
  return current + diff * (maxDistance / dist);
}

// --- Rotations -------------------------------------------------------------------------------

Quat fromEuler(Vec3 degrees) {
  Quat qx = glm::angleAxis(degrees.x * kDeg2Rad, kVecRight);
  Quat qy = glm::angleAxis(degrees.y * kDeg2Rad, kVecUp);
  Quat qz = glm::angleAxis(degrees.z * kDeg2Rad, kVecForward);
  return qy * qx * qz;
}

Vec3 toEuler(Quat q) {
  glm::dquat d(static_cast<double>(q.w), static_cast<double>(q.x), static_cast<double>(q.y),
               static_cast<double>(q.z));
  double len = glm::length(d);
  if (!(len > 0.0)) return kVecZero;
  // The matrix formulas below hold for unit quaternions only.
  d /= len;
  const double x = d.x, y = d.y, z = d.z, w = d.w;
  // Rotation matrix entries (row, column) of R = Ry * Rx * Rz.
  const double r00 = 1.0 - 2.0 * (y * y + z * z);
  const double r01 = 2.0 * (x * y - w * z);
  const double r02 = 2.0 * (x * z + w * y);
  const double r12 = 2.0 * (y * z - w * x);
  const double r22 = 1.0 - 2.0 * (x * x + y * y);
  // r12 = -sin(pitch); (r02, r22) = cos(pitch) * (sin(yaw), cos(yaw)).
  const double sinPitch = -r12;
  // A hypotenuse is never negative, so pitch stays within -90 to 90. Using atan2 with it keeps
  // precision near the poles, where asin would lose it.
  const double cosPitch = std::hypot(r02, r22);
  const double pitch = std::atan2(sinPitch, cosPitch);
  double yaw = 0.0;
  double roll = 0.0;
  if (cosPitch > 1e-5) {
    yaw = std::atan2(r02, r22);
    // Roll is whatever is left once pitch and yaw are undone, so the three angles always
    // rebuild the rotation even where yaw is poorly conditioned close to the poles.
    glm::dquat rest = glm::conjugate(axisRotation(pitch, {1.0, 0.0, 0.0})) *
                      glm::conjugate(axisRotation(yaw, {0.0, 1.0, 0.0})) * d;
    // What remains is a turn about z, whose quaternion is (cos(roll/2), 0, 0, sin(roll/2)), hence
    // the doubled half angle.
    roll = 2.0 * std::atan2(rest.z, rest.w);
  } else {
    // Looking straight up or down only yaw -/+ roll is defined; put it all in yaw.
    yaw = sinPitch > 0.0 ? std::atan2(r01, r00) : std::atan2(-r01, r00);
  }
  constexpr double kToDeg = 180.0 / 3.14159265358979323846;
  // Wrapping makes negative angles large: a pitch of -30 is returned as 330.
  return {wrapDegrees(pitch * kToDeg), wrapDegrees(yaw * kToDeg), wrapDegrees(roll * kToDeg)};
}

Quat angleAxis(float degrees, Vec3 axis) {
  Vec3 n = normalized(axis);
  if (n == kVecZero) return kQuatIdentity;
  return glm::angleAxis(degrees * kDeg2Rad, n);
}

Quat fromToRotation(Vec3 from, Vec3 to) {
  Vec3 a = normalized(from);
  Vec3 b = normalized(to);
  if (a == kVecZero || b == kVecZero) return kQuatIdentity;
  // (1 + cos, sin * axis) points along the half-angle quaternion, so normalising it gives the
  // rotation without trigonometry. For a 90 degree turn w = 1 and |c| = 1, which normalises to
  // 0.707 each.
  float w = 1.0f + dot(a, b);
  if (w < 1e-6f) {
    // Opposite directions: any perpendicular axis works; prefer the one nearest to up.
    Vec3 axis = normalized(projectOnPlane(kVecUp, a));
    // When a itself lies along up, its projection is zero, so right supplies the perpendicular
    // instead.
    if (axis == kVecZero) axis = normalized(projectOnPlane(kVecRight, a));
    return Quat(0.0f, axis.x, axis.y, axis.z);
  }
  Vec3 c = cross(a, b);
  return normalize(Quat(w, c.x, c.y, c.z));
}

Quat lookRotation(Vec3 forwardDir, Vec3 upDir) {
  Vec3 f = normalized(forwardDir);
  if (f == kVecZero) return kQuatIdentity;
  // Up cross forward gives right in these axes: (0, 1, 0) x (0, 0, 1) = (1, 0, 0). Swapping the
  // operands would mirror the basis.
  Vec3 r = normalized(cross(upDir, f));
  if (r == kVecZero) return fromToRotation(kVecForward, f);
  Vec3 u = cross(f, r);
  glm::mat3 basis(r, u, f);  // columns: where x, y and z go
  return normalize(glm::quat_cast(basis));
}

float angle(Quat a, Quat b) {
  Quat r = inverse(a) * b;
  float s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  // q and -q are the same rotation, so the absolute w picks the shorter turn. atan2 uses the ratio
  // of its arguments, so scaling either input does not change the angle.
  return 2.0f * std::atan2(s, std::fabs(r.w)) * kRad2Deg;
}

Quat rotateTowards(Quat from, Quat to, float maxDegrees) {
  float total = angle(from, to);
  if (total == 0.0f) return to;
  // With 90 degrees between them and maxDegrees 30, t is 1/3. The cap at 1 stops overshoot, and
  // the unclamped slerp lets a negative limit extrapolate away from the target.
  return slerpUnclamped(from, to, std::min(1.0f, maxDegrees / total));
}

Quat inverse(Quat q) {
  float n = glm::dot(q, q);
  if (!(n > 0.0f)) return kQuatIdentity;
  Quat c = glm::conjugate(q);
  // Dividing the conjugate by the squared length gives a true inverse for non-unit quaternions as
  // well.
  return Quat(c.w / n, c.x / n, c.y / n, c.z / n);
}

Quat normalize(Quat q) {
  float len = std::sqrt(glm::dot(q, q));
  if (!(len > 0.0f)) return kQuatIdentity;
  return Quat(q.w / len, q.x / len, q.y / len, q.z / len);
}

Quat slerp(Quat a, Quat b, float t) { return slerpUnclamped(a, b, clamp01(t)); }

Quat slerpUnclamped(Quat a, Quat b, float t) {
  a = normalize(a);
  b = normalize(b);
  float cosTheta = glm::dot(a, b);
  if (cosTheta < 0.0f) {
    // Negating b keeps the rotation but puts it in the same hemisphere as a, so the blend follows
    // the short arc.
    b = -b;
    cosTheta = -cosTheta;
  }
  // For nearly equal rotations sinTheta approaches 0 and the weights below would divide by it; the
  // linear blend is practically identical there.
  if (cosTheta > 1.0f - 1e-6f) return lerpUnclamped(a, b, t);
  float theta = std::acos(cosTheta);
  float sinTheta = std::sin(theta);
  float wa = std::sin((1.0f - t) * theta) / sinTheta;
  float wb = std::sin(t * theta) / sinTheta;
  return normalize(a * wa + b * wb);
}

Quat lerp(Quat a, Quat b, float t) { return lerpUnclamped(a, b, clamp01(t)); }

Quat lerpUnclamped(Quat a, Quat b, float t) {
  if (glm::dot(a, b) < 0.0f) b = -b;
  return normalize(a * (1.0f - t) + b * t);
}

// --- Matrices --------------------------------------------------------------------------------

Mat4 trs(Vec3 position, Quat rotation, Vec3 scaling) {
  Mat4 m = glm::mat4_cast(normalize(rotation));
  // Scaling the columns of the rotation matrix equals rotation * scale, so scaling acts along the
  // object's own axes.
  m[0] *= scaling.x;
  m[1] *= scaling.y;
  m[2] *= scaling.z;
  m[3] = Vec4(position, 1.0f);
  return m;
}

Vec3 transformPoint(const Mat4& m, Vec3 point) { return Vec3(m * Vec4(point, 1.0f)); }

Vec3 transformVector(const Mat4& m, Vec3 vector) { return Vec3(m * Vec4(vector, 0.0f)); }

}  // namespace engine::math
