#pragma once
// The world's routine and delayed-call scheduler. Waits on time sit in a min-heap, so a frame
// with nothing due costs a comparison however many routines wait; waits for the next frame sit in
// a list that is swapped, not rebuilt, each frame. A resume reads the queue entry, one word of the
// generation table and the routine's own frame.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace engine {

class Behaviour;
class GameObject;
class World;

class RoutineScheduler {
public:
    explicit RoutineScheduler(World& world);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle start(Behaviour& owner, Routine routine, const char* name = nullptr);
    void stop(const RoutineHandle& handle);
    void stopAll(Behaviour& owner);
    bool running(const RoutineHandle& handle) const { return stateFor(handle) != nullptr; }
    std::size_t runningCount() const { return live_; }
    // Whether `owner` has a running routine started under `name` (one waiting on another counts).
    bool runningNamed(const Behaviour& owner, std::string_view name) const;

    // Called by the awaitables. A wait asked for in a frame is never over in that frame: a wait
    // for the next frame joins the list that only the next beginFrame hands to resumeDue, and a
    // wait on time carries a seq that tells resumeDue when it was asked for.
    void waitSeconds(RoutineState& state, float seconds) {
        state.wait = RoutineWait::Seconds;
        active_[state.index].timedSeq = seq_;
        pushTimed({time_.time + static_cast<double>(seconds), state.index, seq_++});
    }
    void waitNextFrame(RoutineState& state) {
        state.wait = RoutineWait::NextFrame;
        nextFrame_.push_back({state.index, active_[state.index].generation});
    }
    void waitRoutine(RoutineState& state, const RoutineHandle& other);
    // The scheduler whose routine runs now: a routine's body runs only inside a resume.
    static RoutineScheduler& resuming() { return *resuming_; }

    // The start of a frame: the waits asked for before it become due in it.
    void beginFrame();
    // The routine stage of a frame: resumes every routine whose wait is over.
    void resumeDue();

    // Delayed calls
    void invoke(Behaviour& target, std::string operation, float delay);
    void cancelInvoke(const Behaviour& target, const std::string* operation);
    bool isInvoking(const Behaviour& target, const std::string& operation) const;
    void runDueInvokes();

    void clear();

private:
    // What only starting, stopping and ending a routine need.
    struct Slot {
        Routine::Handle handle;
        Behaviour* owner = nullptr;
        // The owner's routines form a list through their slots, so starting and ending one
        // costs the same however many its behaviour runs.
        std::uint32_t prevOfOwner = kNoRoutineSlot;
        std::uint32_t nextOfOwner = kNoRoutineSlot;
        const char* name = nullptr;  // the routine's name when started with one (static storage)
        std::vector<RoutineHandle> waiters;  // routines waiting for this one to end
    };
    // What a resume reads of a slot: one small entry. A state pointer (into the routine's frame)
    // is alive while the generation is not 0.
    struct Active {
        RoutineState* state = nullptr;
        std::uint32_t generation = 0;  // 0: free
        std::uint32_t timedSeq = 0;    // the seq of its wait on time, if it waits on time
    };
    struct FrameWait {
        std::uint32_t slot;
        std::uint32_t generation;
    };
    // Counts while its slot waits on time with this seq; a slot's routines never share a seq.
    struct TimedWait {
        double deadline;
        std::uint32_t slot;
        std::uint32_t seq;  // equal deadlines resume in the order they were asked for
    };
    // Heap order: the earliest deadline on top. seq wraps; live waits span far less than 2^31.
    // A type, not a function: the heap algorithms inline it.
    struct Later {
        bool operator()(const TimedWait& a, const TimedWait& b) const {
            // Without branches: equal deadlines are common (routines started together).
            return (a.deadline > b.deadline) |
                   ((a.deadline == b.deadline) & (static_cast<std::int32_t>(a.seq - b.seq) > 0));
        }
    };
    struct PendingInvoke {
        double due;
        std::uint64_t seq;
        Ref<Behaviour> target;
        std::string operation;
        bool cancelled = false;
    };

    RoutineState* stateFor(std::uint32_t slot, std::uint32_t generation) const {
        if (slot >= active_.size()) return nullptr;
        const Active& a = active_[slot];
        return a.generation == generation && generation != 0 ? a.state : nullptr;
    }
    RoutineState* stateFor(const RoutineHandle& h) const {
        return stateFor(h.slot(), h.generation());
    }
    // The routine a wait on time still stands for, or null.
    RoutineState* stateFor(const TimedWait& w) const {
        const Active& a = active_[w.slot];
        return a.generation != 0 && a.timedSeq == w.seq && a.state->wait == RoutineWait::Seconds
                   ? a.state
                   : nullptr;
    }
    void resume(RoutineState& state);
    void finish(RoutineState& state);
    void pushTimed(const TimedWait& w) {
        timed_.push_back(w);
        std::push_heap(timed_.begin(), timed_.end(), Later{});
    }
    void popTimed();
    void dropStaleTimedWaits();

    static inline RoutineScheduler* resuming_ = nullptr;  // routines run on the main thread
    // Makes this the resuming scheduler for a scope that resumes routines (another world's
    // routine may be the one running now: one world's routine starting one in another).
    struct ResumingHere {
        explicit ResumingHere(RoutineScheduler& s) : outer(resuming_) { resuming_ = &s; }
        ~ResumingHere() { resuming_ = outer; }
        ResumingHere(const ResumingHere&) = delete;
        ResumingHere& operator=(const ResumingHere&) = delete;
        RoutineScheduler* outer;
    };
    World& world_;
    const TimeState& time_;
    std::vector<Slot> slots_;
    std::vector<Active> active_;  // per slot
    std::vector<std::uint32_t> freeSlots_;
    std::uint32_t nextGeneration_ = 1;
    std::size_t live_ = 0;
    std::uint32_t seq_ = 0;
    std::vector<TimedWait> timed_;  // a heap, see Later
    std::size_t staleTimed_ = 0;    // entries of routines that ended before their deadline
    // Waits asked for since this frame began; earlier ones are due (dueFrame_) or in the heap.
    std::vector<FrameWait> nextFrame_;
    std::vector<FrameWait> dueFrame_;  // nextFrame_'s other buffer: both keep their capacity
    std::uint32_t frameSeq_ = 0;       // the first seq of this frame's waits on time
    std::vector<TimedWait> notYet_;
    std::vector<PendingInvoke> invokes_;  // kept sorted by (due, seq)
    std::vector<PendingInvoke> batch_;    // the calls being run this frame
    std::uint64_t invokeSeq_ = 0;
};

inline void RoutineHandle::await_suspend(Routine::Handle waiter) const {
    RoutineScheduler::resuming().waitRoutine(waiter.promise(), *this);
}

inline void WaitSeconds::await_suspend(Routine::Handle h) const {
    RoutineScheduler::resuming().waitSeconds(h.promise(), seconds);
}

inline void NextFrame::await_suspend(Routine::Handle h) const {
    RoutineScheduler::resuming().waitNextFrame(h.promise());
}

}  // namespace engine
