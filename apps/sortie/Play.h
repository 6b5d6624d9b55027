#pragma once
// `sortie play`, `sortie validate` and `sortie scenario`: what main() runs for each command.

#include "apps/sortie/Cli.h"

namespace sortie {

int runPlay(const CliOptions& options);
int runValidate(const CliOptions& options);
int runScenarios(const CliOptions& options);

}  // namespace sortie
