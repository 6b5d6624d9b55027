#pragma once
// Steps and conditions that parts of the game above the engine add to the scenario runner
// (player, adverts, analytics, sounds ...), so the runner itself needs no game knowledge.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sortie {

class Game;

struct ScenarioCheck {
    bool holds = false;
    std::string expected;
    std::string got;
    std::string error;  // malformed arguments
};

struct ScenarioHooks {
    // A step returns an error text, or empty on success.
    std::map<std::string, std::function<std::string(Game&, const std::vector<std::string>&)>> steps;
    std::map<std::string, std::function<ScenarioCheck(Game&, const std::vector<std::string>&, float tolerance)>>
        conditions;
};

// Registered once at start-up; every scenario sees them.
ScenarioHooks& scenarioHooks();

// Adds the game's own steps and conditions (adverts, ...); idempotent.
void registerGameScenarioSteps();

// The analytics steps and conditions (analytics ok|fail, expect event ...); part of the above.
void registerAnalyticsScenarioSteps();

// Scene objects and the NPC agents (activate, enable, expect routine, expect npcmode).
void registerNpcScenarioSteps();

}  // namespace sortie
