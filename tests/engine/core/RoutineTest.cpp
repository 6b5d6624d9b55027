#include <gtest/gtest.h>

#include "TestBehaviours.h"
#include "engine/core/Routine.h"

namespace enginetest {
namespace {

class Routines : public ::testing::Test {
protected:
    void SetUp() override {
        registerTestTypes();
        journal().clear();
        owner = &world.createObject("Owner").addComponent<Recorder>();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.stepFixed(kStep);
    }
    World world;
    Recorder* owner = nullptr;
};

Routine countFrames(int& counter, int n) {
    for (int i = 0; i < n; ++i) {
        ++counter;
        co_await NextFrame{};
    }
    ++counter;
}

Routine waitThenMark(float seconds, std::int64_t& frameSeen) {
    co_await WaitSeconds{seconds};
    frameSeen = Time::frameCount();
}

TEST_F(Routines, BodyRunsAtOnceUpToItsFirstSuspension) {
    int counter = 0;
    RoutineHandle h = owner->startCoroutine(countFrames(counter, 2));
    EXPECT_EQ(counter, 1);
    EXPECT_TRUE(h.running());
    frames(1);
    EXPECT_EQ(counter, 2);
    frames(1);
    EXPECT_EQ(counter, 3);
    EXPECT_FALSE(h.running());
}

TEST_F(Routines, NextFrameStartedDuringAFrameResumesInTheFollowingFrame) {
    int counter = 0;
    frames(1);
    owner->startCoroutine(countFrames(counter, 5));  // as if from Update of frame 1
    world.stepFixed(kStep);                          // frame 2 resumes it once
    EXPECT_EQ(counter, 2);
}

TEST_F(Routines, WaitSecondsResumesInTheFirstFrameAtOrPastTheDeadline) {
    struct Case {
        float seconds;
        std::int64_t frame;
    };
    for (Case c : {Case{0.0f, 1}, Case{0.5f, 30}, Case{0.51f, 31}, Case{1.0f, 60}}) {
        World w;
        auto& r = w.createObject("O").addComponent<Recorder>();
        std::int64_t seen = -1;
        r.startCoroutine(waitThenMark(c.seconds, seen));
        for (int i = 0; i < 70; ++i) w.stepFixed(kStep);
        EXPECT_EQ(seen, c.frame) << "wait " << c.seconds;
    }
    world.makeCurrent();
}

TEST_F(Routines, TimeScaleZeroHoldsWaits) {
    std::int64_t seen = -1;
    owner->startCoroutine(waitThenMark(0.1f, seen));
    world.time().timeScale = 0.0f;
    frames(100);
    EXPECT_EQ(seen, -1);
    world.time().timeScale = 1.0f;
    frames(6);
    EXPECT_EQ(seen, 106);
}

Routine waitFor(RoutineHandle other, bool& done) {
    co_await other;
    done = true;
}

TEST_F(Routines, AwaitingAnotherRoutineEndsWhenItEndsOrIsStopped) {
    int counter = 0;
    bool done = false;
    RoutineHandle inner = owner->startCoroutine(countFrames(counter, 3));
    owner->startCoroutine(waitFor(inner, done));
    frames(2);
    EXPECT_FALSE(done);
    frames(1);
    EXPECT_TRUE(done);

    bool stoppedDone = false;
    RoutineHandle longOne = owner->startCoroutine(countFrames(counter, 1000));
    owner->startCoroutine(waitFor(longOne, stoppedDone));
    owner->stopCoroutine(longOne);
    EXPECT_TRUE(stoppedDone);
}

TEST_F(Routines, DisablingTheBehaviourKeepsRoutinesDeactivatingTheObjectStopsThem) {
    int counter = 0;
    RoutineHandle h = owner->startCoroutine(countFrames(counter, 100));
    owner->setEnabled(false);
    frames(2);
    EXPECT_EQ(counter, 3);
    owner->gameObject().setActive(false);
    EXPECT_FALSE(h.running());
    owner->gameObject().setActive(true);
    frames(2);
    EXPECT_EQ(counter, 3);
}

TEST_F(Routines, DestroyingTheOwnerStopsItsRoutinesAndFreesTheirFrames) {
    int counter = 0;
    RoutineHandle h = owner->startCoroutine(countFrames(counter, 100));
    world.destroy(owner->gameObject());
    frames(1);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(world.scheduler().runningCount(), 0u);
}

Routine stopSelf(Behaviour& b, int& after) {
    b.stopAllCoroutines();
    ++after;  // runs on to the next suspension
    co_await NextFrame{};
    ++after;
}

TEST_F(Routines, StoppingItselfEndsAtTheNextSuspension) {
    int after = 0;
    owner->startCoroutine(stopSelf(*owner, after));
    frames(2);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(world.scheduler().runningCount(), 0u);
}

TEST_F(Routines, DelayedCallsRunByNameAfterGameTimeAndAreDroppedWithTheirBehaviour) {
    owner->invoke("Ping", 0.5f);
    owner->invoke("Ping", 0.5f);  // several of one name may wait
    owner->invoke("Ping", 1.0f);
    EXPECT_TRUE(owner->isInvoking("Ping"));
    frames(29);
    EXPECT_EQ(owner->calls, 0);
    frames(1);
    EXPECT_EQ(owner->calls, 2);
    world.time().timeScale = 0.0f;
    frames(60);
    EXPECT_EQ(owner->calls, 2);
    world.time().timeScale = 1.0f;
    frames(30);
    EXPECT_EQ(owner->calls, 3);

    owner->invoke("Ping", 0.1f);
    owner->cancelInvoke("Ping");
    frames(10);
    EXPECT_EQ(owner->calls, 3);

    GameObject& other = world.createObject("Other");
    auto& r = other.addComponent<Recorder>();
    r.invoke("Ping", 0.1f);
    world.destroy(other);
    frames(20);  // no crash, nothing called
    EXPECT_FALSE(world.find("Other"));
}

}  // namespace
}  // namespace enginetest
