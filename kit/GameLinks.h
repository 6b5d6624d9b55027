#pragma once
// What the kit needs from the game components above it. The kit cannot include game code, so each
// link is a small interface declared here and implemented by the game's component; the kit finds
// it by type on the object the rules name ("Scripts" through the actor registry, the enemy's own
// object), never by an operation name given as a string. A link that finds nothing is logged
// once by the component that looked (see engine/core/ActorRegistry.h).

namespace kit {

// The mission controller on "Scripts": the player body reports the player down, once per run.
class MissionController {
public:
    virtual void FailFunction() = 0;

protected:
    ~MissionController() = default;
};

// The death handler on an enemy: whatever keeps the enemy's health reports the death, exactly once
// per death, since each call counts a kill.
class DeathHandler {
public:
    virtual void DieFunction() = 0;

protected:
    ~DeathHandler() = default;
};

}  // namespace kit
