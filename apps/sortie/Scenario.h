#pragma once
// Scenario files: scripted sessions of the headless game with expectations (see README).

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "apps/sortie/Game.h"

namespace sortie {

struct ScenarioResult {
    int expectations = 0;  // checked
    int failures = 0;      // failed expectations and errors
    bool aborted = false;  // stopped at an error
};

class ScenarioRunner {
public:
    // `base`: options every scenario's game starts from (data dir empty: a fresh temporary one).
    ScenarioRunner(std::ostream& out, GameOptions base);

    ScenarioResult runFile(const std::filesystem::path& file);
    // For tests: runs text as if it were the file `name`.
    ScenarioResult runText(const std::string& text, const std::string& name,
                           const std::filesystem::path& baseDir = {});

private:
    std::ostream& out_;
    GameOptions base_;
};

}  // namespace sortie
