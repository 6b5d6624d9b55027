#include "engine/core/Routine.h"

#include <array>

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/World.h"

namespace engine {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();  // never started
}

bool RoutineHandle::running() const {
    World* w = World::current();
    return w && w->scheduler().running(*this);
}

namespace {

// Coroutine frames by size class of 64 bytes, up to 2 KiB; larger ones go to the heap. A freed
// frame is kept for the next of its class (the pool never shrinks: it holds the peak of live
// routines, a few per behaviour).
constexpr std::size_t kFrameGranule = 64;
constexpr std::size_t kFrameClasses = 32;

struct FreeFrame {
    FreeFrame* next;
};

struct FramePool {
    std::array<FreeFrame*, kFrameClasses> free{};
    ~FramePool() {
        for (FreeFrame*& head : free)
            while (head) {
                FreeFrame* f = head;
                head = f->next;
                ::operator delete(f);
            }
    }
};

FramePool& framePool() {
    static thread_local FramePool pool;
    return pool;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = (size + kFrameGranule - 1) / kFrameGranule;
    if (c == 0 || c > kFrameClasses) return ::operator new(size);
    FreeFrame*& head = framePool().free[c - 1];
    if (FreeFrame* f = head) {
        head = f->next;
        return f;
    }
    return ::operator new(c* kFrameGranule);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t c = (size + kFrameGranule - 1) / kFrameGranule;
    if (c == 0 || c > kFrameClasses) {
        ::operator delete(frame);
        return;
    }
    auto* f = static_cast<FreeFrame*>(frame);
    FramePool& pool = framePool();
    f->next = pool.free[c - 1];
    pool.free[c - 1] = f;
}

void Routine::promise_type::unhandled_exception() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::error("routine ended by an unknown exception");
    }
}

}  // namespace engine
