/*
 * Checks when coroutines started on a behaviour run, wait, resume and end. Most tests start a
 * routine on the fixture's Recorder, step the world by sixtieths of a second and compare a counter
 * or the number of the frame in which the routine went on. A body runs inside startCoroutine up to
 * its first wait, and the steps that follow resume it, so the expected numbers include that first
 * run. Others cover stopping, disabling, destroying, delayed calls by name and exceptions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestBehaviours.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"

namespace enginetest {
namespace {

class Routines : public ::testing::Test {
protected:
    void SetUp() override {
        registerTestTypes();
        journal().clear();
        // The world owns the component; this pointer is good just until the world destroys the
        // object, so tests that do so no longer use it after the next step.
        owner = &world.createObject("Owner").addComponent<Recorder>();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.stepFixed(kStep);
    }
    World world;
    Recorder* owner = nullptr;
};

// Adds one at the start, one per resumption and so n + 1 in all. With n = 2 the counter is 1 after
// starting, 2 after one frame and 3 after two, when the routine ends. The counter is held by
// reference and has to outlive the routine's last resumption.
Routine countFrames(int& counter, int n) {
    for (int i = 0; i < n; ++i) {
        ++counter;
        co_await NextFrame{};
    }
    ++counter;
}

// Leaves frameSeen untouched until the wait is over, so a preset of -1 means that the routine has
// not resumed.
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
    // One from the start and one from frame 2. Frame 1 was already over when the routine began.
    EXPECT_EQ(counter, 2);
}

TEST_F(Routines, WaitSecondsResumesInTheFirstFrameAtOrPastTheDeadline) {
    struct Case {
        float seconds;
        std::int64_t frame;
    };
    // At 60 frames a second, 0.5 s is due exactly in frame 30, while 0.51 s is 30.6 frames and so
    // resumes in frame 31. A wait of zero still takes until frame 1. The half-second case also
    // guards against rounding that would push the deadline one frame on.
    for (Case c : {Case{0.0f, 1}, Case{0.5f, 30}, Case{0.51f, 31}, Case{1.0f, 60}}) {
        // A world of its own for each case, so that frames count from zero again.
        World w;
        auto& r = w.createObject("O").addComponent<Recorder>();
        std::int64_t seen = -1;
        r.startCoroutine(waitThenMark(c.seconds, seen));
        for (int i = 0; i < 70; ++i) w.stepFixed(kStep);
        EXPECT_EQ(seen, c.frame) << "wait " << c.seconds;
    }
    // The worlds made in the loop are gone, so the fixture's world has to become the current one
    // again.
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
    // Frames are counted while time stands still: 100 held frames, then 0.1 s, which is 6 frames,
    // makes 106.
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
    // With n = 3 the inner routine is still waiting after two frames and ends in the third. The
    // waiter must go on in that same frame, not one later.
    frames(2);
    EXPECT_FALSE(done);
    frames(1);
    EXPECT_TRUE(done);

    bool stoppedDone = false;
    RoutineHandle longOne = owner->startCoroutine(countFrames(counter, 1000));
    owner->startCoroutine(waitFor(longOne, stoppedDone));
    owner->stopCoroutine(longOne);
    // Checked without a step in between: stopping a routine resumes its waiter at once.
    EXPECT_TRUE(stoppedDone);
}

TEST_F(Routines, DisablingTheBehaviourKeepsRoutinesDeactivatingTheObjectStopsThem) {
    int counter = 0;
    RoutineHandle h = owner->startCoroutine(countFrames(counter, 100));
    owner->setEnabled(false);
    frames(2);
    // One from the start and two from the frames, although the behaviour is disabled. Inactive
    // objects behave differently: their routines end, and activating the object again does not
    // bring them back.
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
    // Called while this very routine is running, inside startCoroutine and before its first wait,
    // so its frame cannot be freed yet.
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
    // 29 frames are about 0.483 s, just short of the deadline; the 30th makes both half-second
    // calls due.
    frames(29);
    EXPECT_EQ(owner->calls, 0);
    frames(1);
    EXPECT_EQ(owner->calls, 2);
    world.time().timeScale = 0.0f;
    frames(60);
    EXPECT_EQ(owner->calls, 2);
    world.time().timeScale = 1.0f;
    // The call set for 1.0 s had used up 0.5 s when time was halted, and the 60 halted frames do
    // not count, so 30 more are needed.
    frames(30);
    EXPECT_EQ(owner->calls, 3);

    owner->invoke("Ping", 0.1f);
    owner->cancelInvoke("Ping");
    // 0.1 s is 6 frames, so the call would have come by now had it not been cancelled.
    frames(10);
    EXPECT_EQ(owner->calls, 3);

    GameObject& other = world.createObject("Other");
    auto& r = other.addComponent<Recorder>();
    r.invoke("Ping", 0.1f);
    world.destroy(other);
    frames(20);  // no crash, nothing called
    EXPECT_FALSE(world.find("Other"));
}

Routine waitForever() {
    // 1000 s are 60000 frames, far more than a test runs, so this routine ends here just by being
    // stopped.
    for (;;) co_await WaitSeconds{1000.0f};
}

// Far more routines than a behaviour usually runs, stopped in every order: each stop takes out
// exactly its routine, stopAll exactly the rest, and another behaviour's routines stay.
TEST_F(Routines, ManyRoutinesOnOneBehaviourStopOneByOneOrAllAtOnce) {
    auto& other = world.createObject("Other").addComponent<Recorder>();
    int otherCounter = 0;
    RoutineHandle otherRoutine = other.startCoroutine(countFrames(otherCounter, 1000));
    std::vector<RoutineHandle> handles;
    for (int i = 0; i < 40; ++i) handles.push_back(owner->startCoroutine(waitForever()));
    // The first, the last and every third one in between, then neighbours of stopped ones.
    std::vector<bool> stopped(handles.size(), false);
    auto stop = [&](std::size_t i) {
        owner->stopCoroutine(handles[i]);
        stopped[i] = true;
    };
    for (std::size_t i = 0; i < handles.size(); i += 3) stop(i);
    // Index 39 is a multiple of three, so the loop has stopped this one already: the call also
    // checks that stopping a routine twice does no harm.
    stop(handles.size() - 1);
    for (std::size_t i : {2u, 5u, 8u, 37u}) stop(i);
    for (std::size_t i = 0; i < handles.size(); ++i)
        EXPECT_EQ(handles[i].running(), !stopped[i]) << "routine " << i;
    frames(2);
    // New ones reuse the freed slots; the stopped handles stay stopped.
    RoutineHandle fresh = owner->startCoroutine(waitForever());
    for (std::size_t i = 0; i < handles.size(); ++i)
        EXPECT_TRUE(!stopped[i] || !handles[i].running()) << "routine " << i;
    owner->stopAllCoroutines();
    EXPECT_FALSE(fresh.running());
    for (const RoutineHandle& h : handles) EXPECT_FALSE(h.running());
    EXPECT_TRUE(otherRoutine.running());
    // What remains is the other behaviour's routine. Its counter reaches 4 below: one from the
    // start and one for each of the three frames run.
    EXPECT_EQ(world.scheduler().runningCount(), 1u);
    frames(1);
    EXPECT_EQ(otherCounter, 4);
}

// Waits asked for in an Update are never over in the same frame, whatever their length.
class StartsInUpdate : public Behaviour {
public:
    std::int64_t askFrame = 3;
    float seconds = -1.0f;  // below 0: NextFrame
    std::int64_t resumedIn = -1;
    void Update() override {
        // Starts exactly one routine, in the chosen frame; a comparison with >= would start
        // another in each later frame.
        if (Time::frameCount() == askFrame) startCoroutine(waitOnce());
    }
    // A member coroutine reads its fields through this, so the behaviour has to live for as long
    // as the routine can resume.
    Routine waitOnce() {
        if (seconds < 0.0f)
            co_await NextFrame{};
        else
            co_await WaitSeconds{seconds};
        resumedIn = Time::frameCount();
    }
};

TEST_F(Routines, AWaitAskedForDuringUpdateResumesInALaterFrame) {
    struct Case {
        float seconds;
        std::int64_t frame;
    };
    // A frame lasts about 0.0167 s. Waits of 0.001 s and 0.01 s asked for in frame 3 are over by
    // frame 4; 0.02 s needs two frames and ends in frame 5.
    for (Case c :
         {Case{-1.0f, 4}, Case{0.0f, 4}, Case{0.001f, 4}, Case{0.01f, 4}, Case{0.02f, 5}}) {
        World w;
        auto& b = w.createObject("O").addComponent<StartsInUpdate>();
        b.seconds = c.seconds;
        for (int i = 0; i < 8; ++i) w.stepFixed(kStep);
        EXPECT_EQ(b.resumedIn, c.frame) << "wait " << c.seconds;
    }
    world.makeCurrent();
}

// Starting and stopping long waits over and over leaves nothing behind that later frames pay
// for, and the waits that stay still end on time.
TEST_F(Routines, StartingAndStoppingLongWaitsKeepsTheOthersOnTime) {
    std::int64_t seen = -1;
    owner->startCoroutine(waitThenMark(0.5f, seen));
    for (int i = 0; i < 5000; ++i) owner->stopCoroutine(owner->startCoroutine(waitForever()));
    EXPECT_EQ(world.scheduler().runningCount(), 1u);
    // One frame more than the wait needs. The routine notes its frame once, so a wait that ended
    // on time still shows 30.
    frames(31);
    EXPECT_EQ(seen, 30);
}

Routine throwAfterAFrame() {
    // Waiting first means that the exception is raised when a step resumes the routine, not inside
    // startCoroutine.
    co_await NextFrame{};
    throw std::runtime_error("out of ammunition");
}

TEST_F(Routines, AnExceptionEndsTheRoutineWithALogLine) {
    std::vector<std::string> lines;
    const auto sink =
        Log::addSink([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
    RoutineHandle h = owner->startCoroutine(throwAfterAFrame());
    frames(1);
    // Removed before the assertions, because a failing ASSERT returns from the test at once and
    // would leave a sink that refers to a dead vector.
    Log::removeSink(sink);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(world.scheduler().runningCount(), 0u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("routine ended by an exception: out of ammunition"), std::string::npos)
        << lines[0];
}

}  // namespace
}  // namespace enginetest
