// Which edge of the screen the damage mark lights for a shot from a given place.
#include "game/mission/CombatFeedback.h"

#include <gtest/gtest.h>

namespace {

TEST(CombatFeedback, DamageMarksTheSideTheShotCameFrom) {
    using engine::Vec3;
    const struct {
        const char* name;
        Vec3 forward;
        Vec3 from;
        int side;  // 0 left, 1 right, 2 front, 3 behind, -1 none
    } cases[] = {
        {"ahead", {0, 0, 1}, {0, 3, 10}, 2},
        {"behind", {0, 0, 1}, {1, 0, -10}, 3},
        {"to the right (+x when facing +z)", {0, 0, 1}, {10, 0, 2}, 1},
        {"to the left", {0, 0, 1}, {-10, 0, -2}, 0},
        {"facing +x, a shot from -z is on the right", {1, 0, 0}, {0, 0, -10}, 1},
        {"looking down still knows ahead", {0, -0.9f, 0.44f}, {0, 0, 10}, 2},
        {"a fall lands on the player's own spot", {0, 0, 1}, {0.1f, -1, 0.1f}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(game::CombatFeedback::damageSide(Vec3(0.0f), c.forward, c.from), c.side)
            << c.name;
}

}  // namespace
