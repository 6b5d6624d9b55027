#pragma once
// What the autopilot's hands read off a menu, as a player's eyes would: the usable button that
// does a thing, and a number a text shows.

#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Value.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace sortie {

// The usable button under `panel` whose click runs `operation` (with `arg`, when given); null
// when the panel is hidden or has none.
engine::GameObject* buttonFor(engine::GameObject* panel, std::string_view operation,
                              std::optional<engine::Value> arg = {});

// The first of the texts that shows a whole number, or 0.
int numberShown(const std::vector<engine::Ref<engine::Text>>& texts);

}  // namespace sortie
