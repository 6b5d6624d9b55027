#pragma once
// Which mission a gameplay scene plays for a stored Selected_Level. Nothing checks the stored
// index against the scene: Next after the last mission, or a finished chapter, writes one past the
// end, and a bad write can make it negative. The mission controller and the enemy counter both
// go through this one rule, so the mission shown, its enemy total and its events agree: an index
// past the last mission plays the last mission, a negative one plays the first.

#include <algorithm>

namespace game {

// The mission index to use in a scene with `missionCount` missions (0 when it has none).
inline int missionIndexFor(int storedIndex, int missionCount) {
    if (missionCount <= 0) return 0;
    return std::clamp(storedIndex, 0, missionCount - 1);
}

}  // namespace game
