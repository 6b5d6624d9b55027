#pragma once
// The world's routine and delayed-call scheduler. Waits on time sit in a min-heap, so a frame
// with nothing due costs a comparison however many routines wait.

#include <cstdint>
#include <memory>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class Behaviour;
class GameObject;
class World;

enum class RoutineWait { None, Seconds, NextFrame, Routine };

struct RoutineSlot {
    RoutineScheduler* scheduler = nullptr;
    Routine::Handle handle;
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0: free
    Behaviour* owner = nullptr;
    const char* name = nullptr;  // the routine's name when started with one (static storage)
    RoutineWait wait = RoutineWait::None;
    std::int64_t suspendFrame = 0;
    double deadline = 0.0;
    std::vector<RoutineHandle> waiters;  // routines waiting for this one to end
    bool resuming = false;       // its body is running right now
    bool stopRequested = false;  // stopped from inside its own body
};

class RoutineScheduler {
public:
    explicit RoutineScheduler(World& world);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle start(Behaviour& owner, Routine routine, const char* name = nullptr);
    void stop(const RoutineHandle& handle);
    void stopAll(Behaviour& owner);
    bool running(const RoutineHandle& handle) const;
    std::size_t runningCount() const { return live_; }
    // Whether `owner` has a running routine started under `name` (one waiting on another counts).
    bool runningNamed(const Behaviour& owner, std::string_view name) const;

    // Called by the awaitables.
    void waitSeconds(RoutineSlot& slot, float seconds);
    void waitNextFrame(RoutineSlot& slot);
    void waitRoutine(RoutineSlot& slot, const RoutineHandle& other);

    // The routine stage of a frame: resumes every routine whose wait is over.
    void resumeDue();

    // Delayed calls
    void invoke(Behaviour& target, std::string operation, float delay);
    void cancelInvoke(const Behaviour& target, const std::string* operation);
    bool isInvoking(const Behaviour& target, const std::string& operation) const;
    void runDueInvokes();

    void clear();

private:
    struct TimedWait {
        double deadline;
        std::uint64_t seq;
        std::uint32_t slot;
        std::uint32_t generation;
        bool operator>(const TimedWait& o) const {
            return deadline != o.deadline ? deadline > o.deadline : seq > o.seq;
        }
    };
    struct PendingInvoke {
        double due;
        std::uint64_t seq;
        Ref<Behaviour> target;
        std::string operation;
        bool cancelled = false;
    };

    RoutineSlot* slotFor(const RoutineHandle& h);
    const RoutineSlot* slotFor(const RoutineHandle& h) const;
    void resume(RoutineSlot& slot);
    void finish(RoutineSlot& slot);
    bool dueNow(const RoutineSlot& slot) const;

    World& world_;
    std::vector<std::unique_ptr<RoutineSlot>> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::uint32_t nextGeneration_ = 1;
    std::size_t live_ = 0;
    std::uint64_t seq_ = 0;
    std::priority_queue<TimedWait, std::vector<TimedWait>, std::greater<>> timed_;
    std::vector<RoutineHandle> nextFrame_;
    std::vector<PendingInvoke> invokes_;  // kept sorted by (due, seq)
    std::vector<PendingInvoke> batch_;    // the calls being run this frame
    std::uint64_t invokeSeq_ = 0;
};

}  // namespace engine
