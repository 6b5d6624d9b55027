#pragma once
// A push button: a press and release over it (or UiSystem::click) invokes onClick.

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Button final : public Selectable {
public:
    Event& onClick() { return onClick_; }
    const Event& onClick() const { return onClick_; }

    static void describe(TypeBuilder<Button>& b);

private:
    Event onClick_;  // invoked with no value
};

}  // namespace engine
