/*
 * Runs coroutines and delayed calls for behaviours. A started routine gets a slot and a
 * generation, runs to its first suspension, and then waits in the next-frame queue, in a heap
 * ordered by deadline, or in another routine's waiter list. beginFrame makes the queued next-frame
 * waits due and resumeDue resumes them, then the expired timed waits, so beginFrame has to come
 * first in a frame. Handles and queue entries carry the generation, which is how entries left
 * behind by an ended routine are recognised and skipped. Delayed calls are kept apart, in a list
 * sorted by due time.
 */
#include "engine/core/RoutineScheduler.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

RoutineScheduler::RoutineScheduler(World& world) : world_(world), time_(world.time()) {}

RoutineScheduler::~RoutineScheduler() {
    clear();
}

void RoutineScheduler::clear() {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        // Generation 0 marks a free slot, which has no owner or frame to release.
        if (active_[i].generation == 0) continue;
        slots_[i].owner->firstRoutine_ = kNoRoutineSlot;
        slots_[i].handle.destroy();
    }
    slots_.clear();
    active_.clear();
    freeSlots_.clear();
    live_ = 0;
    timed_.clear();
    staleTimed_ = 0;
    nextFrame_.clear();
    dueFrame_.clear();
    notYet_.clear();
    invokes_.clear();
    batch_.clear();
}

RoutineHandle RoutineScheduler::start(Behaviour& owner, Routine routine, const char* name) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    std::uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
        active_.emplace_back();
    }
    RoutineState& state = h.promise();
    state.index = index;
    const std::uint32_t generation = nextGeneration_++;
    // On wrap-around 0 is skipped, because it stands for a free slot and for an invalid handle.
    if (nextGeneration_ == 0) nextGeneration_ = 1;
    active_[index] = {&state, generation, 0};
    ++live_;

    Slot& slot = slots_[index];
    slot.handle = h;
    slot.owner = &owner;
    slot.name = name;
    slot.prevOfOwner = kNoRoutineSlot;
    // The new routine goes to the head of its owner's linked list, so the list runs from newest to
    // oldest and unlinking needs no search.
    slot.nextOfOwner = owner.firstRoutine_;
    if (owner.firstRoutine_ != kNoRoutineSlot) slots_[owner.firstRoutine_].prevOfOwner = index;
    owner.firstRoutine_ = index;

    const RoutineHandle handle(index, generation);
    const ResumingHere here(*this);
    // The coroutine was created suspended, so this first resume runs its body. If the body ends
    // without waiting, the handle returned below is already stale.
    resume(state);
    return handle;
}

void RoutineScheduler::resume(RoutineState& state) {
    // Cleared before the body runs, so that afterwards it shows only a wait the body has just
    // asked for.
    state.wait = RoutineWait::None;
    state.resuming = true;
    const auto h = Routine::Handle::from_promise(static_cast<Routine::promise_type&>(state));
    h.resume();  // inside a ResumingHere of this scheduler
    state.resuming = false;
    if (state.stopRequested || h.done()) finish(state);
}

// Ends a routine: unlinks it from its owner, frees the slot, destroys the frame and then resumes
// whoever waited for it. A second call for a slot that is already free does nothing.
void RoutineScheduler::finish(RoutineState& state) {
    const std::uint32_t index = state.index;
    if (active_[index].generation == 0 || active_[index].state != &state) return;
    // Its entry stays in the heap, so it is counted as stale here.
    if (state.wait == RoutineWait::Seconds) ++staleTimed_;
    Slot& slot = slots_[index];
    Behaviour& owner = *slot.owner;
    if (slot.prevOfOwner != kNoRoutineSlot)
        slots_[slot.prevOfOwner].nextOfOwner = slot.nextOfOwner;
    else
        owner.firstRoutine_ = slot.nextOfOwner;
    if (slot.nextOfOwner != kNoRoutineSlot) slots_[slot.nextOfOwner].prevOfOwner = slot.prevOfOwner;

    const Routine::Handle h = slot.handle;
    // The waiters are taken out and the slot emptied before any of them runs, since a resumed
    // waiter may start a routine that reuses this very slot. The state must not be touched once
    // the frame is destroyed.
    std::vector<RoutineHandle> waiters = std::move(slot.waiters);
    slot = {};
    active_[index] = {};
    freeSlots_.push_back(index);
    --live_;
    h.destroy();  // the state goes with the frame
    const ResumingHere here(*this);
    for (const RoutineHandle& w : waiters)
        if (RoutineState* ws = stateFor(w); ws && ws->wait == RoutineWait::Routine && !ws->resuming)
            resume(*ws);
    // Rebuilding only when more than half the heap is stale keeps the cost per stop low: with 200
    // entries it happens at 101 stale ones, with 80 entries not before 65.
    if (staleTimed_ > 64 && staleTimed_ > timed_.size() / 2) dropStaleTimedWaits();
}

void RoutineScheduler::stop(const RoutineHandle& handle) {
    RoutineState* state = stateFor(handle);
    if (!state) return;
    if (state->resuming) {
        // A running coroutine must not be destroyed, so resume() finishes it once the body has
        // given control back.
        state->stopRequested = true;  // it stops at its next suspension
        return;
    }
    finish(*state);
}

bool RoutineScheduler::runningNamed(const Behaviour& owner, std::string_view name) const {
    for (std::uint32_t i = owner.firstRoutine_; i != kNoRoutineSlot; i = slots_[i].nextOfOwner)
        if (slots_[i].name && name == slots_[i].name && active_[i].generation != 0) return true;
    return false;
}

void RoutineScheduler::stopAll(Behaviour& owner) {
    if (owner.firstRoutine_ == kNoRoutineSlot) return;
    // Stopping one may resume routines that waited for it, and they may start or stop others:
    // stop exactly the routines running now.
    std::vector<RoutineHandle> mine;
    for (std::uint32_t i = owner.firstRoutine_; i != kNoRoutineSlot; i = slots_[i].nextOfOwner)
        mine.emplace_back(i, active_[i].generation);
    // Handles whose routine has ended in the meantime no longer match their generation, and stop
    // ignores them.
    for (const RoutineHandle& h : mine) stop(h);
}

void RoutineScheduler::popTimed() {
    std::pop_heap(timed_.begin(), timed_.end(), Later{});
    timed_.pop_back();
}

// Routines stopped while they wait on time leave their entries in the heap until the deadline;
// a behaviour that starts and stops long waits over and over would grow it without end.
void RoutineScheduler::dropStaleTimedWaits() {
    std::vector<TimedWait> live;
    // The min keeps the unsigned subtraction from wrapping if the stale count exceeds the heap
    // size.
    live.reserve(timed_.size() - std::min(timed_.size(), staleTimed_));
    for (const TimedWait& w : timed_)
        if (stateFor(w)) live.push_back(w);
    timed_ = std::move(live);
    std::make_heap(timed_.begin(), timed_.end(), Later{});
    staleTimed_ = 0;
}

void RoutineScheduler::waitRoutine(RoutineState& state, const RoutineHandle& other) {
    if (stateFor(other)) {
        state.wait = RoutineWait::Routine;
        // The waiter is stored by slot and generation, not by pointer, so it may be stopped before
        // the other routine ends.
        slots_[other.slot()].waiters.emplace_back(state.index, active_[state.index].generation);
    } else {
        waitNextFrame(state);  // ended between await_ready and here: go on next frame
    }
}

void RoutineScheduler::beginFrame() {
    if (dueFrame_.empty())
        std::swap(nextFrame_, dueFrame_);
    else
        dueFrame_.insert(dueFrame_.end(), nextFrame_.begin(), nextFrame_.end());
    nextFrame_.clear();
    frameSeq_ = seq_;
}

void RoutineScheduler::resumeDue() {
    const ResumingHere here(*this);
    // A due entry whose generation still matches is the wait its routine is in: a routine waits
    // in one queue at a time, and ending changes the generation.
    for (const FrameWait& w : dueFrame_) {
        const Active& a = active_[w.slot];
        if (a.generation == w.generation) resume(*a.state);
    }
    dueFrame_.clear();

    const double now = time_.time;
    while (!timed_.empty() && timed_.front().deadline <= now) {
        // Copied and popped before resuming, because the routine may push a new wait and reorder
        // the heap.
        const TimedWait w = timed_.front();
        popTimed();
        RoutineState* s = stateFor(w);
        if (!s) {
            if (staleTimed_ > 0) --staleTimed_;
        } else if (static_cast<std::int32_t>(w.seq - frameSeq_) >= 0) {
            // The signed difference survives wrap-around of the counter: with frameSeq_ at
            // 0xFFFFFFFE, seq 2 gives 4 and is held back, while 0xFFFFFFFD gives -1 and is
            // resumed.
            notYet_.push_back(w);  // asked for during this frame: not before the next one
        } else {
            resume(*s);
        }
    }
    // Put back only after the loop; otherwise a wait of 0 seconds would return to the front at
    // once and the loop would not end.
    for (const TimedWait& w : notYet_) pushTimed(w);
    notYet_.clear();
}

// ---------------------------------------------------------------- delayed calls

void RoutineScheduler::invoke(Behaviour& target, std::string operation, float delay) {
    // A negative delay counts as 0. Equal due times keep the order of the requests: at time 10,
    // delays of 2, 1 and 2 run as the second, the first, then the third.
    PendingInvoke p{world_.time().time + static_cast<double>(std::max(0.0f, delay)), invokeSeq_++,
                    Ref<Behaviour>(&target), std::move(operation)};
    auto pos = std::upper_bound(invokes_.begin(), invokes_.end(), p,
                                [](const PendingInvoke& a, const PendingInvoke& b) {
                                    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
                                });
    invokes_.insert(pos, std::move(p));
}

void RoutineScheduler::cancelInvoke(const Behaviour& target, const std::string* operation) {
    auto matches = [&](const PendingInvoke& p) {
        return p.target.get() == &target && (!operation || p.operation == *operation);
    };
    std::erase_if(invokes_, matches);
    // Calls in the running batch are flagged rather than erased, because runDueInvokes is stepping
    // through it by index.
    for (PendingInvoke& p : batch_)
        if (matches(p)) p.cancelled = true;
}

bool RoutineScheduler::isInvoking(const Behaviour& target, const std::string& operation) const {
    auto matches = [&](const PendingInvoke& p) {
        return !p.cancelled && p.target.get() == &target && p.operation == operation;
    };
    return std::any_of(invokes_.begin(), invokes_.end(), matches) ||
           std::any_of(batch_.begin(), batch_.end(), matches);
}

void RoutineScheduler::runDueInvokes() {
    const double now = world_.time().time;
    auto end = invokes_.begin();
    while (end != invokes_.end() && end->due <= now) ++end;
    if (end == invokes_.begin()) return;
    // Calls made by these calls wait for a later frame.
    batch_.assign(std::make_move_iterator(invokes_.begin()), std::make_move_iterator(end));
    // The due calls leave the list before any of them runs, so a call may invoke or cancel without
    // disturbing this loop.
    invokes_.erase(invokes_.begin(), end);
    for (std::size_t i = 0; i < batch_.size(); ++i) {
        if (batch_[i].cancelled) continue;
        Behaviour* b = batch_[i].target.get();
        if (!b) continue;
        const std::string op = batch_[i].operation;
        // Marked before the call, so that isInvoking no longer counts this entry while its
        // operation runs.
        batch_[i].cancelled = true;
        if (!b->callOperation(op))
            Log::warning("delayed call: '" + b->name() + "' has no operation '" + op + "'");
    }
    batch_.clear();
}

}  // namespace engine
