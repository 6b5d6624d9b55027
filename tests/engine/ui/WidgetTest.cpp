/*
 * Checks the rules that widgets keep for their own values: limits, reports on change only,
 * exclusive groups, and what the type registry and copies carry over. Values are set through the
 * widgets or UiSystem's direct calls, so no test here needs a canvas or a layout. Where events
 * matter they are bound to the fixture's probe, and its log must match exactly, which also catches
 * a report too many.
 */
#include "UiTestWorld.h"

#include <limits>

namespace uitest {
namespace {

using WidgetTest = UiFixture;

TEST_F(WidgetTest, FillAmountIsHeldBetweenZeroAndOne) {
    struct Case {
        float written;
        float held;
    };
    // NaN has a row of its own because every ordered comparison with it is false, so a plain clamp
    // would let it through. It must come out as 0.
    const Case cases[] = {{0.5f, 0.5f},
                          {1.0f, 1.0f},
                          {99.0f, 1.0f},
                          {-1.0f, 0.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    Image& image = world.createObject("Bar").addComponent<Image>();
    const TypeInfo* info = TypeRegistry::instance().find("Image");
    ASSERT_NE(info, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        image.setFillAmount(c.written);
        EXPECT_EQ(image.fillAmount(), c.held);
        // A value no row expects, so the operation below cannot pass on what the setter left
        // behind.
        image.setFillAmount(0.25f);
        info->operation("SetFillAmount")->call(image, Value{c.written});  // as a scene binding
        EXPECT_EQ(image.fillAmount(), c.held);
        *static_cast<float*>(info->field("fillAmount")->address(image)) = c.written;  // as a loader
        // The write went straight to the field's memory and no setter ran, so the limits must also
        // hold when the value is read.
        EXPECT_EQ(image.fillAmount(), c.held);
    }
}

TEST_F(WidgetTest, SliderHoldsItsRangeAndReportsOnlyChanges) {
    Slider& slider = world.createObject("Slider").addComponent<Slider>();
    slider.setMaxValue(10.0f);
    bind(slider.onValueChanged(), "SetLevel");

    slider.setValue(5.0f);
    slider.setValue(5.0f);   // same: no report
    slider.setValue(42.0f);  // held at 10
    slider.setValue(99.0f);  // still 10: no report
    slider.setValue(-3.0f);  // held at 0
    EXPECT_EQ(slider.value(), 0.0f);
    // Sets 7 silently, so the log gets no entry for it. Lowering the maximum to 6 then pushes the
    // value down, and that is reported.
    slider.setValueWithoutNotify(7.0f);
    slider.setMaxValue(6.0f);  // the range change moves the value: reported
    // The value is 6 by now, already whole, so turning this on changes nothing and reports
    // nothing.
    slider.setWholeNumbers(true);
    slider.setValue(2.4f);
    slider.setValue(2.2f);  // rounds to the same 2
    EXPECT_EQ(slider.value(), 2.0f);
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"SetLevel 5.000000", "SetLevel 10.000000",
                                                     "SetLevel 0.000000", "SetLevel 6.000000",
                                                     "SetLevel 2.000000"}));
}

TEST_F(WidgetTest, ToggleFlipsAndReportsItsState) {
    GameObject& go = world.createObject("Toggle");
    Toggle& toggle = go.addComponent<Toggle>();
    bind(toggle.onValueChanged(), "SetFlag");
    ASSERT_TRUE(toggle.isOn());

    EXPECT_TRUE(UiSystem::toggle(go));
    EXPECT_FALSE(toggle.isOn());
    EXPECT_TRUE(UiSystem::click(go));  // a click on a toggle flips it too
    EXPECT_TRUE(toggle.isOn());
    toggle.setIsOn(true);  // no change: no report
    toggle.setInteractable(false);
    // A refused toggle returns false, keeps its state and sends no event.
    EXPECT_FALSE(UiSystem::toggle(go));
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"SetFlag off", "SetFlag on"}));
}

TEST_F(WidgetTest, GroupedTogglesAreExclusive) {
    GameObject& groupObject = world.createObject("Group");
    ToggleGroup& group = groupObject.addComponent<ToggleGroup>();
    GameObject& a = world.createObject("A", &groupObject.transform());
    GameObject& b = world.createObject("B", &groupObject.transform());
    Toggle& ta = a.addComponent<Toggle>();
    Toggle& tb = b.addComponent<Toggle>();
    ta.setGroup(&group);
    tb.setGroup(&group);
    // Starts the group with A on and B off, before anything is bound, so the log begins empty.
    tb.setIsOnWithoutNotify(false);
    // Only A is bound: the log shows what the group does to A when B is the one being toggled.
    bind(ta.onValueChanged(), "SetFlag");

    EXPECT_TRUE(UiSystem::toggle(b));
    EXPECT_TRUE(tb.isOn());
    EXPECT_FALSE(ta.isOn());
    UiSystem::toggle(b);  // the one that is on cannot be clicked off
    EXPECT_TRUE(tb.isOn());
    group.setAllowSwitchOff(true);
    UiSystem::toggle(b);
    EXPECT_FALSE(tb.isOn());
    // A reports once, when B takes over. Switching B off later does not turn A back on.
    EXPECT_EQ(probe.calls, std::vector<std::string>{"SetFlag off"});
}

TEST_F(WidgetTest, RegisteredFieldsKeepTheirDeclaredOrder) {
    const auto names = [](const char* type) {
        std::vector<std::string> out;
        for (const FieldInfo& f : TypeRegistry::instance().find(type)->fields)
            out.push_back(f.name);
        return out;
    };
    // Whole vectors are compared, so a field that is added, renamed or moved fails here as well as
    // one that is missing.
    EXPECT_EQ(names("Button"),
              (std::vector<std::string>{"interactable", "normalColor", "pressedColor",
                                        "disabledColor", "onClick"}));
    EXPECT_EQ(names("Image"), (std::vector<std::string>{"color", "sprite", "fillMethod",
                                                        "fillAmount", "raycastTarget"}));
    // The type is registered, since find returns it, but it has no create function, so the
    // registry cannot make one on its own.
    EXPECT_EQ(TypeRegistry::instance().find("Selectable")->create, nullptr);
    // A copy keeps the settings, not the pointer state.
    GameObject& original = world.createObject("Original");
    original.addComponent<Text>().setText("Lv. 12");
    original.addComponent<Slider>().setValue(0.75f);
    GameObject& copy = world.instantiate(original);
    EXPECT_EQ(copy.getComponent<Text>()->text(), "Lv. 12");
    // 0.75 has an exact float value, so the copy can be compared without a tolerance.
    EXPECT_EQ(copy.getComponent<Slider>()->value(), 0.75f);
}

}  // namespace
}  // namespace uitest
