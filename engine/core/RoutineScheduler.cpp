#include "engine/core/RoutineScheduler.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

RoutineScheduler::RoutineScheduler(World& world) : world_(world) {}

RoutineScheduler::~RoutineScheduler() { clear(); }

void RoutineScheduler::clear() {
    for (auto& s : slots_) {
        if (s->generation != 0 && s->handle) s->handle.destroy();
        s->handle = {};
        s->generation = 0;
        s->waiters.clear();
    }
    slots_.clear();
    freeSlots_.clear();
    live_ = 0;
    timed_ = {};
    nextFrame_.clear();
    invokes_.clear();
    batch_.clear();
}

RoutineSlot* RoutineScheduler::slotFor(const RoutineHandle& h) {
    if (!h.valid() || h.slot() >= slots_.size()) return nullptr;
    RoutineSlot* s = slots_[h.slot()].get();
    return s->generation == h.generation() ? s : nullptr;
}

const RoutineSlot* RoutineScheduler::slotFor(const RoutineHandle& h) const {
    return const_cast<RoutineScheduler*>(this)->slotFor(h);
}

bool RoutineScheduler::running(const RoutineHandle& handle) const { return slotFor(handle) != nullptr; }

RoutineHandle RoutineScheduler::start(Behaviour& owner, Routine routine, const char* name) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    std::uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back(std::make_unique<RoutineSlot>());
    }
    RoutineSlot& slot = *slots_[index];
    slot.scheduler = this;
    slot.handle = h;
    slot.index = index;
    slot.generation = nextGeneration_++;
    if (nextGeneration_ == 0) nextGeneration_ = 1;
    slot.owner = &owner;
    slot.name = name;
    slot.wait = RoutineWait::None;
    slot.stopRequested = false;
    slot.waiters.clear();
    h.promise().slot = &slot;
    ++live_;

    // Forget slots of routines that have ended, so the list stays short.
    auto& mine = owner.routineSlots_;
    if (mine.size() >= 16)
        std::erase_if(mine, [&](std::uint32_t i) {
            return slots_[i]->generation == 0 || slots_[i]->owner != &owner;
        });
    mine.push_back(index);

    const RoutineHandle handle(index, slot.generation);
    resume(slot);
    return handle;
}

void RoutineScheduler::resume(RoutineSlot& slot) {
    slot.wait = RoutineWait::None;
    slot.resuming = true;
    slot.handle.resume();
    slot.resuming = false;
    if (slot.handle.done() || slot.stopRequested) finish(slot);
}

void RoutineScheduler::finish(RoutineSlot& slot) {
    if (slot.generation == 0) return;
    if (slot.handle.done() && slot.handle.promise().exception) {
        try {
            std::rethrow_exception(slot.handle.promise().exception);
        } catch (const std::exception& e) {
            Log::error(std::string("routine ended by an exception: ") + e.what());
        } catch (...) {
            Log::error("routine ended by an unknown exception");
        }
    }
    slot.handle.destroy();
    slot.handle = {};
    slot.generation = 0;
    slot.owner = nullptr;
    slot.name = nullptr;
    slot.wait = RoutineWait::None;
    std::vector<RoutineHandle> waiters = std::move(slot.waiters);
    slot.waiters.clear();
    freeSlots_.push_back(slot.index);
    --live_;
    for (const RoutineHandle& w : waiters)
        if (RoutineSlot* ws = slotFor(w); ws && ws->wait == RoutineWait::Routine && !ws->resuming) resume(*ws);
}

void RoutineScheduler::stop(const RoutineHandle& handle) {
    RoutineSlot* slot = slotFor(handle);
    if (!slot) return;
    if (slot->resuming) {
        slot->stopRequested = true;  // it stops at its next suspension
        return;
    }
    finish(*slot);
}

bool RoutineScheduler::runningNamed(const Behaviour& owner, std::string_view name) const {
    for (std::uint32_t i : owner.routineSlots_) {
        if (i >= slots_.size()) continue;
        const RoutineSlot& s = *slots_[i];
        if (s.generation != 0 && s.owner == &owner && s.name && name == s.name) return true;
    }
    return false;
}

void RoutineScheduler::stopAll(Behaviour& owner) {
    std::vector<std::uint32_t> mine = std::move(owner.routineSlots_);
    owner.routineSlots_.clear();
    for (std::uint32_t i : mine) {
        if (i >= slots_.size()) continue;
        RoutineSlot& s = *slots_[i];
        if (s.generation == 0 || s.owner != &owner) continue;
        stop(RoutineHandle(i, s.generation));
    }
}

void RoutineScheduler::waitSeconds(RoutineSlot& slot, float seconds) {
    slot.wait = RoutineWait::Seconds;
    slot.suspendFrame = world_.time().frameCount;
    slot.deadline = world_.time().time + static_cast<double>(seconds);
    timed_.push({slot.deadline, seq_++, slot.index, slot.generation});
}

void RoutineScheduler::waitNextFrame(RoutineSlot& slot) {
    slot.wait = RoutineWait::NextFrame;
    slot.suspendFrame = world_.time().frameCount;
    nextFrame_.emplace_back(slot.index, slot.generation);
}

void RoutineScheduler::waitRoutine(RoutineSlot& slot, const RoutineHandle& other) {
    RoutineSlot* target = slotFor(other);
    slot.wait = RoutineWait::Routine;
    slot.suspendFrame = world_.time().frameCount;
    if (target) {
        target->waiters.emplace_back(slot.index, slot.generation);
    } else {
        // Ended between await_ready and here: go on next frame.
        slot.wait = RoutineWait::NextFrame;
        nextFrame_.emplace_back(slot.index, slot.generation);
    }
}

void RoutineScheduler::resumeDue() {
    const std::int64_t frame = world_.time().frameCount;
    const double now = world_.time().time;

    std::vector<RoutineHandle> waiting = std::move(nextFrame_);
    nextFrame_.clear();
    for (const RoutineHandle& h : waiting) {
        RoutineSlot* s = slotFor(h);
        if (!s || s->wait != RoutineWait::NextFrame) continue;
        if (s->suspendFrame >= frame)
            nextFrame_.push_back(h);  // asked for during this frame: the next one
        else
            resume(*s);
    }

    std::vector<TimedWait> notYet;
    while (!timed_.empty() && timed_.top().deadline <= now) {
        const TimedWait w = timed_.top();
        timed_.pop();
        RoutineSlot* s = slotFor(RoutineHandle(w.slot, w.generation));
        if (!s || s->wait != RoutineWait::Seconds || s->deadline != w.deadline) continue;
        if (s->suspendFrame >= frame) {
            notYet.push_back(w);
            continue;
        }
        resume(*s);
    }
    for (const TimedWait& w : notYet) timed_.push(w);
}

// ---------------------------------------------------------------- delayed calls

void RoutineScheduler::invoke(Behaviour& target, std::string operation, float delay) {
    PendingInvoke p{world_.time().time + static_cast<double>(std::max(0.0f, delay)), invokeSeq_++,
                    Ref<Behaviour>(&target), std::move(operation)};
    auto pos = std::upper_bound(invokes_.begin(), invokes_.end(), p, [](const PendingInvoke& a, const PendingInvoke& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    invokes_.insert(pos, std::move(p));
}

void RoutineScheduler::cancelInvoke(const Behaviour& target, const std::string* operation) {
    auto matches = [&](const PendingInvoke& p) {
        return p.target.get() == &target && (!operation || p.operation == *operation);
    };
    std::erase_if(invokes_, matches);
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
    invokes_.erase(invokes_.begin(), end);
    for (std::size_t i = 0; i < batch_.size(); ++i) {
        if (batch_[i].cancelled) continue;
        Behaviour* b = batch_[i].target.get();
        if (!b) continue;
        const std::string op = batch_[i].operation;
        batch_[i].cancelled = true;
        if (!b->callOperation(op))
            Log::warning("delayed call: '" + b->name() + "' has no operation '" + op + "'");
    }
    batch_.clear();
}

}  // namespace engine
