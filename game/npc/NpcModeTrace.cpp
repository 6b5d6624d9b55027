/*
 * Keeps the newest mode changes of an agent in a fixed ring, overwriting the oldest once it is
 * full. The running count does double duty: its remainder picks the slot to write and, later, the
 * oldest entry to read.
 */
#include "game/npc/NpcModeTrace.h"

namespace game {

std::string_view npcModeName(NpcMode mode) {
    switch (mode) {
        case NpcMode::None:
            return "none";
        case NpcMode::Spawned:
            return "spawned";
        case NpcMode::StandingWatch:
            return "standing watch";
        case NpcMode::Patrolling:
            return "patrolling";
        case NpcMode::Attacking:
            return "attacking";
        case NpcMode::Searching:
            return "searching";
        case NpcMode::GivingUp:
            return "giving up";
        case NpcMode::Following:
            return "following";
        case NpcMode::HoldingPosition:
            return "holding position";
        case NpcMode::Dead:
            return "dead";
    }
    return "none";
}

bool NpcModeTrace::enter(NpcMode mode, float time, std::string_view reason) {
    // The trace starts in None, so entering None first records nothing.
    if (mode == current_) return false;
    NpcModeChange& slot = ring_[count_ % kCapacity];
    slot.mode = mode;
    slot.time = time;
    // Copies the text, so the caller's view may end after the call.
    slot.reason.assign(reason);
    ++count_;
    current_ = mode;
    return true;
}

// The index must be below size(). After 18 changes, first is 2: at(0) reads slot 2, the third
// change, and at(15) wraps to slot 1, the newest.
const NpcModeChange& NpcModeTrace::at(std::size_t i) const {
    const std::size_t first = count_ < kCapacity ? 0 : count_ % kCapacity;
    return ring_[(first + i) % kCapacity];
}

// An empty reason matches on the mode alone. Overwritten changes are no longer found.
bool NpcModeTrace::contains(NpcMode mode, std::string_view reason) const {
    for (std::size_t i = 0; i < size(); ++i) {
        const NpcModeChange& c = at(i);
        if (c.mode == mode && (reason.empty() || c.reason.find(reason) != std::string::npos))
            return true;
    }
    return false;
}

}  // namespace game
