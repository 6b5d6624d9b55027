// Agents on a crowd: placement, walking, arrival, the stopped flag, clamped destinations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/nav/NavCrowd.h"
#include "tests/engine/nav/NavTestLevels.h"

namespace engine {
namespace {

// Drives navigation crowds through placement, walking, stopping and warping by stepping them at a
// fixed 60 updates per second and reading agent state back between steps. The fixture shares one
// mesh across its tests but gives each test a fresh crowd, so agents never leak from one test to
// the next. A destination is only recorded when it is set; the next update plans the path, so
// tests that look at a planned path must step first. Arrival shows as the agent no longer having a
// path, which is what the stepping loops wait for.
constexpr float kStep = 1.0f / 60.0f;

class NavCrowdTest : public testing::Test {
protected:
    // Runs once for the whole suite, since the tests can share one mesh. A failed build leaves
    // mesh_ empty and is reported by SetUp.
    static void SetUpTestSuite() { mesh_ = navtest::buildMesh(navtest::floorWithBox()); }
    static void TearDownTestSuite() { mesh_.reset(); }

    // A fatal failure here makes GoogleTest skip the test body, so tests may use crowd_ without
    // checking it again.
    void SetUp() override {
        ASSERT_TRUE(mesh_);
        crowd_ = NavCrowd::create(*mesh_);
        ASSERT_TRUE(crowd_);
    }

    // EXPECT is used because ASSERT needs a function returning void. On failure the caller gets a
    // default id, which avoids reading an empty optional.
    NavAgentId add(Vec3 p, const NavAgentParams& params = {}) {
        const std::optional<NavAgentId> id = crowd_->addAgent(p, params);
        EXPECT_TRUE(id);
        return id.value_or(NavAgentId{});
    }

    // Steps until the agent has no path (or the limit); returns the number of steps.
    int runUntilArrived(NavAgentId id, int limit) {
        // Counting from 1 makes the result the number of updates done. A timeout gives limit + 1,
        // so with a limit of 600 the value 601 fails the callers' "less than 600" check.
        for (int i = 1; i <= limit; ++i) {
            crowd_->update(kStep);
            if (!crowd_->hasPath(id)) return i;
        }
        return limit + 1;
    }

    static std::optional<NavMesh> mesh_;
    // Destroyed with the fixture object after each test, hence before TearDownTestSuite releases
    // the mesh it was created from.
    std::optional<NavCrowd> crowd_;
};

std::optional<NavMesh> NavCrowdTest::mesh_;

TEST_F(NavCrowdTest, AgentsArePlacedOnlyNearTheMesh) {
    struct Case {
        const char* name;
        Vec3 position;
        bool placed;
    };
    // The heights bracket the vertical search: 1.5 m is accepted, 3 m is not. Sideways, z = 10.2
    // is 1 m beyond the mesh edge at 9.2 and still snaps onto it.
    const Case cases[] = {
        {"on the floor", {-5, 0, -5}, true},
        {"a little above the floor", {-5, 1.5f, -5}, true},
        {"just past the eroded edge", {-5, 0, 10.2f}, true},
        {"in the air above the search box", {-5, 3, -5}, false},
        {"inside the box", {0, 1, 0}, false},
        {"far away", {50, 0, 50}, false},
    };
    for (const Case& c : cases) {
        const std::optional<NavAgentId> id = crowd_->addAgent(c.position);
        EXPECT_EQ(id.has_value(), c.placed) << c.name;
        if (!id) continue;
        EXPECT_TRUE(crowd_->isOnMesh(*id)) << c.name;
        // Placement snaps to the surface: the agent added at y = 1.5 also ends up at 0.
        EXPECT_NEAR(crowd_->position(*id).y, 0.0f, 0.01f) << c.name;
        EXPECT_FALSE(crowd_->hasPath(*id));
        EXPECT_EQ(crowd_->remainingDistance(*id), 0.0f);
        // The cases share one crowd and several use the same x and z, so a leftover agent would
        // stand in the next one's place.
        crowd_->removeAgent(*id);
    }
}

TEST_F(NavCrowdTest, AgentWalksAroundTheBoxAndArrives) {
    struct Case {
        float stoppingDistance;
        float minGap, maxGap;  // straight-line distance left at arrival
    };
    for (const Case c :
         {Case{0.0f, 0.0f, NavCrowd::kArrivalDistance + 0.01f}, Case{2.0f, 1.7f, 2.01f}}) {
        SCOPED_TRACE(c.stoppingDistance);
        NavAgentParams params;
        params.stoppingDistance = c.stoppingDistance;
        const NavAgentId id = add({-6, 0, 0}, params);
        const Vec3 goal(6, 0, 0);
        ASSERT_TRUE(crowd_->setDestination(id, goal));
        // Until an update plans the route, the agent already counts as having a path, but its
        // length is unknown and reads as infinity.
        EXPECT_TRUE(crowd_->pathPending(id));
        EXPECT_TRUE(crowd_->hasPath(id));
        EXPECT_TRUE(std::isinf(crowd_->remainingDistance(id)));
        crowd_->update(kStep);
        EXPECT_FALSE(crowd_->pathPending(id));
        const float first = crowd_->remainingDistance(id);
        // The straight line is 12 m and runs through the box, so a valid route must be longer.
        // Passing the corners at about 1.6 to 1.8 m gives roughly 12.6 to 12.7 m.
        EXPECT_GT(first, 12.0f);
        EXPECT_LT(first, 13.5f);

        float last = first;
        // Starts at 1 because the update that planned the path has already moved time on.
        int steps = 1;
        bool sawMotion = false;
        while (crowd_->hasPath(id) && steps < 600) {
            crowd_->update(kStep);
            ++steps;
            const Vec3 p = crowd_->position(id);
            EXPECT_FALSE(std::fabs(p.x) < 1.0f && std::fabs(p.z) < 1.0f)
                << "inside the box at step " << steps;
            sawMotion = sawMotion || glm::length(crowd_->velocity(id)) > 3.0f;
            const float remaining = crowd_->remainingDistance(id);
            // Distance left should only shrink; the 2 cm allows for small corrections while
            // steering round corners.
            EXPECT_LE(remaining, last + 0.02f) << "step " << steps;
            last = remaining;
        }
        EXPECT_TRUE(sawMotion);
        // 13 m at 3.5 m/s is about 223 steps, so 400 leaves room for speeding up and slowing down.
        // The loop's own limit of 600 only prevents a hang.
        EXPECT_LT(steps, 400) << "13 m at 3.5 m/s takes under 4 s";
        EXPECT_FALSE(crowd_->hasPath(id));
        // Zero means "no path left", not "at the goal": with a stopping distance of 2 the agent is
        // still about 2 m away.
        EXPECT_EQ(crowd_->remainingDistance(id), 0.0f);
        EXPECT_EQ(crowd_->velocity(id), Vec3(0.0f));
        const float gap = glm::distance(crowd_->position(id), goal);
        EXPECT_GE(gap, c.minGap);
        EXPECT_LE(gap, c.maxGap);
        ASSERT_TRUE(crowd_->destination(id));
        EXPECT_EQ(*crowd_->destination(id), goal);
        // Otherwise this agent would occupy the goal that the next case walks to.
        crowd_->removeAgent(id);
    }
}

TEST_F(NavCrowdTest, StoppedAgentHoldsStillAndKeepsItsPath) {
    const NavAgentId id = add({-6, 0, -6});
    ASSERT_TRUE(crowd_->setDestination(id, {6, 0, 6}));
    // Half a second of walking, so that stopping has a real velocity to cancel.
    for (int i = 0; i < 30; ++i) crowd_->update(kStep);
    ASSERT_GT(glm::length(crowd_->velocity(id)), 1.0f);

    crowd_->setStopped(id, true);
    EXPECT_TRUE(crowd_->isStopped(id));
    // Stopping takes effect at once, without an update in between.
    EXPECT_EQ(crowd_->velocity(id), Vec3(0.0f));
    const Vec3 held = crowd_->position(id);
    const float remaining = crowd_->remainingDistance(id);
    for (int i = 0; i < 120; ++i) {
        crowd_->update(kStep);
        // Exact equality on purpose: a stopped agent must not drift at all during these two
        // seconds.
        ASSERT_EQ(crowd_->position(id), held) << "step " << i;
    }
    EXPECT_EQ(crowd_->velocity(id), Vec3(0.0f));
    EXPECT_TRUE(crowd_->hasPath(id));
    EXPECT_NEAR(crowd_->remainingDistance(id), remaining, 0.01f);

    // No new destination is given, so arriving proves that the old path was kept.
    crowd_->setStopped(id, false);
    EXPECT_LT(runUntilArrived(id, 600), 600);
    EXPECT_LT(glm::distance(crowd_->position(id), Vec3(6, 0, 6)), 0.1f);
}

TEST_F(NavCrowdTest, OffMeshDestinationIsClampedToTheNearestPoint) {
    const NavAgentId id = add({-6, 0, 0});
    ASSERT_TRUE(crowd_->setDestination(id, {13, 0, 3}));  // 3 m past the floor's edge
    EXPECT_LT(runUntilArrived(id, 900), 900);
    const Vec3 p = crowd_->position(id);
    EXPECT_NEAR(p.x, 9.2f, 0.06f);  // the mesh edge
    EXPECT_NEAR(p.z, 3.0f, 0.1f);

    // Beyond the destination search box: refused, the agent carries on as it was.
    ASSERT_TRUE(crowd_->setDestination(id, {-6, 0, 0}));
    // A refusal must leave the earlier destination in force, even though no update has planned its
    // path yet.
    EXPECT_FALSE(crowd_->setDestination(id, {40, 0, 0}));
    EXPECT_EQ(*crowd_->destination(id), Vec3(-6, 0, 0));
    EXPECT_LT(runUntilArrived(id, 900), 900);
    EXPECT_LT(glm::distance(crowd_->position(id), Vec3(-6, 0, 0)), 0.1f);
}

TEST_F(NavCrowdTest, UnreachableDestinationGivesAPartialPath) {
    // A 1 m high platform without a ramp: its top is mesh, but no agent on the floor gets there.
    NavGeometry g;
    navtest::addFloor(g, -10, -10, 10, 10);
    g.addBox({Vec3(4, 0.5f, 0), Vec3(3, 0.5f, 3)});
    std::optional<NavMesh> mesh = navtest::buildMesh(g);
    ASSERT_TRUE(mesh);
    // Guards the premise: if the top were not mesh, the destination would not be an unreachable
    // piece of it.
    ASSERT_TRUE(mesh->isOnMesh({4, 1, 0}));
    std::optional<NavCrowd> crowd = NavCrowd::create(*mesh);
    ASSERT_TRUE(crowd);
    const NavAgentId id = *crowd->addAgent({-6, 0, 0});
    ASSERT_TRUE(crowd->setDestination(id, {4, 1, 0}));
    crowd->update(kStep);
    EXPECT_TRUE(crowd->hasPath(id));
    EXPECT_TRUE(crowd->isPathPartial(id));
    EXPECT_EQ(mesh->findPath({-6, 0, 0}, {4, 1, 0}).status, NavPathStatus::Partial);
    int steps = 1;
    while (crowd->hasPath(id) && steps < 900) {
        crowd->update(kStep);
        ++steps;
    }
    EXPECT_LT(steps, 900);
    // It ends at the foot of the platform (every side is as near to the destination).
    const Vec3 p = crowd->position(id);
    // Larger of the two axis distances from the platform's centre (4, 0), so it is constant along
    // a square around it. The platform reaches 3 m out and agents keep at least 0.6 m clear, which
    // puts the foot between 3.5 and 4.
    const float offset = std::max(std::fabs(p.x - 4.0f), std::fabs(p.z));
    EXPECT_GT(offset, 3.5f);
    EXPECT_LT(offset, 4.0f);
    EXPECT_NEAR(p.y, 0.0f, 0.01f);
}

TEST_F(NavCrowdTest, RunsRepeatExactly) {
    // Every run creates its own crowd on the shared mesh, so nothing but the mesh carries over.
    auto run = [&]() {
        std::optional<NavCrowd> crowd = NavCrowd::create(*mesh_);
        EXPECT_TRUE(crowd);
        std::vector<NavAgentId> ids;
        // Two lines of agents crossing through each other around the box.
        for (int i = 0; i < 6; ++i) {
            // Rows lie at z = -5, -3, -1, 1, 3 and 5. The right-hand agent uses -z, so each row
            // ends up with two agents walking head-on.
            const float z = -5.0f + 2.0f * float(i);
            ids.push_back(*crowd->addAgent({-8, 0, z}));
            ids.push_back(*crowd->addAgent({8, 0, -z}));
            crowd->setDestination(ids[ids.size() - 2], {8, 0, z});
            crowd->setDestination(ids.back(), {-8, 0, -z});
        }
        std::vector<Vec3> trace;
        for (int step = 0; step < 420; ++step) {
            crowd->update(kStep);
            for (NavAgentId id : ids) trace.push_back(crowd->position(id));
        }
        int arrived = 0;
        for (NavAgentId id : ids) arrived += crowd->hasPath(id) ? 0 : 1;
        // Two of the twelve may still be jostling after 7 seconds; the test is about
        // repeatability, not about everyone arriving.
        EXPECT_GE(arrived, 10);
        return trace;
    };
    const std::vector<Vec3> a = run();
    const std::vector<Vec3> b = run();
    ASSERT_EQ(a.size(), b.size());
    // Compared bit for bit in effect, with no tolerance. Sample i belongs to step i / 12 and agent
    // i % 12, which locates the first difference.
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "sample " << i;
}

TEST_F(NavCrowdTest, RemovedAgentsIdsGoStale) {
    const NavAgentId a = add({-5, 0, -5});
    ASSERT_TRUE(crowd_->removeAgent(a));
    const NavAgentId b = add({5, 0, 5});
    EXPECT_EQ(a.index, b.index);        // the slot is reused...
    EXPECT_FALSE(crowd_->contains(a));  // ...but not the id
    // Calls with a stale id fail or return zero and must not touch b, which now lives in the same
    // slot.
    EXPECT_FALSE(crowd_->setDestination(a, {0, 0, 5}));
    EXPECT_FALSE(crowd_->removeAgent(a));
    EXPECT_EQ(crowd_->position(a), Vec3(0.0f));
    EXPECT_TRUE(crowd_->contains(b));
    EXPECT_EQ(crowd_->agentCount(), 1);
}

TEST_F(NavCrowdTest, WarpMovesOnlyOntoTheMesh) {
    const NavAgentId id = add({-5, 0, -5});
    ASSERT_TRUE(crowd_->setDestination(id, {-5, 0, 5}));
    crowd_->update(kStep);
    ASSERT_TRUE(crowd_->warp(id, {5, 0.5f, -5}));
    EXPECT_NEAR(glm::distance(crowd_->position(id), Vec3(5, 0, -5)), 0.0f, 0.05f);
    EXPECT_EQ(crowd_->velocity(id), Vec3(0.0f));
    EXPECT_TRUE(crowd_->pathPending(id));  // replanned from the new place
    const Vec3 before = crowd_->position(id);
    EXPECT_FALSE(crowd_->warp(id, {50, 0, 50}));
    EXPECT_EQ(crowd_->position(id), before);
    EXPECT_LT(runUntilArrived(id, 900), 900);
    // The failed warp changed nothing and the successful one kept the destination, so the agent
    // still walks to its first goal.
    EXPECT_LT(glm::distance(crowd_->position(id), Vec3(-5, 0, 5)), 0.1f);
}

TEST_F(NavCrowdTest, ParamsOutsideTheirLimitsAreRefused) {
    NavAgentParams tooWide;
    tooWide.radius = 1.5f;  // the crowd's maxAgentRadius is 1
    EXPECT_FALSE(crowd_->addAgent({-5, 0, -5}, tooWide));
    const NavAgentId id = add({-5, 0, -5});
    NavAgentParams bad;
    bad.maxSpeed = -1.0f;
    EXPECT_FALSE(crowd_->setParams(id, bad));
    // A rejected set leaves the old parameters in place.
    EXPECT_EQ(crowd_->params(id).maxSpeed, NavAgentParams{}.maxSpeed);

    // A faster agent covers more ground in the same time.
    NavAgentParams fast;
    fast.maxSpeed = 7.0f;
    fast.maxAcceleration = 30.0f;
    ASSERT_TRUE(crowd_->setParams(id, fast));
    const NavAgentId slow = add({-5, 0, 5});
    crowd_->setDestination(id, {5, 0, -5});
    crowd_->setDestination(slow, {5, 0, 5});
    // After one second the default agent has covered at most 3.5 m, the fast one about 6.2 m.
    // Neither has reached its 10 m goal, so arrival does not distort the comparison.
    for (int i = 0; i < 60; ++i) crowd_->update(kStep);
    EXPECT_GT(crowd_->position(id).x, crowd_->position(slow).x + 2.0f);
}

TEST_F(NavCrowdTest, FullCrowdRefusesMoreAgents) {
    NavCrowdSettings settings;
    settings.maxAgents = 2;
    std::optional<NavCrowd> small = NavCrowd::create(*mesh_, settings);
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->addAgent({-5, 0, -5}));
    EXPECT_TRUE(small->addAgent({5, 0, 5}));
    // This spot is open floor, so only the limit of two agents can cause the refusal.
    EXPECT_FALSE(small->addAgent({5, 0, -5}));
    EXPECT_EQ(small->capacity(), 2);
}

TEST_F(NavCrowdTest, ZeroStepChangesNothing) {
    const NavAgentId id = add({-6, 0, 0});
    crowd_->setDestination(id, {6, 0, 0});
    for (int i = 0; i < 20; ++i) crowd_->update(kStep);
    const Vec3 p = crowd_->position(id);
    const Vec3 v = crowd_->velocity(id);
    // The agent is in mid-walk here, so a zero step that disturbed position or velocity would
    // show.
    crowd_->update(0.0f);
    EXPECT_EQ(crowd_->position(id), p);
    EXPECT_EQ(crowd_->velocity(id), v);
}

}  // namespace
}  // namespace engine
