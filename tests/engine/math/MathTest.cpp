/*
 * Checks the engine's math functions against literal results and against one another, which fixes
 * their conventions: degrees, a left-handed frame, roll applied before pitch before yaw, and
 * defined results for zero, degenerate and out-of-range input. Many tests walk a table of cases
 * and compare through small helpers that differ in what they count as equal: vectors by component,
 * rotations by the angle between them, angles modulo 360. Rotation tests build many expected
 * values with fromEuler, whose own axes are checked against literal vectors, so a fault there
 * shows up in many places at once. The tests share no state and can run in any order.
 */
#include "engine/math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace engine::math {
namespace {

// Absolute tolerance for values of about unit size. Float rounding there is near 1e-7, so this
// leaves room for several trigonometric and multiply steps.
constexpr float kTol = 1e-4f;

// A failure is reported at the lines in here, not at the caller, which is why the table tests add
// a SCOPED_TRACE naming the case.
void expectVecNear(Vec3 actual, Vec3 expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// Same rotation (q and -q are the same rotation).
void expectSameRotation(Quat actual, Quat expected, float tolDegrees = 1e-2f) {
  // The angle between q and -q is 0, so the sign of the quaternion does not matter. A NaN angle
  // fails as well, because NaN is not less than anything.
  EXPECT_LT(angle(actual, expected), tolDegrees)
      << "actual (w,x,y,z) = " << actual.w << "," << actual.x << "," << actual.y << "," << actual.z;
}

// Angles equal modulo 360.
void expectAngleNear(float actual, float expected, float tol) {
  // Comparing the wrapped difference with 0 lets 359.99 and 0 count as 0.01 apart instead of
  // nearly a full turn.
  EXPECT_NEAR(deltaAngle(expected, actual), 0.0f, tol) << actual << " vs " << expected;
}

// --- Euler angles ----------------------------------------------------------------------------

struct AxesCase {
  // In degrees: x is pitch, y is yaw and z is roll.
  Vec3 euler;
  Vec3 forward, right, up;
};

// Checking all three axes fixes the rotation completely. Forward alone would not notice a wrong
// roll, because roll turns about forward.
TEST(MathEuler, AxesOfKnownAngles) {
  // s is both the sine and cosine of 45 degrees. In the {30, 45, 0} row, pitch takes forward from
  // (0, 0, 1) to (0, -0.5, 0.866), then yaw splits the z part evenly over x and z, giving (0.612,
  // -0.5, 0.612).
  const float s = std::sqrt(0.5f);
  const float c30 = std::cos(30.0f * kDeg2Rad);
  // The rows with two angles tell the orders apart. For {90, 90, 0}, pitch first sends forward
  // down, and the yaw about up leaves it there. Yaw first and then pitch about the fixed right
  // axis would leave forward pointing right.
  const std::vector<AxesCase> cases = {
      {{0, 0, 0}, kVecForward, kVecRight, kVecUp},
      {{0, 90, 0}, kVecRight, kVecBack, kVecUp},            // yaw turns forward to the right
      {{0, -90, 0}, kVecLeft, kVecForward, kVecUp},
      {{90, 0, 0}, kVecDown, kVecRight, kVecForward},       // pitch turns forward down
      {{-90, 0, 0}, kVecUp, kVecRight, kVecBack},
      {{0, 0, 90}, kVecForward, kVecUp, kVecLeft},          // roll lifts the right side
      {{0, 45, 0}, {s, 0, s}, {s, 0, -s}, kVecUp},
      {{30, 45, 0}, {c30 * s, -0.5f, c30 * s}, {s, 0, -s}, {0.5f * s, c30, 0.5f * s}},
      // Order: roll, then pitch, then yaw.
      {{90, 90, 0}, kVecDown, kVecBack, kVecRight},
      {{0, 90, 90}, kVecRight, kVecUp, kVecForward},
      {{90, 0, 90}, kVecDown, kVecForward, kVecLeft},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z);
    Quat q = fromEuler(c.euler);
    expectVecNear(forward(q), c.forward);
    expectVecNear(right(q), c.right);
    expectVecNear(up(q), c.up);
  }
}

// Many angle triples describe one rotation, so this fixes which one toEuler picks: every angle in
// [0, 360) and pitch within 90 of level. A pitch of 100 has the same sine as 80 but faces
// backwards, hence {80, 180, 180}.
TEST(MathEuler, RoundTripIntoZeroTo360) {
  struct Case {
    Vec3 in, out;
  };
  // Whole turns drop out: 720.5 becomes 0.5, and -360.5 + 720 becomes 359.5. Negative pitch is
  // reported from the top of the range, so -89 reads 271.
  const std::vector<Case> cases = {
      {{0, 0, 0}, {0, 0, 0}},
      {{10, 20, 30}, {10, 20, 30}},
      {{-10, -20, -30}, {350, 340, 330}},
      {{0, 360, 0}, {0, 0, 0}},
      {{0, 720.5f, -360.5f}, {0, 0.5f, 359.5f}},
      {{45, 359.9f, 0.1f}, {45, 359.9f, 0.1f}},
      {{-0.01f, 0.01f, -0.01f}, {359.99f, 0.01f, 359.99f}},
      {{89, 123, 77}, {89, 123, 77}},
      {{-89, 200, 300}, {271, 200, 300}},
      {{89.9f, 30, 20}, {89.9f, 30, 20}},
      {{-89.9f, 30, 20}, {270.1f, 30, 20}},
      // Pitch past 90 comes back as the equivalent angles with pitch within 90 of 0.
      {{100, 0, 0}, {80, 180, 180}},
      {{180, 0, 0}, {0, 180, 180}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "euler " << c.in.x << "," << c.in.y << "," << c.in.z);
    Vec3 e = toEuler(fromEuler(c.in));
    for (int i = 0; i < 3; ++i) {
      // The range is tested apart from the value, because expectAngleNear would accept 360 or
      // -0.01 where 0 is expected. The upper bound is strict: a tiny negative angle plus 360 can
      // round to exactly 360.
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
      expectAngleNear(e[i], c.out[i], 0.02f);
    }
    // Also catches a table row whose expected triple is not the same rotation as its input.
    expectSameRotation(fromEuler(e), fromEuler(c.in));
  }
}

TEST(MathEuler, GimbalLockKeepsRotationAndPutsTurnInYaw) {
  // Straight up or down only yaw -/+ roll matters; the reading must still rebuild the rotation.
  const std::vector<Vec3> cases = {
      {90, 30, 20}, {90, 0, 0}, {-90, 30, 20}, {90, -170, 45}, {-90, 10, 350}, {89.999f, 30, 20}};
  for (const auto& in : cases) {
    SCOPED_TRACE(testing::Message() << "euler " << in.x << "," << in.y << "," << in.z);
    Quat q = fromEuler(in);
    Vec3 e = toEuler(q);
    // Rounding can carry a sine just past 1 near the vertical, where an arcsine gives NaN.
    EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z));
    // Pitch is the one angle compared directly, since yaw and roll come back merged. {90, -170,
    // 45} amounts to yaw -170 - 45 = -215, which is 145, with no roll.
    expectAngleNear(e.x, in.x, 0.01f);
    expectSameRotation(fromEuler(e), q, 0.01f);
  }
  // Looking straight down, roll turns against yaw, so yaw 30 and roll 20 leave a turn of 30 - 20 =
  // 10. Looking straight up they add: 30 + 20 = 50. In both cases the whole turn is reported as
  // yaw and roll reads 0.
  Vec3 up90 = toEuler(fromEuler({90, 30, 20}));
  EXPECT_NEAR(up90.z, 0.0f, 1e-3f);
  expectAngleNear(up90.y, 10.0f, 1e-2f);
  Vec3 down90 = toEuler(fromEuler({-90, 30, 20}));
  EXPECT_NEAR(down90.z, 0.0f, 1e-3f);
  expectAngleNear(down90.y, 50.0f, 1e-2f);
}

// Ties each Euler component to its axis and sign: pitch about right, yaw about up, roll about
// forward, all positive in the same sense as angleAxis.
TEST(MathEuler, MatchesAngleAxisPerAxis) {
  expectSameRotation(fromEuler({25, 0, 0}), angleAxis(25, kVecRight), 1e-3f);
  expectSameRotation(fromEuler({0, 25, 0}), angleAxis(25, kVecUp), 1e-3f);
  expectSameRotation(fromEuler({0, 0, 25}), angleAxis(25, kVecForward), 1e-3f);
  expectSameRotation(angleAxis(25, {0, 5, 0}), angleAxis(25, kVecUp), 1e-3f);  // axis normalised
  // A zero axis has no direction to normalise, so the result is no rotation rather than NaN.
  expectSameRotation(angleAxis(25, kVecZero), kQuatIdentity, 1e-6f);
}

// --- Rotation helpers ------------------------------------------------------------------------

TEST(MathRotation, LookRotation) {
  expectSameRotation(lookRotation(kVecForward), kQuatIdentity);
  expectSameRotation(lookRotation(kVecRight), fromEuler({0, 90, 0}));
  // Looking 45 degrees down is a positive pitch, as pitch turns forward towards down.
  expectSameRotation(lookRotation({0, -1, 1}), fromEuler({45, 0, 0}));
  expectSameRotation(lookRotation({3, 0, 0}), fromEuler({0, 90, 0}));  // length ignored
  // A positive roll tips up towards left, so bringing up onto right takes a roll of -90.
  expectSameRotation(lookRotation(kVecForward, kVecRight), fromEuler({0, 0, -90}));
  expectSameRotation(lookRotation(kVecZero), kQuatIdentity);

  const std::vector<std::pair<Vec3, Vec3>> cases = {
      {{1, 2, 3}, kVecUp}, {{-4, -1, 0.5f}, kVecUp}, {{0, 0, -1}, kVecUp}, {{1, 1, 0}, {0, 1, 1}}};
  // Up is only a hint and forward wins when the two are not perpendicular. In the last pair their
  // dot product is 1, so the resulting up has to tilt away from the one requested.
  for (const auto& [f, u] : cases) {
    Quat q = lookRotation(f, u);
    expectVecNear(forward(q), normalized(f));
    // Up stays in the plane of the requested up and forward, on the up side.
    EXPECT_NEAR(dot(right(q), u), 0.0f, kTol);
    EXPECT_GT(dot(up(q), u), 0.0f);
  }
  // Forward along up: still a unit rotation that looks where asked.
  for (Vec3 f : {kVecUp, kVecDown, Vec3{0, 2, 0}}) {
    // The cross product of up and forward vanishes here, so the right axis has to come from
    // elsewhere. Which roll results is left open; the length check also fails on NaN.
    Quat q = lookRotation(f);
    EXPECT_NEAR(glm::length(q), 1.0f, kTol);
    expectVecNear(forward(q), normalized(f));
  }
}

TEST(MathRotation, FromToRotation) {
  const std::vector<std::pair<Vec3, Vec3>> cases = {
      {kVecForward, kVecRight}, {{1, 2, 3}, {-3, 0.5f, 2}}, {kVecForward, kVecBack},
      {kVecUp, kVecDown},       {{1, 1, 0}, {-2, -2, 0}},   {kVecRight, {5, 0, 0}}};
  // Opposite vectors have a zero cross product, so those two rows need a turning axis chosen some
  // other way. Rows with unequal lengths show that only direction counts.
  for (const auto& [from, to] : cases) {
    SCOPED_TRACE(testing::Message() << from.x << "," << from.y << "," << from.z << " -> " << to.x
                                    << "," << to.y << "," << to.z);
    Quat q = fromToRotation(from, to);
    expectVecNear(q * normalized(from), normalized(to));
    // Makes it the shortest rotation. Mapping from onto to would still succeed with an extra twist
    // about to, but the total angle would then be larger.
    EXPECT_NEAR(angle(q, kQuatIdentity), angle(from, to), 1e-2f);
  }
  // A half turn from forward to back is a yaw, so up stays up.
  expectVecNear(up(fromToRotation(kVecForward, kVecBack)), kVecUp);
  expectSameRotation(fromToRotation(kVecZero, kVecUp), kQuatIdentity);
}

TEST(MathRotation, AngleBetweenRotations) {
  EXPECT_NEAR(angle(kQuatIdentity, fromEuler({0, 90, 0})), 90.0f, 1e-3f);
  EXPECT_NEAR(angle(fromEuler({0, 10, 0}), fromEuler({0, -10, 0})), 20.0f, 1e-3f);
  EXPECT_NEAR(angle(kQuatIdentity, -kQuatIdentity), 0.0f, 1e-6f);  // same rotation
  // The cosine of half of 0.01 degrees differs from 1 by about 4e-9, which a float cannot hold. An
  // arccosine of the plain dot product would read 0 and miss the tolerance.
  EXPECT_NEAR(angle(kQuatIdentity, fromEuler({0, 0.01f, 0})), 0.01f, 1e-4f);
  // The result is the shorter way round: a yaw of 270 is 90 the other way.
  EXPECT_NEAR(angle(kQuatIdentity, fromEuler({0, 270, 0})), 90.0f, 1e-3f);
}

TEST(MathRotation, RotateTowards) {
  Quat target = fromEuler({0, 90, 0});
  // The third argument is the largest turn in degrees. A limit of 100 against a gap of 90 stops at
  // the target instead of passing it.
  expectSameRotation(rotateTowards(kQuatIdentity, target, 30), fromEuler({0, 30, 0}));
  expectSameRotation(rotateTowards(kQuatIdentity, target, 100), target);
  expectSameRotation(rotateTowards(kQuatIdentity, target, 0), kQuatIdentity);
  // With no angle left between the two, the step cannot be taken as a fraction of the gap, which
  // would divide by zero.
  expectSameRotation(rotateTowards(target, target, 5), target);
}

TEST(MathRotation, InverseAndNormalize) {
  Quat q = fromEuler({10, 20, 30});
  expectSameRotation(inverse(q) * q, kQuatIdentity, 1e-3f);
  // The constructor takes w first. Scaling by 3 keeps the rotation but breaks unit length, so
  // inverse and normalize are tried on input that is not already normalised.
  Quat scaled(q.w * 3, q.x * 3, q.y * 3, q.z * 3);
  expectSameRotation(inverse(scaled) * scaled, kQuatIdentity, 1e-3f);
  EXPECT_NEAR(glm::length(normalize(scaled)), 1.0f, 1e-6f);
  Quat zero(0, 0, 0, 0);
  EXPECT_EQ(normalize(zero), kQuatIdentity);
}

TEST(MathRotation, SlerpAndLerpClampAndTakeShortArc) {
  Quat a = kQuatIdentity;
  Quat b = fromEuler({0, 90, 0});
  struct Case {
    float t, yaw;
  };
  // t is clamped to [0, 1], so -1 gives the start and 2 gives the end.
  for (const Case& c : std::vector<Case>{{-1, 0}, {0, 0}, {0.5f, 45}, {1, 90}, {2, 90}}) {
    SCOPED_TRACE(c.t);
    expectSameRotation(slerp(a, b, c.t), fromEuler({0, c.yaw, 0}));
    // -b is the same rotation as b but lies further from a in quaternion space. Interpolating
    // without flipping its sign would go 270 degrees the other way and reach yaw -135, not 45, at
    // the midpoint.
    expectSameRotation(slerp(a, -b, c.t), fromEuler({0, c.yaw, 0}));  // short arc
    Quat l = lerp(a, b, c.t);
    EXPECT_NEAR(glm::length(l), 1.0f, 1e-5f);
    expectSameRotation(l, fromEuler({0, c.yaw, 0}), 0.5f);  // nlerp: exact at ends and midpoint
  }
  // Without the clamp the turn carries on at the same rate: twice 90 is 180, and -0.5 steps back
  // to -45.
  expectSameRotation(slerpUnclamped(a, b, 2), fromEuler({0, 180, 0}));
  expectSameRotation(slerpUnclamped(a, b, -0.5f), fromEuler({0, -45, 0}));
  expectSameRotation(slerp(a, fromEuler({0, 60, 0}), 0.25f), fromEuler({0, 15, 0}));
  // Nearly identical rotations must not divide by a tiny sine.
  Quat tiny = fromEuler({0, 1e-4f, 0});
  Quat mid = slerp(a, tiny, 0.5f);
  EXPECT_TRUE(std::isfinite(mid.w) && std::isfinite(mid.y));
  expectSameRotation(mid, a, 1e-3f);
}

// --- Scalars ---------------------------------------------------------------------------------

TEST(MathScalar, LerpFamily) {
  struct Case {
    float a, b, t, lerp, unclamped;
  };
  for (const Case& c : std::vector<Case>{
           {0, 10, 0.25f, 2.5f, 2.5f}, {0, 10, -1, 0, -10}, {0, 10, 2, 10, 20}, {5, -5, 0.5f, 0, 0}}) {
    EXPECT_FLOAT_EQ(lerp(c.a, c.b, c.t), c.lerp);
    EXPECT_FLOAT_EQ(lerpUnclamped(c.a, c.b, c.t), c.unclamped);
  }
  // Computes (value - a) / (b - a), then clamps. The second line gives 20 / 10 = 2, cut to 1; with
  // reversed ends 30 gives 10 / -10 = -1, cut to 0. Equal ends return 0 instead of dividing by
  // zero.
  EXPECT_FLOAT_EQ(inverseLerp(10, 20, 15), 0.5f);
  EXPECT_FLOAT_EQ(inverseLerp(10, 20, 30), 1.0f);
  EXPECT_FLOAT_EQ(inverseLerp(20, 10, 30), 0.0f);
  EXPECT_FLOAT_EQ(inverseLerp(5, 5, 5), 0.0f);
  // From 350 to 10 is +20 the short way, so halfway is 350 + 10 = 360. The comparison is not
  // modulo 360, so returning a wrapped 0 would fail.
  EXPECT_FLOAT_EQ(lerpAngle(350, 10, 0.5f), 360.0f);  // the short way, unwrapped
  EXPECT_FLOAT_EQ(lerpAngle(10, 350, 0.5f), 0.0f);
  EXPECT_FLOAT_EQ(lerpAngle(0, 90, 2.0f), 90.0f);
  expectVecNear(lerp(kVecZero, {2, 4, 6}, 0.5f), {1, 2, 3});
  expectVecNear(lerp(kVecZero, {2, 4, 6}, 3), {2, 4, 6});
  expectVecNear(lerpUnclamped(kVecZero, {2, 4, 6}, -1), {-2, -4, -6});
}

TEST(MathScalar, MoveTowards) {
  struct Case {
    float current, target, maxDelta, expected;
  };
  for (const Case& c : std::vector<Case>{
           {0, 10, 3, 3}, {0, 10, 30, 10}, {10, 0, 3, 7}, {0, -10, 3, -3}, {5, 5, 1, 5}, {0, 10, 0, 0}}) {
    EXPECT_FLOAT_EQ(moveTowards(c.current, c.target, c.maxDelta), c.expected);
  }
  // Steps go the short way and are not wrapped: from 0 towards 270 is -90, so a step of 10 gives
  // -10. Once the target is in reach the target itself is returned, so 350 to 10 ends at 10 and
  // not 370.
  for (const Case& c : std::vector<Case>{
           {350, 10, 5, 355}, {350, 10, 30, 10}, {10, 350, 5, 5}, {0, 90, 10, 10}, {0, 270, 10, -10}}) {
    EXPECT_FLOAT_EQ(moveTowardsAngle(c.current, c.target, c.maxDelta), c.expected)
        << c.current << " -> " << c.target;
  }
  // The limit applies to the length of the step, not to each component. The distance is 5, so 2.5
  // covers half of it.
  expectVecNear(moveTowards(kVecZero, {3, 4, 0}, 2.5f), {1.5f, 2, 0});
  expectVecNear(moveTowards(kVecZero, {3, 4, 0}, 6), {3, 4, 0});
  expectVecNear(moveTowards(kVecOne, kVecOne, 0), kVecOne);
}

TEST(MathScalar, DeltaAngleRepeatPingPong) {
  struct Case {
    float a, b, expected;
  };
  // The result is the turn from a to b in (-180, 180]. A half turn either way reads +180, and 181
  // becomes -179.
  for (const Case& c : std::vector<Case>{{0, 180, 180},  {0, -180, 180}, {10, 350, -20}, {350, 10, 20},
                                         {0, 540, 180},  {0, -190, 170}, {720, 0, 0},    {0, 179, 179},
                                         {0, -179, -179}, {0, 181, -179}}) {
    EXPECT_FLOAT_EQ(deltaAngle(c.a, c.b), c.expected) << c.a << " -> " << c.b;
  }
  // Unlike fmod, the result is not negative for negative input: -10 gives 350. A length of 0 gives
  // 0 rather than NaN.
  for (const Case& c : std::vector<Case>{
           {370, 360, 10}, {-10, 360, 350}, {360, 360, 0}, {0.5f, 1, 0.5f}, {-2.5f, 1, 0.5f}, {5, 0, 0}}) {
    EXPECT_FLOAT_EQ(repeat(c.a, c.b), c.expected) << c.a << " mod " << c.b;
  }
  // Just below a multiple rounds to the multiple; it must wrap, not return length.
  EXPECT_LT(repeat(-1e-6f, 360.0f), 360.0f);
  // Floats just below 360 are about 3e-5 apart, so 360 - 1e-6 cannot be represented.
  EXPECT_GE(repeat(-1e-6f, 360.0f), 0.0f);
  // The wave repeats every two lengths. With length 2, 3 is on the way down at 4 - 3 = 1, 5 wraps
  // to 1, and -1 wraps to 3, which also gives 1.
  for (const Case& c : std::vector<Case>{{0, 2, 0}, {1, 2, 1}, {3, 2, 1}, {4, 2, 0}, {5, 2, 1}, {-1, 2, 1}}) {
    EXPECT_FLOAT_EQ(pingPong(c.a, c.b), c.expected) << c.a;
  }
}

TEST(MathScalar, ClampSignApproximately) {
  EXPECT_FLOAT_EQ(clamp(5.0f, 0.0f, 2.0f), 2.0f);
  EXPECT_FLOAT_EQ(clamp(-5.0f, 0.0f, 2.0f), 0.0f);
  EXPECT_EQ(clamp(7, 1, 3), 3);
  EXPECT_FLOAT_EQ(clamp01(1.5f), 1.0f);
  EXPECT_FLOAT_EQ(clamp01(-0.5f), 0.0f);
  // Zero counts as positive; there is no zero result for it.
  EXPECT_FLOAT_EQ(sign(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(sign(3.0f), 1.0f);
  EXPECT_FLOAT_EQ(sign(-0.1f), -1.0f);
  EXPECT_TRUE(approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_TRUE(approximately(0.0f, 1e-7f));
  EXPECT_FALSE(approximately(0.0f, 1e-4f));
  // The tolerance grows with the values: a gap of about 0.001 passes near 10000 but fails near 1.
  // Close to zero a small absolute allowance takes over, so 1e-7 matches 0.
  EXPECT_TRUE(approximately(10000.0f, 10000.001f));
  EXPECT_FALSE(approximately(1.0f, 1.001f));
}

TEST(MathScalar, IntConversions) {
  // Ties round to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. Floor and
  // truncation part ways below zero, where -1.7 gives -2 and -1.
  struct Case {
    float v;
    int floor, ceil, round, trunc;
  };
  for (const Case& c : std::vector<Case>{{0.5f, 0, 1, 0, 0},
                                         {1.5f, 1, 2, 2, 1},
                                         {2.5f, 2, 3, 2, 2},
                                         {-0.5f, -1, 0, 0, 0},
                                         {-1.5f, -2, -1, -2, -1},
                                         {-2.5f, -3, -2, -2, -2},
                                         {2.4f, 2, 3, 2, 2},
                                         {2.6f, 2, 3, 3, 2},
                                         {-2.6f, -3, -2, -3, -2},
                                         {-1.7f, -2, -1, -2, -1},
                                         {3.0f, 3, 3, 3, 3}}) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(floorToInt(c.v), c.floor);
    EXPECT_EQ(ceilToInt(c.v), c.ceil);
    EXPECT_EQ(roundToInt(c.v), c.round);
    EXPECT_EQ(truncateToInt(c.v), c.trunc);
    EXPECT_FLOAT_EQ(truncate(c.v), static_cast<float>(c.trunc));
  }
  // Out of range saturates instead of being undefined.
  EXPECT_EQ(floorToInt(1e20f), std::numeric_limits<int>::max());
  EXPECT_EQ(roundToInt(-1e20f), std::numeric_limits<int>::min());
  // NaN compares false with both limits, so a range check alone would not settle it; it converts
  // to 0.
  EXPECT_EQ(ceilToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}

// --- smoothDamp ------------------------------------------------------------------------------

TEST(MathSmoothDamp, KnownSteps) {
  // Worked by hand: w = 2 / smoothTime, x = w dt, decay = 1 / (1 + x + 0.48x^2 + 0.235x^3),
  // temp = (v + w (c - t)) dt, v' = (v - w temp) decay, out = t + (c - t + temp) decay.
  struct Case {
    float current, target, velocity, smoothTime, dt, out, velocityOut;
  };
  // First row: w = 2, x = 0.2 and decay = 1 / 1.22108 = 0.81895. temp = 2 * -10 * 0.1 = -2, so out
  // = 10 - 12 * 0.81895 = 0.1726 and the new velocity is 4 * 0.81895 = 3.2758. With dt 0, decay is
  // 1 and temp 0, so nothing changes.
  const std::vector<Case> cases = {
      {0, 10, 0, 1, 0.1f, 0.17263406f, 3.2757886f},
      {2, -1, -3, 0.5f, 0.05f, 1.8253677f, -3.9309464f},
      {5, 5, 0, 0.3f, 0.016f, 5, 0},
      {0, 10, 0, 1, 0, 0, 0},
      // Smoothing time 0 counts as 0.0001: an almost immediate jump.
      {0, 10, 0, 0, 0.02f, 9.9997347f, 5.2919849f},
      // No clamp at the target: a large incoming velocity carries past it.
      {0, 1, 100, 1, 0.1f, 8.2067350f, 65.843352f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " -> " << c.target << " v " << c.velocity);
    // smoothDamp reads the velocity and writes the new one back through this argument, so each
    // case needs its own copy.
    float v = c.velocity;
    EXPECT_NEAR(smoothDamp(c.current, c.target, v, c.smoothTime, c.dt), c.out, 2e-5f);
    EXPECT_NEAR(v, c.velocityOut, 2e-4f);

    // The vector form is the same per component.
    Vec3 vv{c.velocity, -c.velocity, 0};
    // The second component mirrors the first and the third is at rest, so any mixing between
    // components would show.
    Vec3 r = smoothDamp(Vec3{c.current, -c.current, 3}, Vec3{c.target, -c.target, 3}, vv,
                        c.smoothTime, c.dt);
    expectVecNear(r, {c.out, -c.out, 3}, 2e-5f);
    expectVecNear(vv, {c.velocityOut, -c.velocityOut, 0}, 2e-4f);
  }
}

// Runs 200 steps of 1/60 s, about 3.3 s or over 16 smoothing times. v must survive from one step
// to the next, since it carries the motion.
TEST(MathSmoothDamp, SettlesFromRestWithoutOvershoot) {
  float x = 0, v = 0, previous = 0;
  for (int i = 0; i < 200; ++i) {
    x = smoothDamp(x, 1.0f, v, 0.2f, 1.0f / 60.0f);
    // Equality is allowed because close to the target a step can be smaller than the spacing of
    // floats.
    EXPECT_GE(x, previous);
    EXPECT_LE(x, 1.0f);
    previous = x;
  }
  EXPECT_NEAR(x, 1.0f, 1e-4f);
}

// --- Vectors ---------------------------------------------------------------------------------

TEST(MathVector, Helpers) {
  EXPECT_FLOAT_EQ(magnitude({3, 4, 0}), 5.0f);
  EXPECT_FLOAT_EQ(sqrMagnitude({3, 4, 0}), 25.0f);
  EXPECT_FLOAT_EQ(distance({1, 1, 1}, {1, 4, 5}), 5.0f);
  expectVecNear(normalized({0, 0, 7}), kVecForward);
  // A vector this short counts as having no direction and gives exactly zero, not a unit vector
  // made from rounding noise.
  EXPECT_EQ(normalized({1e-7f, 0, 0}), kVecZero);
  EXPECT_EQ(normalized(kVecZero), kVecZero);
  expectVecNear(cross(kVecUp, kVecForward), kVecRight);  // left-handed: up x forward = right
  // The axis need not be unit length: 15 / 25 = 0.6, times 5 gives 3. A zero axis yields zero.
  expectVecNear(project({2, 3, 4}, {0, 5, 0}), {0, 3, 0});
  expectVecNear(project({2, 3, 4}, kVecZero), kVecZero);
  expectVecNear(projectOnPlane({2, 3, 4}, {0, 5, 0}), {2, 0, 4});
  expectVecNear(clampMagnitude({3, 4, 0}, 2.5f), {1.5f, 2, 0});
  expectVecNear(clampMagnitude({3, 4, 0}, 10), {3, 4, 0});
  expectVecNear(scale({1, 2, 3}, {4, 5, 6}), {4, 10, 18});
}

TEST(MathVector, Angles) {
  struct Case {
    Vec3 a, b;
    float unsignedDeg, signedAboutUp;
  };
  // When a and b turn about an axis perpendicular to up, as with forward to up, the sign has
  // nothing to go by and comes out positive. The last row is too small for an arccosine in float:
  // its cosine rounds to 1 and the angle would read 0.
  const std::vector<Case> cases = {
      {kVecForward, kVecRight, 90, 90},  {kVecForward, kVecLeft, 90, -90},
      {kVecForward, kVecBack, 180, 180}, {kVecRight, {1, 0, 1}, 45, -45},
      {{2, 0, 0}, {5, 0, 0}, 0, 0},      {kVecZero, kVecRight, 0, 0},
      {kVecForward, kVecUp, 90, 90},     {{1, 0, 0}, {1, 1e-4f, 0}, 0.0057296f, 0.0057296f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << "," << c.a.z << " / " << c.b.x
                                    << "," << c.b.y << "," << c.b.z);
    EXPECT_NEAR(angle(c.a, c.b), c.unsignedDeg, 1e-4f);
    EXPECT_NEAR(signedAngle(c.a, c.b, kVecUp), c.signedAboutUp, 1e-4f);
  }
  // A positive signed angle about an axis is a positive rotation about it.
  Vec3 a{1, 0, 0.3f}, b{-0.2f, 0, 1};
  // a has a yaw of about 73.3 and b of -11.3, so s is about -84.6.
  float s = signedAngle(a, b, kVecUp);
  expectVecNear(angleAxis(s, kVecUp) * normalized(a), normalized(b));
}

// --- Matrices --------------------------------------------------------------------------------

TEST(MathMatrix, TrsTransformsPointsAndVectors) {
  Mat4 m = trs({1, 2, 3}, fromEuler({0, 90, 0}), {2, 2, 2});
  // Forward is scaled to (0, 0, 2), turned to (2, 0, 0), then moved by (1, 2, 3) to (3, 2, 3).
  // transformVector leaves out the move.
  expectVecNear(transformPoint(m, kVecForward), {3, 2, 3});
  expectVecNear(transformPoint(m, kVecZero), {1, 2, 3});
  expectVecNear(transformVector(m, kVecForward), {2, 0, 0});
  // Scale applies before rotation.
  Mat4 n = trs(kVecZero, fromEuler({0, 90, 0}), {1, 1, 3});
  // The factor 3 acts on local z, so forward is stretched before it turns onto x. Rotating first
  // would put it on x, where the scale is 1, and its length would stay 1.
  expectVecNear(transformVector(n, kVecForward), {3, 0, 0});
  expectVecNear(transformVector(n, kVecRight), {0, 0, -1});
  Mat4 inv = glm::inverse(m);
  expectVecNear(transformPoint(inv, transformPoint(m, {4, -5, 6})), {4, -5, 6});
}

}  // namespace
}  // namespace engine::math
