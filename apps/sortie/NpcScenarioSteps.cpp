// Scenario steps and conditions for scene objects and the NPC agents:
//   activate PATH true|false                  show or hide an object, as scene code would
//   enable PATH Component true|false          enable or disable a behaviour (its hooks run)
//   expect routine PATH Component.NAME true|false
//                                             the component runs a routine started under NAME
//                                             (AI.StandWatch, AI.AttackTarget ...)
//   expect npcmode PATH "MODE"                the agent's current mode ("standing watch",
//                                             "attacking" ...), with its trace when it differs
#include <string>
#include <vector>

#include "apps/sortie/Game.h"
#include "apps/sortie/ScenarioHooks.h"
#include "apps/sortie/ScenarioSyntax.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/npc/AI.h"

namespace sortie {

namespace {

using namespace engine;

bool parseBool(const std::string& word, bool& out) {
    if (word == "true") return out = true, true;
    if (word == "false") return out = false, true;
    return false;
}

std::string activateStep(Game& game, const std::vector<std::string>& a) {
    bool on = false;
    if (a.size() != 2 || !parseBool(a[1], on)) return "usage: activate PATH true|false";
    std::string error;
    GameObject* go = resolvePath(game.world(), a[0], error);
    if (!go) return "activate: " + error;
    go->setActive(on);
    return {};
}

Behaviour* behaviourOn(GameObject& go, const std::string& type, std::string& error) {
    auto* b = dynamic_cast<Behaviour*>(go.getComponentByTypeName(type));
    if (!b) error = "no " + type + " on '" + go.name() + "'";
    return b;
}

std::string enableStep(Game& game, const std::vector<std::string>& a) {
    bool on = false;
    if (a.size() != 3 || !parseBool(a[2], on)) return "usage: enable PATH Component true|false";
    std::string error;
    GameObject* go = resolvePath(game.world(), a[0], error);
    if (!go) return "enable: " + error;
    Behaviour* b = behaviourOn(*go, a[1], error);
    if (!b) return "enable: " + error;
    b->setEnabled(on);
    return {};
}

ScenarioCheck routineCondition(Game& game, const std::vector<std::string>& a, float) {
    ScenarioCheck c;
    bool want = false;
    const std::size_t dot = a.size() == 3 ? a[1].find('.') : std::string::npos;
    if (dot == std::string::npos || !parseBool(a[2], want))
        return c.error = "usage: expect routine PATH Component.NAME true|false", c;
    std::string error;
    GameObject* go = resolvePath(game.world(), a[0], error);
    if (!go) return c.error = "expect routine: " + error, c;
    Behaviour* b = behaviourOn(*go, a[1].substr(0, dot), error);
    if (!b) return c.error = "expect routine: " + error, c;
    const bool running = b->isRoutineRunning(a[1].substr(dot + 1));
    c.expected = a[1] + (want ? " running" : " not running");
    c.got = running ? "running" : "not running";
    c.holds = running == want;
    return c;
}

ScenarioCheck npcModeCondition(Game& game, const std::vector<std::string>& a, float) {
    ScenarioCheck c;
    if (a.size() != 2) return c.error = "usage: expect npcmode PATH \"MODE\"", c;
    std::string error;
    GameObject* go = resolvePath(game.world(), a[0], error);
    if (!go) return c.error = "expect npcmode: " + error, c;
    auto* ai = go->getComponent<game::AI>();
    if (!ai) return c.error = "expect npcmode: no AI on '" + go->name() + "'", c;
    c.expected = "mode " + a[1];
    c.got = std::string(game::npcModeName(ai->mode()));
    c.holds = c.got == a[1];
    if (!c.holds) {
        // What it went through, newest last, so a failure says why.
        const game::NpcModeTrace& t = ai->trace();
        c.got += " (trace:";
        for (std::size_t i = 0; i < t.size(); ++i)
            c.got += std::string(i ? ";" : "") + " " +
                     std::string(game::npcModeName(t.at(i).mode)) + " at " +
                     std::to_string(t.at(i).time) +
                     (t.at(i).reason.empty() ? "" : ": " + t.at(i).reason);
        c.got += ")";
    }
    return c;
}

}  // namespace

void registerNpcScenarioSteps() {
    ScenarioHooks& h = scenarioHooks();
    h.steps["activate"] = activateStep;
    h.steps["enable"] = enableStep;
    h.conditions["routine"] = routineCondition;
    h.conditions["npcmode"] = npcModeCondition;
}

}  // namespace sortie
