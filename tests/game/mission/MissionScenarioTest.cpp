// The mission scenario files (tests/scenarios/mission_*.scn), driven through the real scenario
// runner with the game's types, the kit's and the analytics steps registered.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "apps/sortie/Scenario.h"
#include "apps/sortie/ScenarioHooks.h"
#include "game/GameTypes.h"
#include "game/mission/MissionTypes.h"
#include "kit/KitTypes.h"
#include "sdk/analytics/AnalyticsDevice.h"

namespace sortie {
// Declared here by hand, so the signature must stay the same as the definition; a difference would
// show up only when linking.
void registerAnalyticsScenarioSteps();
}

namespace missiontest {
namespace {

class MissionScenario : public ::testing::TestWithParam<std::string> {};

// Runs one scenario per parameter. The analytics device is shared by the whole process, so it is
// reset before the run and again after it, and no events pass from one scenario to the next.
TEST_P(MissionScenario, HoldsEveryExpectation) {
    game::registerGameTypes();
    kit::registerKitTypes();
    game::registerMissionTypes();
    sortie::registerGameScenarioSteps();
    sortie::registerAnalyticsScenarioSteps();
    sdk::analytics::AnalyticsDevice::reset();
    std::ostringstream out;
    sortie::GameOptions options;
    options.logToStderr = false;
    sortie::ScenarioRunner runner(out, options);
    const std::filesystem::path file = std::filesystem::path(SORTIE_SOURCE_DIR) / "tests/scenarios" / GetParam();
    const sortie::ScenarioResult r = runner.runFile(file);
    EXPECT_EQ(r.failures, 0) << out.str();
    EXPECT_FALSE(r.aborted) << out.str();
    // Stops a scenario from passing because it checked almost nothing: at least six expectations
    // must have been counted.
    EXPECT_GT(r.expectations, 5);
    sdk::analytics::AnalyticsDevice::reset();
}

INSTANTIATE_TEST_SUITE_P(Files, MissionScenario,
                         ::testing::Values("mission_complete.scn", "mission_fail.scn", "mission_offline.scn"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Turns "mission_fail.scn" into "mission_fail", since a test name may
                             // not contain a dot.
                             return info.param.substr(0, info.param.find('.'));
                         });

}  // namespace
}  // namespace missiontest
