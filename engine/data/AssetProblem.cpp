/*
 * Turns problem records into text for people to read: one line for a single problem, and a short
 * digest of a list's errors where there is no room for all of them.
 */
#include "engine/data/AssetProblem.h"

namespace engine {

std::string AssetProblem::describe() const {
    // Appends only: g++ 12 at -O3 sees a false overlap in chains of operator+ (-Wrestrict).
    std::string s;
    s.append(file.empty() ? "<no file>" : file);
    if (line > 0)
        s.append(":").append(std::to_string(line)).append(":").append(std::to_string(column));
    s.append(": ");
    if (severity == ProblemSeverity::Warning) s.append("warning: ");
    if (!objectPath.empty()) s.append(objectPath).append(": ");
    // Component "Slider" with field "min" gives "Slider.min: ", and a field without a component
    // stands alone, as in "scenes: ".
    if (!component.empty()) {
        s.append(component);
        if (!field.empty()) s.append(".").append(field);
        s.append(": ");
    } else if (!field.empty()) {
        s.append(field).append(": ");
    }
    s.append(message);
    return s;
}

bool hasErrors(const AssetProblems& problems) {
    for (const AssetProblem& p : problems)
        if (p.isError()) return true;
    return false;
}

std::string summarizeProblems(const AssetProblems& problems, std::size_t limit) {
    std::string out;
    std::size_t shown = 0;
    std::size_t errors = 0;
    // Warnings are neither shown nor counted. Errors past the limit are still counted, so five
    // errors with a limit of 3 end in " (and 2 more)".
    for (const AssetProblem& p : problems) {
        if (!p.isError()) continue;
        ++errors;
        if (shown == limit) continue;
        if (shown > 0) out += "; ";
        out += p.describe();
        ++shown;
    }
    if (errors > shown) out += " (and " + std::to_string(errors - shown) + " more)";
    return out;
}

}  // namespace engine
