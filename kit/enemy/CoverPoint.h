#pragma once
// A place beside level cover where a soldier can hide: the scene builder puts these round the
// cover it places. A point protects from a threat when a line from the threat's eye to the
// point's chest height hits the level (world or obstacle layers). One soldier holds a point at
// a time. Active points of a world are kept in a small index that soldiers search, so a search
// never walks the scene.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"

namespace kit {

class CoverPoint : public engine::Behaviour {
public:
    static constexpr float kChestHeight = 1.0f;  // what must be hidden, above the point

    // ---- settings
    engine::Vec3 peekOffset{0.0f};  // world-space step to fire past a tall cover; zero: stand up

    // ---- state
    engine::Ref<engine::GameObject> occupant;

    void OnEnable() override;
    void OnDisable() override;

    bool protectsFrom(const engine::Vec3& threatEye) const;
    bool freeFor(const engine::GameObject& soldier) const {
        return !occupant || occupant.get() == &soldier;
    }

    // The enabled points of `world`.
    static const std::vector<CoverPoint*>& activePoints(engine::World& world);
};

}  // namespace kit
