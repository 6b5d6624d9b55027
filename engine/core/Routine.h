#pragma once
// Resumable routines on C++20 coroutines. A routine is started on a behaviour, runs at once up
// to its first suspension and is resumed by the world after the Update pass. It yields with:
//   co_await WaitSeconds{s};  // game time; resumes in the first later frame at or past the
//   deadline co_await NextFrame{};     // the next frame co_await handle;          // until another
//   routine has ended (or was stopped)
// It stops when its object is deactivated or destroyed, or when stopped by its behaviour.

#include <coroutine>
#include <cstddef>
#include <cstdint>

namespace engine {

class Behaviour;
class RoutineHandle;
class RoutineScheduler;

enum class RoutineWait : std::uint8_t { None, Seconds, NextFrame, Routine };

inline constexpr std::uint32_t kNoRoutineSlot = UINT32_MAX;

// What a resume needs of a started routine. It is the coroutine's promise, in the routine's own
// frame beside what the resume touches anyway; the rest (owner, waiters) stays with the scheduler.
struct RoutineState {
    std::uint32_t index = 0;  // its slot in the scheduler's table
    RoutineWait wait = RoutineWait::None;
    bool resuming = false;       // its body is running right now
    bool stopRequested = false;  // stopped from inside its own body
};

class Routine {
public:
    // The state is filled in when the scheduler adopts the routine.
    struct promise_type : RoutineState {
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // The routine ends here; the log says why.
        void unhandled_exception() noexcept;
        // Frames come from a per-thread free list by size class, so routines that start and end
        // over and over (an NPC's shot cycle, its turns) allocate nothing once warmed up.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

// Names a started routine; stale once it has ended.
class RoutineHandle {
public:
    RoutineHandle() = default;
    RoutineHandle(std::uint32_t slot, std::uint32_t generation)
        : slot_(slot), generation_(generation) {}
    bool valid() const { return generation_ != 0; }
    bool running() const;
    std::uint32_t slot() const { return slot_; }
    std::uint32_t generation() const { return generation_; }

    // co_await handle: waits until that routine has ended.
    bool await_ready() const noexcept { return !running(); }
    inline void await_suspend(Routine::Handle waiter) const;
    void await_resume() const noexcept {}

private:
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

// The awaitables' await_suspend are inline (RoutineScheduler.h): a wait is a few stores and a push.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    inline void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    inline void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

}  // namespace engine

#include "engine/core/RoutineScheduler.h"  // the awaitables' inline definitions
