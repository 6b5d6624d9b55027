// Trigger enter and exit events.

#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/PhysicsWorld.h"
#include "tests/engine/physics/PhysicsTestUtil.h"

namespace engine {
namespace {

using physics_test::addBox;
using Kind = TriggerEvent::Kind;

// Builds a ball of radius 0.25 at the given place. The defaults make it a mover on layer 0, so it
// can enter a trigger without more setup, and the user data 7 is what the event checks later look
// for as otherUserData.
ColliderId addBall(PhysicsWorld& world, const Vec3& position, bool mover = true, int layer = 0) {
    ColliderDesc desc;
    desc.shape = SphereShape{Vec3(0.0f), 0.25f};
    desc.position = position;
    desc.mover = mover;
    desc.layer = layer;
    desc.userData = 7;
    return world.createCollider(desc);
}

int count(const std::vector<TriggerEvent>& events, Kind kind) {
    int n = 0;
    for (const auto& e : events) n += e.kind == kind ? 1 : 0;
    return n;
}

// A 2 x 2 x 2 trigger at the origin.
struct TriggerScene {
    // The world has to stay declared before the trigger: members are initialised in declaration
    // order, and the trigger's initialiser adds its box to this world.
    PhysicsWorld world;
    // The box spans -1 to 1 on each axis and sits on layer 12, the layer the rule cases switch on
    // and off. Its user data 42 comes back as triggerUserData in the events.
    ColliderId trigger = addBox(world, Vec3(0.0f), Vec3(2.0f), 12, true, 42);
};

TEST(PhysicsTrigger, EnterIsReportedOncePerEntryAndExitOnTheFirstStepOutside) {
    TriggerScene s;
    const ColliderId ball = addBall(s.world, Vec3(-3, 0, 0));
    // One step of the ball's path: where it is put along x, and how many enter and exit events
    // that single step must report.
    struct Frame {
        float x;
        int enters;
        int exits;
    };
    // Outside, enter, stay (moving inside), leave, stay out, enter again.
    const Frame frames[] = {{-3, 0, 0},   {-0.5f, 1, 0}, {-0.2f, 0, 0}, {0.3f, 0, 0},
                            {0.9f, 0, 0}, {3, 0, 1},     {3, 0, 0},     {0, 1, 0}};
    int totalEnters = 0;
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        // The pose is set before the step because the step is what compares the overlap with the
        // previous one. At x = 0.9 the ball spans 0.65 to 1.15 and still reaches into the box that
        // ends at 1, so that frame is a stay; at x = 3 it is clear and the exit is due.
        s.world.setPose(ball, Vec3(frames[i].x, 0, 0), kQuatIdentity);
        const auto& events = s.world.step();
        EXPECT_EQ(count(events, Kind::Enter), frames[i].enters) << "frame " << i;
        EXPECT_EQ(count(events, Kind::Exit), frames[i].exits) << "frame " << i;
        for (const auto& e : events) {
            EXPECT_EQ(e.trigger, s.trigger);
            EXPECT_EQ(e.other, ball);
            EXPECT_EQ(e.triggerUserData, 42u);
            EXPECT_EQ(e.otherUserData, 7u);
        }
        totalEnters += count(events, Kind::Enter);
    }
    // The two entries are those at x = -0.5 and x = 0. The last frame leaves the ball at the
    // centre, so the overlap query must agree with the events and still be true afterwards.
    EXPECT_EQ(totalEnters, 2);
    EXPECT_TRUE(s.world.isOverlapping(s.trigger, ball));
}

TEST(PhysicsTrigger, OverlapIsJudgedOnTheShapesNotTheirBoxes) {
    TriggerScene s;
    // Beside the trigger's corner: the bounding boxes overlap, the shapes do not.
    const ColliderId ball = addBall(s.world, Vec3(1.2f, 1.2f, 0));
    // The ball's centre is 0.2 past the corner edge at (1, 1) on both axes, about 0.283 away and
    // so more than the radius of 0.25. Its bounding box starts at 0.95 and does cut into the
    // trigger's, so a test on boxes alone would report an enter here.
    EXPECT_TRUE(s.world.step().empty());
    // Now the centre is 0.1 past on both axes, about 0.141 from the edge and within the radius, so
    // the shapes touch.
    s.world.setPose(ball, Vec3(1.1f, 1.1f, 0), kQuatIdentity);
    EXPECT_EQ(count(s.world.step(), Kind::Enter), 1);
}

TEST(PhysicsTrigger, AMovingTriggerIsEnteredByAMoverStandingStill) {
    TriggerScene s;
    const ColliderId ball = addBall(s.world, Vec3(5, 0, 0));
    EXPECT_TRUE(s.world.step().empty());
    // The trigger now spans 3.5 to 5.5 along x and takes in the ball at 5. The ball's pose is not
    // set after its creation, so the enter has to come from the trigger's own move.
    s.world.setPose(s.trigger, Vec3(4.5f, 0, 0), kQuatIdentity);
    const auto& events = s.world.step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::Enter);
    EXPECT_EQ(events[0].other, ball);
}

// A change made to an otherwise valid overlap, and the number of enter events that must remain.
// The setup runs once both colliders exist but before the first step, so it decides the first
// entry and does not end one already reported.
struct RuleCase {
    const char* name;
    std::function<void(PhysicsWorld&, ColliderId trigger, ColliderId ball)> setup;
    int enters;
};

TEST(PhysicsTrigger, OnlyEnabledMoversOfCollidingLayersAndUnignoredPairsEnter) {
    const RuleCase cases[] = {
        {"an enabled mover", [](PhysicsWorld&, ColliderId, ColliderId) {}, 1},
        {"not a mover", [](PhysicsWorld& w, ColliderId, ColliderId b) { w.setMover(b, false); }, 0},
        {"mover disabled",
         [](PhysicsWorld& w, ColliderId, ColliderId b) { w.setEnabled(b, false); }, 0},
        {"trigger disabled",
         [](PhysicsWorld& w, ColliderId t, ColliderId) { w.setEnabled(t, false); }, 0},
        {"layers do not collide",
         [](PhysicsWorld& w, ColliderId, ColliderId) { w.setLayerCollision(12, 3, false); }, 0},
        {"other layers do not matter",
         [](PhysicsWorld& w, ColliderId, ColliderId) { w.setLayerCollision(12, 4, false); }, 1},
        {"pair ignored", [](PhysicsWorld& w, ColliderId t, ColliderId b) { w.ignorePair(t, b); },
         0},
        {"mover is a trigger too",
         [](PhysicsWorld& w, ColliderId, ColliderId b) { w.setTrigger(b, true); }, 0},
    };
    for (const auto& c : cases) {
        // A fresh scene for each case keeps a disabled layer pair or an ignored pair from carrying
        // over into the next one.
        TriggerScene s;
        // The ball starts well inside the trigger, so position cannot explain a missing enter. It
        // is on layer 3, which is why switching off 12 against 3 stops the event while 12 against
        // 4 leaves it.
        const ColliderId ball = addBall(s.world, Vec3(0.5f, 0, 0), true, 3);
        c.setup(s.world, s.trigger, ball);
        EXPECT_EQ(count(s.world.step(), Kind::Enter), c.enters) << c.name;
    }
}

TEST(PhysicsTrigger, DisablingAMoverInsideEndsTheOverlapAndDestroyingItIsSilent) {
    TriggerScene s;
    const ColliderId ball = addBall(s.world, Vec3(0.0f));
    ASSERT_EQ(count(s.world.step(), Kind::Enter), 1);

    // Disabling ends the overlap with an exit, and enabling the ball again in the same place
    // counts as a new entry.
    s.world.setEnabled(ball, false);
    EXPECT_EQ(count(s.world.step(), Kind::Exit), 1);
    s.world.setEnabled(ball, true);
    EXPECT_EQ(count(s.world.step(), Kind::Enter), 1);

    // Destruction differs from disabling: the pair is dropped without an exit event, so a listener
    // that tracks who is inside cannot count on one for a destroyed collider.
    s.world.destroyCollider(ball);
    EXPECT_TRUE(s.world.step().empty());
    EXPECT_FALSE(s.world.isOverlapping(s.trigger, ball));
}

TEST(PhysicsTrigger, ACharacterWalkingIntoATriggerEntersOnTheNextStep) {
    PhysicsWorld world;
    physics_test::addFloor(world);
    const ColliderId zone = addBox(world, Vec3(2, 1, 0), Vec3(1, 2, 4), 12, true);
    CharacterDesc desc;
    desc.radius = 0.4f;
    desc.height = 1.8f;
    desc.position = Vec3(0, 0.92f, 0);
    const ColliderId player = world.createCharacter(desc);

    int enteredAtFrame = -1;
    // The loop ends at the first enter, so the character's position afterwards is the one at
    // entry. Sixty moves of 0.05 cover up to 3 m, well beyond the 1.1 m needed.
    for (int frame = 0; frame < 60 && enteredAtFrame < 0; ++frame) {
        world.move(player, Vec3(0.05f, -0.02f, 0));
        for (const auto& e : world.step()) {
            if (e.kind == Kind::Enter && e.trigger == zone && e.other == player) {
                enteredAtFrame = frame;
            }
        }
    }
    ASSERT_GE(enteredAtFrame, 0);
    // The capsule's front reaches the zone's near face (x = 1.5) after moving 1.1 m.
    EXPECT_NEAR(world.characterPosition(player).x, 1.1f, 0.051f);
}

}  // namespace
}  // namespace engine
