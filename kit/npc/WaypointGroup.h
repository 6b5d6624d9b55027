#pragma once
// A patrol route: waypoint transforms in order, addressed from 0. Agents read only the list and
// the positions of its entries.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kit {

class WaypointGroup : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Transform>> waypoints;

    // Entry `number` counted from 1 (an agent's firstWaypoint), or null when there is no such
    // entry or it is empty.
    engine::Transform* waypointNumber(int number) const;
};

}  // namespace kit
