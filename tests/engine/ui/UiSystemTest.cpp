/*
 * Runs the UI without a window: each test builds canvases and widgets in the fixture's world, then
 * clicks, picks or drags and looks at what happened. Widget events are bound to the fixture's
 * probe, whose log of calls shows which widget fired, in what order and with what value. Tests
 * that work with screen points or rects call layout first, because it places the rects for the
 * given screen size. Screen coordinates start at the bottom-left corner, with y going up.
 */
#include "UiTestWorld.h"

#include <functional>

namespace uitest {
namespace {

using UiSystemTest = UiFixture;

// Compares the four numbers one by one, so a failure names the one that is off, and lets through
// the rounding that scaling leaves.
void expectRect(const ScreenRect& r, Vec2 min, Vec2 size) {
    EXPECT_FLOAT_EQ(r.min.x, min.x);
    EXPECT_FLOAT_EQ(r.min.y, min.y);
    EXPECT_FLOAT_EQ(r.size.x, size.x);
    EXPECT_FLOAT_EQ(r.size.y, size.y);
}

TEST_F(UiSystemTest, ClickActsOnlyOnAButtonThatCouldBePressed) {
    struct Case {
        const char* what;
        // Run once the tree is built and the button bound, so a row spoils just one thing in a
        // setup that otherwise clicks.
        std::function<void(GameObject& canvas, GameObject& panel, Button&)> setUp;
        bool clicked;
    };
    const Case cases[] = {
        {"active and interactable", [](GameObject&, GameObject&, Button&) {}, true},
        {"button hidden",
         [](GameObject&, GameObject&, Button& b) { b.gameObject().setActive(false); }, false},
        {"panel hidden", [](GameObject&, GameObject& panel, Button&) { panel.setActive(false); },
         false},
        {"not interactable", [](GameObject&, GameObject&, Button& b) { b.setInteractable(false); },
         false},
        {"component disabled", [](GameObject&, GameObject&, Button& b) { b.setEnabled(false); },
         false},
        {"canvas disabled",
         [](GameObject& canvas, GameObject&, Button&) {
             canvas.getComponent<Canvas>()->setEnabled(false);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The probe belongs to the fixture and outlives the rows, so calls left by the last row
        // must go first.
        probe.calls.clear();
        GameObject& canvas = canvasObject("Canvas");
        GameObject& panel = world.createObject("Panel", &canvas.transform());
        GameObject& go = world.createObject("Button", &panel.transform());
        Button& button = go.addComponent<Button>();
        bind(button.onClick(), "Add", Value{5});
        c.setUp(canvas, panel, button);

        // The click names its object directly, so no layout or pointer position is needed. The
        // result and the probe's log must agree: a refused click returns false and calls nothing.
        EXPECT_EQ(UiSystem::click(go), c.clicked);
        EXPECT_EQ(probe.calls,
                  c.clicked ? std::vector<std::string>{"Add 5"} : std::vector<std::string>{});
        world.destroyImmediate(canvas);
    }
}

TEST_F(UiSystemTest, PickFindsTheTopMostRaycastTarget) {
    UiSystem& ui = UiSystem::of(world);
    // Made first but sorted above the other canvas.
    GameObject& overlay = canvasObject("Overlay", 1);
    GameObject& popup = box(overlay, "Popup", {120, 120}, {100, 100});
    GameObject& menu = canvasObject("Menu", 0);
    GameObject& back = box(menu, "Back", {0, 0}, {400, 400});
    GameObject& front = box(menu, "Front", {100, 100}, {100, 100});  // later sibling: above Back
    GameObject& inner = box(back, "Inner", {0, 0}, {50, 50});        // child of Back, below Front
    GameObject& glass = box(menu, "Glass", {0, 0}, {1280, 720});     // above all, but not a target
    glass.getComponent<Image>()->setRaycastTarget(false);
    GameObject& hidden = box(menu, "Hidden", {0, 0}, {1280, 720});
    hidden.setActive(false);

    ui.layout({1280, 720});
    // Popup spans 120 to 220 and Front 100 to 200, so both hold this point; the canvas with the
    // higher sorting order wins, although it was made first.
    EXPECT_EQ(ui.pick({150, 150}), &popup);
    // Short of Popup's corner at 120, but inside both Front and Back.
    EXPECT_EQ(ui.pick({110, 110}), &front);
    // Inner and its parent Back both hold this point, and a child lies above its parent.
    EXPECT_EQ(ui.pick({25, 25}), &inner);
    EXPECT_EQ(ui.pick({300, 50}), &back);
    // Only Glass and Hidden reach this far, and neither can be picked.
    EXPECT_EQ(ui.pick({900, 600}), nullptr);
    // Each pick sees the objects as they are now, not as at the last layout.
    overlay.getComponent<Canvas>()->setSortingOrder(-1);
    // At order -1 the overlay falls below Menu, which has 0, so Popup loses the point to Front
    // without a new layout.
    EXPECT_EQ(ui.pick({150, 150}), &front);
    // Switching off the image alone takes the object out of picking, though the object itself
    // stays active.
    front.getComponent<Image>()->setEnabled(false);
    EXPECT_EQ(ui.pick({150, 150}), &back);
}

TEST_F(UiSystemTest, AnchoredRectsFollowTheScreenSize) {
    GameObject& canvas = canvasObject("Canvas");  // 1280×720 reference, matching width and height
    canvas.addComponent<Rect>();                  // ignored: a canvas covers the screen
    GameObject& panel = world.createObject("Panel", &canvas.transform());
    Rect& panelRect = panel.addComponent<Rect>();  // stretched, 20 units in from every edge
    panelRect.setAnchorMin({0, 0});
    panelRect.setAnchorMax({1, 1});
    // The size delta is added to the span between the anchors: 1280 - 40 = 1240 wide, which leaves
    // 20 on either side.
    panelRect.setSizeDelta({-40, -40});
    GameObject& corner = world.createObject("Corner", &panel.transform());
    Rect& cornerRect = corner.addComponent<Rect>();  // 200×80, 10 units in from the top-right
    cornerRect.setAnchorMin({1, 1});
    cornerRect.setAnchorMax({1, 1});
    cornerRect.setPivot({1, 1});
    cornerRect.setAnchoredPosition({-10, -10});
    cornerRect.setSizeDelta({200, 80});
    GameObject& label = world.createObject("Label", &corner.transform());  // no Rect: its parent's

    struct Case {
        Vec2 screen;
        Vec2 panelMin, panelSize, cornerMin, cornerSize;
    };
    // In the first row the panel's top-right corner is at (1260, 700). The corner box ends 10
    // units inside it, at (1250, 690), and taking off its size of 200×80 gives (1050, 610). The
    // second screen is 1.5 times the reference both ways, so every number grows by 1.5: 1050
    // becomes 1575.
    const Case cases[] = {
        {{1280, 720}, {20, 20}, {1240, 680}, {1050, 610}, {200, 80}},
        {{1920, 1080}, {30, 30}, {1860, 1020}, {1575, 915}, {300, 120}},
    };
    UiSystem& ui = UiSystem::of(world);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.x);
        // The same objects are laid out again for each screen, so the second pass must replace the
        // rects of the first.
        ui.layout(c.screen);
        expectRect(ui.elementOf(canvas)->rect, {0, 0}, c.screen);
        expectRect(panelRect.screenRect(), c.panelMin, c.panelSize);
        expectRect(cornerRect.screenRect(), c.cornerMin, c.cornerSize);
        expectRect(ui.elementOf(label)->rect, c.cornerMin, c.cornerSize);
    }
}

TEST_F(UiSystemTest, CanvasScaleBlendsWidthAndHeight) {
    Canvas& canvas = *canvasObject("Canvas").getComponent<Canvas>();
    const Vec2 wide{2560, 720};  // twice as wide as the reference, as tall
    canvas.setMatchWidthOrHeight(0.0f);
    // With the match at 0 only the width counts: 2560 / 1280 = 2. At 1 only the height does: 720 /
    // 720 = 1.
    EXPECT_FLOAT_EQ(canvas.scaleFor(wide), 2.0f);
    canvas.setMatchWidthOrHeight(1.0f);
    EXPECT_FLOAT_EQ(canvas.scaleFor(wide), 1.0f);
    canvas.setMatchWidthOrHeight(0.5f);
    // Halfway is the geometric mean of 2 and 1, about 1.414, and not their average of 1.5.
    EXPECT_FLOAT_EQ(canvas.scaleFor(wide), std::sqrt(2.0f));
    canvas.setScaleMode(CanvasScaleMode::ConstantPixelSize);
    canvas.setScaleFactor(1.5f);
    // The screen size plays no part in this mode: the canvas's own factor is multiplied by the
    // second argument, 1.5 × 2 = 3.
    EXPECT_FLOAT_EQ(canvas.scaleFor(wide, 2.0f), 3.0f);
}

TEST_F(UiSystemTest, APointerClicksOnReleaseOverTheSameButton) {
    UiSystem& ui = UiSystem::of(world);
    GameObject& canvas = canvasObject("Canvas");
    GameObject& okObject = box(canvas, "Ok", {0, 0}, {100, 100});
    Button& ok = okObject.addComponent<Button>();
    bind(ok.onClick(), "Add", Value{1});
    box(okObject, "Label", {10, 10}, {50, 50});  // a child target: the press goes up to the button
    GameObject& lockedObject = box(canvas, "Locked", {200, 0}, {100, 100});
    lockedObject.addComponent<Button>().setInteractable(false);
    box(canvas, "Behind", {200, 0}, {100, 100});
    // Siblings are drawn in order, so moving Locked from index 1 to the last place, 2, puts it
    // above Behind.
    lockedObject.transform().setSiblingIndex(2);  // the locked button lies over Behind
    Button& behind = world.findPath("Canvas/Behind")->addComponent<Button>();
    bind(behind.onClick(), "Add", Value{2});
    ui.layout({1280, 720});

    // Label spans 10 to 60, so this point and the release at (30, 30) both hit the label, and the
    // button must get them through its child.
    ui.pointerDown({20, 20});
    EXPECT_TRUE(ok.isPressed());
    EXPECT_EQ(ok.tint(), ok.pressedColor());
    ui.pointerUp({30, 30});
    EXPECT_FALSE(ok.isPressed());
    ui.pointerDown({20, 20});
    ui.pointerUp({600, 600});  // released elsewhere: no click
    ui.pointerDown({250, 50});
    ui.pointerUp({250, 50});  // the locked button takes the press and does nothing
    ui.pointerDown({20, 20});
    okObject.setActive(false);
    ui.pointerUp({20, 20});  // hidden while held: no click
    // Of the four presses only the first one clicks. An "Add 2" here would mean that the locked
    // button had let the press through to Behind.
    EXPECT_EQ(probe.calls, std::vector<std::string>{"Add 1"});
}

TEST_F(UiSystemTest, DraggingASliderSetsItsValueAlongItsRect) {
    UiSystem& ui = UiSystem::of(world);
    GameObject& canvas = canvasObject("Canvas");
    GameObject& go = box(canvas, "Sensitivity", {100, 100}, {400, 20});
    Slider& slider = go.addComponent<Slider>();
    slider.setMaxValue(10.0f);
    bind(slider.onValueChanged(), "SetLevel");
    ui.layout({1280, 720});

    // The slider runs from x = 100 to 500, so (200 - 100) / 400 = 0.25 of the range up to 10,
    // which is 2.5.
    ui.pointerDown({200, 110});  // a quarter along
    EXPECT_FLOAT_EQ(slider.value(), 2.5f);
    ui.pointerMove({900, 300});  // past the end, outside the rect: still dragging
    EXPECT_FLOAT_EQ(slider.value(), 10.0f);
    ui.pointerUp({900, 300});
    // Were the drag still on, this point at the left end would set the value to 0.
    ui.pointerMove({100, 110});  // released: no longer follows
    EXPECT_FLOAT_EQ(slider.value(), 10.0f);

    EXPECT_TRUE(UiSystem::slide(go, 4.0f));
    slider.setInteractable(false);
    EXPECT_FALSE(UiSystem::slide(go, 6.0f));
    // The left end again: a slider that is not interactable ignores the press and keeps 4 instead
    // of going to 0.
    ui.pointerDown({100, 110});
    EXPECT_FLOAT_EQ(slider.value(), 4.0f);
    // One entry for each value that was taken; the refused slide and press leave none.
    // std::to_string writes six decimals.
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"SetLevel 2.500000", "SetLevel 10.000000",
                                                     "SetLevel 4.000000"}));
}

}  // namespace
}  // namespace uitest
