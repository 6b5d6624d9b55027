#pragma once
// The last few mode changes of one NPC agent, each with its reason: what the agent decided and
// why, for tests, scenarios and the debug log.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace game {

enum class NpcMode {
    None,
    Spawned,
    StandingWatch,
    Patrolling,
    Attacking,
    Searching,
    GivingUp,
    Following,
    HoldingPosition,
    Dead,
};

std::string_view npcModeName(NpcMode mode);  // "standing watch", "attacking" ...

struct NpcModeChange {
    NpcMode mode = NpcMode::None;
    float time = 0.0f;
    std::string reason;
};

class NpcModeTrace {
public:
    static constexpr std::size_t kCapacity = 16;

    // Records a change; false (nothing recorded) when the agent is in that mode already.
    bool enter(NpcMode mode, float time, std::string_view reason);

    NpcMode current() const { return current_; }
    std::size_t size() const { return count_ < kCapacity ? count_ : kCapacity; }
    std::size_t total() const { return count_; }  // changes ever recorded
    // Entry i of the kept ones, oldest first.
    const NpcModeChange& at(std::size_t i) const;
    const NpcModeChange& last() const { return at(size() - 1); }
    // Whether a kept change entered `mode` (with a reason containing `reason`, when given).
    bool contains(NpcMode mode, std::string_view reason = {}) const;

private:
    std::array<NpcModeChange, kCapacity> ring_{};
    std::size_t count_ = 0;
    NpcMode current_ = NpcMode::None;
};

}  // namespace game
