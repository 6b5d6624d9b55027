// Frame cost of the object model: behaviours that do nothing, side by side with a plain loop
// of virtual calls over the same number of objects; routines side by side with bare C++20
// coroutines on a minimal scheduler doing the same waits; and the cost of starting a routine on a
// behaviour that already runs many.
#include <benchmark/benchmark.h>

#include "bench/common/BenchMain.h"

#include <coroutine>
#include <exception>
#include <queue>
#include <utility>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/core/World.h"

namespace {

using namespace engine;

constexpr float kStep = 1.0f / 60.0f;

class Idle : public Behaviour {
public:
    void Update() override { benchmark::DoNotOptimize(this); }
};

void BM_FrameWithIdleBehaviours(benchmark::State& state) {
    World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) world.createObject("o").addComponent<Idle>();
    world.stepFixed(kStep);  // Starts
    for (auto _ : state) world.stepFixed(kStep);
}
BENCHMARK(BM_FrameWithIdleBehaviours)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The floor: the same behaviours called through a plain list of base pointers.
void BM_PlainVirtualLoopOverTheSameBehaviours(benchmark::State& state) {
    World world;
    for (int i = 0; i < state.range(0); ++i) world.createObject("o").addComponent<Idle>();
    std::vector<Behaviour*> list;
    for (Idle* b : world.findObjectsOfType<Idle>()) list.push_back(b);
    for (auto _ : state)
        for (Behaviour* b : list) b->Update();
}
BENCHMARK(BM_PlainVirtualLoopOverTheSameBehaviours)->Arg(10000)->Unit(benchmark::kMicrosecond);

Routine waitLong() {
    for (;;) co_await WaitSeconds{1000.0f};
}

void BM_FrameWithWaitingRoutines(benchmark::State& state) {
    World world;
    Behaviour& owner = world.createObject("owner").addComponent<Behaviour>();
    for (int i = 0; i < state.range(0); ++i) owner.startCoroutine(waitLong());
    world.stepFixed(kStep);
    for (auto _ : state) world.stepFixed(kStep);
}
BENCHMARK(BM_FrameWithWaitingRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

Routine everyFrame() {
    for (;;) co_await NextFrame{};
}

void BM_FrameWithRoutinesResumedEveryFrame(benchmark::State& state) {
    World world;
    Behaviour& owner = world.createObject("owner").addComponent<Behaviour>();
    for (int i = 0; i < state.range(0); ++i) owner.startCoroutine(everyFrame());
    world.stepFixed(kStep);
    for (auto _ : state) world.stepFixed(kStep);
}
BENCHMARK(BM_FrameWithRoutinesResumedEveryFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Routines that wait a short, varied time again and again: about 1 in 13 resumes each frame.
constexpr int kShortWaits = 10;
float shortWait(int i) {
    return 0.1f + 0.02f * static_cast<float>(i % kShortWaits);
}

Routine waitShort(float seconds) {
    for (;;) co_await WaitSeconds{seconds};
}

void BM_FrameWithRoutinesWaitingShortTimes(benchmark::State& state) {
    World world;
    Behaviour& owner = world.createObject("owner").addComponent<Behaviour>();
    for (int i = 0; i < state.range(0); ++i) owner.startCoroutine(waitShort(shortWait(i)));
    world.stepFixed(kStep);
    for (auto _ : state) world.stepFixed(kStep);
}
BENCHMARK(BM_FrameWithRoutinesWaitingShortTimes)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Starting (and stopping) one routine on a behaviour that already runs `live` routines: the cost
// must not grow with `live`.
void BM_StartRoutineBesideLiveOnes(benchmark::State& state) {
    World world;
    Behaviour& owner = world.createObject("owner").addComponent<Behaviour>();
    for (int i = 0; i < state.range(0); ++i) owner.startCoroutine(waitLong());
    for (auto _ : state) {
        const RoutineHandle h = owner.startCoroutine(waitLong());
        owner.stopCoroutine(h);
    }
}
BENCHMARK(BM_StartRoutineBesideLiveOnes)->Arg(16)->Arg(10000);

// ---- the anchor: bare C++20 coroutines on the smallest scheduler that does the same waits: a
// list of handles for the next frame and a min-heap of deadlines, resumed once a frame.
namespace bare {

struct Loop {
    double now = 0.0;
    std::vector<std::coroutine_handle<>> nextFrame, resuming;
    using Timed = std::pair<double, std::coroutine_handle<>>;
    struct Later {
        bool operator()(const Timed& a, const Timed& b) const { return a.first > b.first; }
    };
    std::priority_queue<Timed, std::vector<Timed>, Later> timed;

    [[gnu::noinline]] void frame(double dt) {
        now += dt;
        std::swap(nextFrame, resuming);
        for (std::coroutine_handle<> h : resuming) h.resume();
        resuming.clear();
        while (!timed.empty() && timed.top().first <= now) {
            const std::coroutine_handle<> h = timed.top().second;
            timed.pop();
            h.resume();
        }
    }
};

Loop* loop = nullptr;

struct Task {
    struct promise_type {
        Task get_return_object() {
            return Task{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { loop->nextFrame.push_back(h); }
    void await_resume() const noexcept {}
};

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        loop->timed.push({loop->now + static_cast<double>(seconds), h});
    }
    void await_resume() const noexcept {}
};

Task everyFrame() {
    for (;;) co_await NextFrame{};
}

Task waitShort(float seconds) {
    for (;;) co_await WaitSeconds{seconds};
}

Task waitLong() {
    for (;;) co_await WaitSeconds{1000.0f};
}

// Owns the frames of the tasks it started.
struct Tasks {
    std::vector<std::coroutine_handle<Task::promise_type>> handles;
    ~Tasks() {
        for (auto h : handles) h.destroy();
    }
};

}  // namespace bare

void BM_BareCoroutinesResumedEveryFrame(benchmark::State& state) {
    bare::Loop loop;
    bare::loop = &loop;
    bare::Tasks tasks;
    for (int i = 0; i < state.range(0); ++i) tasks.handles.push_back(bare::everyFrame().handle);
    loop.frame(kStep);
    for (auto _ : state) loop.frame(kStep);
}
BENCHMARK(BM_BareCoroutinesResumedEveryFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_BareCoroutinesWaitingShortTimes(benchmark::State& state) {
    bare::Loop loop;
    bare::loop = &loop;
    bare::Tasks tasks;
    for (int i = 0; i < state.range(0); ++i)
        tasks.handles.push_back(bare::waitShort(shortWait(i)).handle);
    loop.frame(kStep);
    for (auto _ : state) loop.frame(kStep);
}
BENCHMARK(BM_BareCoroutinesWaitingShortTimes)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A bare start and stop: the coroutine frame, its run to its first wait (a place in the heap,
// left there as a stopped routine's is) and its frame freed.
void BM_BareCoroutineStart(benchmark::State& state) {
    bare::Loop loop;
    bare::loop = &loop;
    for (auto _ : state) bare::waitLong().handle.destroy();
}
BENCHMARK(BM_BareCoroutineStart);

}  // namespace

SORTIE_BENCHMARK_MAIN()
