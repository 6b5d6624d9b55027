#pragma once
// The enemy counter on "Scripts": the chosen mission's enemy total, the kills so far (despite
// its name, RemainingEnemies counts the dead), "kills/total" on its text, and the one report of
// completion to the mission controller on the same object, in the first frame in which the
// kills equal the total. A count that passes the total without equalling it reports nothing.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace game {

class EnemyCounter : public engine::Behaviour {
public:
    // ---- in declared order
    std::vector<int> LevelEnemies;  // enemy total per mission index, supplied
    int TotalEnemies = 0;           // the chosen mission's total, set at start
    int RemainingEnemies = 0;       // kills in this run
    int SelectedLevel = 0;          // the mission index read at start
    bool flag = false;              // armed at start, cleared once completion is reported
    engine::Ref<engine::Text> EnemyCountText;

    void Awake() override;  // enrolls "Scripts" with the actor registry, as GameStat does
    void Start() override;
    void Update() override;
};

}  // namespace game
