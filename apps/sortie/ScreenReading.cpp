/*
 * Looks things up in a live menu without changing it: one search matches the click bindings of
 * buttons under a panel, the other parses numbers out of texts.
 */
#include "apps/sortie/ScreenReading.h"

#include <charconv>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace sortie {

using namespace engine;

GameObject* buttonFor(GameObject* panel, std::string_view operation, std::optional<Value> arg) {
    if (!panel || !panel->activeInHierarchy()) return nullptr;
    for (Button* b : panel->getComponentsInChildren<Button>()) {
        if (!b->usable()) continue;
        for (const OperationBinding& binding : b->onClick().bindings)
            if (binding.operation == operation && (!arg || binding.argument == *arg))
                return &b->gameObject();
    }
    return nullptr;
}

int numberShown(const std::vector<Ref<Text>>& texts) {
    for (const Ref<Text>& t : texts) {
        if (!t) continue;
        int n = 0;
        const std::string& s = t->text();
        // Only the start must be a number: "12 / 30" gives 12, while "Wave 3" fails and the next
        // text is tried.
        if (std::from_chars(s.data(), s.data() + s.size(), n).ec == std::errc{}) return n;
    }
    return 0;
}

}  // namespace sortie
