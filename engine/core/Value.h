#pragma once
// A small tagged value: the argument of a registered operation, bound in a scene or passed by
// a scenario step.

#include <string>
#include <variant>

namespace engine {

using Value = std::variant<std::monostate, int, float, bool, std::string>;

enum class ArgKind { None, Int, Float, Bool, String };

const char* argKindName(ArgKind kind);

}  // namespace engine
