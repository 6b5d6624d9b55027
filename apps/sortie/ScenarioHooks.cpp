/*
 * Builds the process-wide hook table on first call, then shares it.
 */
#include "apps/sortie/ScenarioHooks.h"

namespace sortie {

ScenarioHooks& scenarioHooks() {
    static ScenarioHooks hooks;
    return hooks;
}

}  // namespace sortie
