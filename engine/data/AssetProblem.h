#pragma once
// One problem found in an asset file: where it is (file, line:column for malformed JSON, the
// object path inside the file, component and field) and what was expected.

#include <string>
#include <vector>

namespace engine {

enum class ProblemSeverity { Error, Warning };

struct AssetProblem {
    ProblemSeverity severity = ProblemSeverity::Error;
    std::string file;  // as the loader was given it, or the prefab's path under the assets root
    int line = 0;      // 1-based; 0 when unknown (only malformed JSON has a position)
    int column = 0;
    std::string objectPath;  // "Canvas/PausePanel/Slider" (names from a root of the file)
    std::string component;   // registered type name
    std::string field;
    std::string message;  // what is wrong and what was expected

    // "FILE[:LINE:COL]: [warning: ]OBJECT: COMPONENT.FIELD: MESSAGE" (empty parts left out).
    std::string describe() const;
    bool isError() const { return severity == ProblemSeverity::Error; }
};

using AssetProblems = std::vector<AssetProblem>;

bool hasErrors(const AssetProblems& problems);
// The first `limit` errors, joined by "; ", with "(and N more)" after them.
std::string summarizeProblems(const AssetProblems& problems, std::size_t limit = 3);

}  // namespace engine
