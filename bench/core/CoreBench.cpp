// Frame cost of the object model: behaviours that do nothing, side by side with a plain loop
// of virtual calls over the same number of objects, and routines waiting on time.
#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
