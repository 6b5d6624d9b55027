/*
 * Checks the static list of debug lines through a frame's life: drawing calls add to it, a
 * renderer would read it, and endFrame ages it and removes what has expired. Rays are stored as
 * lines, so both share the same limits and expiry.
 */
#include "engine/platform/DebugDraw.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using engine::Color;
using engine::DebugDraw;
using engine::Vec3;

// The list and its dropped count are static, so they are cleared before each test as well as after
// it.
class DebugDrawTest : public ::testing::Test {
protected:
    void SetUp() override { DebugDraw::clear(); }
    void TearDown() override { DebugDraw::clear(); }
};

TEST_F(DebugDrawTest, LinesAndRaysAreRecordedAsGiven) {
    const Color red{1, 0, 0, 1};
    DebugDraw::line({1, 2, 3}, {4, 5, 6}, red, 0.0f, false);
    DebugDraw::ray({1, 1, 1}, {0, 0, 10});
    ASSERT_EQ(DebugDraw::lines().size(), 2u);
    const auto& l = DebugDraw::lines()[0];
    EXPECT_EQ(l.from, Vec3(1, 2, 3));
    EXPECT_EQ(l.to, Vec3(4, 5, 6));
    EXPECT_EQ(l.color, red);
    EXPECT_FALSE(l.depthTest);
    const auto& r = DebugDraw::lines()[1];
    // The end point is the origin plus the direction, (1, 1, 1) + (0, 0, 10). The ray was given no
    // other arguments, so the next two checks pin the defaults: white and depth tested.
    EXPECT_EQ(r.to, Vec3(1, 1, 11)) << "a ray's length is its direction's";
    EXPECT_EQ(r.color, Color(1.0f));
    EXPECT_TRUE(r.depthTest);
}

TEST_F(DebugDrawTest, ALineLastsOneFrameOrItsDuration) {
    constexpr float kStep = 1.0f / 60.0f;
    DebugDraw::line({0, 0, 0}, {1, 0, 0});                   // this frame only
    DebugDraw::line({0, 0, 0}, {0, 1, 0}, Color(1), 0.04f);  // 2.4 frames: drawn in 3
    int framesDrawn[2] = {0, 0};
    for (int frame = 0; frame < 5; ++frame) {
        // The end point tells the two lines apart: x is 1 for the one without a duration. Counting
        // comes before endFrame because even a line with zero duration must be seen once.
        for (const auto& l : DebugDraw::lines()) ++framesDrawn[l.to.x == 1.0f ? 0 : 1];
        DebugDraw::endFrame(kStep);
    }
    EXPECT_EQ(framesDrawn[0], 1);
    EXPECT_EQ(framesDrawn[1], 3);
    EXPECT_TRUE(DebugDraw::lines().empty());
}

TEST_F(DebugDrawTest, NonFiniteLinesAndLinesPastTheLimitAreDropped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    DebugDraw::line({nan, 0, 0}, {1, 1, 1});
    // The start is finite here; the infinite direction makes the end point infinite, and that is
    // enough to drop the ray.
    DebugDraw::ray({0, 0, 0}, {0, inf, 0});
    EXPECT_TRUE(DebugDraw::lines().empty());

    for (std::size_t i = 0; i < DebugDraw::kMaxLines + 10; ++i)
        DebugDraw::line({0, 0, 0}, {1, 1, 1}, Color(1), 5.0f);
    EXPECT_EQ(DebugDraw::lines().size(), DebugDraw::kMaxLines);
    // Just the ten lines past the limit are counted. The two non-finite ones dropped earlier in
    // this test are not part of the number.
    EXPECT_EQ(DebugDraw::droppedCount(), 10u);
}

}  // namespace
