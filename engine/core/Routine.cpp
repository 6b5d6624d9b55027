#include "engine/core/Routine.h"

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

void RoutineHandle::await_suspend(Routine::Handle waiter) const {
    RoutineSlot& slot = *waiter.promise().slot;
    slot.scheduler->waitRoutine(slot, *this);
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    RoutineSlot& slot = *h.promise().slot;
    slot.scheduler->waitSeconds(slot, seconds);
}

void NextFrame::await_suspend(Routine::Handle h) const {
    RoutineSlot& slot = *h.promise().slot;
    slot.scheduler->waitNextFrame(slot);
}

}  // namespace engine
