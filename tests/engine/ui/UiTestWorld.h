#pragma once
// A world with the UI types registered and a probe behaviour that widgets' events can bind to.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTypes.h"

namespace uitest {

using namespace engine;

// Records the operations a widget calls on it.
class Probe : public Behaviour {
public:
    std::vector<std::string> calls;
    void Add(int n) { calls.push_back("Add " + std::to_string(n)); }
    void SetLevel(float v) { calls.push_back("SetLevel " + std::to_string(v)); }
    void SetFlag(bool on) { calls.push_back(on ? "SetFlag on" : "SetFlag off"); }
};

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        registerUiTypes();
        TypeRegistry::instance().add<Probe>("UiProbe", [](TypeBuilder<Probe>& b) {
            b.op("Add", &Probe::Add)
                .op("SetLevel", &Probe::SetLevel)
                .op("SetFlag", &Probe::SetFlag);
        });
    }

    // Binds `op` of the probe, with `arg` (monostate: the event's own value).
    void bind(Event& event, const std::string& op, Value arg = {}) {
        event.bindings.push_back(
            OperationBinding{Ref<GameObject>(probeObject), "UiProbe", op, std::move(arg)});
    }

    GameObject& canvasObject(const std::string& name, int sortingOrder = 0) {
        GameObject& go = world.createObject(name);
        go.addComponent<Canvas>().setSortingOrder(sortingOrder);
        return go;
    }

    // A child with a fixed-size rect anchored at the parent's bottom-left corner.
    GameObject& box(GameObject& parent, const std::string& name, Vec2 position, Vec2 size) {
        GameObject& go = world.createObject(name, &parent.transform());
        Rect& r = go.addComponent<Rect>();
        r.setAnchorMin({0, 0});
        r.setAnchorMax({0, 0});
        r.setPivot({0, 0});
        r.setAnchoredPosition(position);
        r.setSizeDelta(size);
        go.addComponent<Image>();
        return go;
    }

    World world;
    GameObject& probeObject = world.createObject("Probe");
    Probe& probe = probeObject.addComponent<Probe>();
};

}  // namespace uitest
