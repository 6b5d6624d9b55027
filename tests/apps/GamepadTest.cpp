// The game controller: actions and stick axes in play, panel keys over a panel.
#include "apps/sortie/Gamepad.h"

#include <gtest/gtest.h>

namespace {

using engine::Key;
using engine::PadAxis;
using engine::PadButton;

TEST(Gamepad, PlaysThroughTheGamesActionsAndAxes) {
    engine::InputSystem input;
    sortie::GamepadInput pad;
    EXPECT_EQ(pad.onButton(PadButton::A, true, false), Key::Unknown);  // the game's: Jump
    pad.onAxis(PadAxis::RightTrigger, 0.8f);
    pad.onAxis(PadAxis::LeftTrigger, 0.3f);  // not pulled far enough to aim
    pad.onAxis(PadAxis::LeftX, 0.15f);       // inside the dead zone
    pad.onAxis(PadAxis::LeftY, -1.0f);       // pushed away: forward
    pad.onAxis(PadAxis::RightX, 0.6f);
    pad.feed(input, false);
    input.beginFrame();
    EXPECT_TRUE(input.held("Jump"));
    EXPECT_TRUE(input.held("Fire"));
    EXPECT_FALSE(input.held("Aim"));
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), 0.0f);
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 1.0f);
    EXPECT_NEAR(input.axis("Mouse X"), 0.25f * 1.5f, 1e-5f);  // ((0.6 - 0.2) / 0.8)^2 at full speed

    // Behind a panel the pad gives the game nothing, and letting go releases.
    pad.feed(input, true);
    input.beginFrame();
    EXPECT_FALSE(input.held("Jump"));
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 0.0f);
    pad.releaseAll();
    pad.feed(input, false);
    input.beginFrame();
    EXPECT_FALSE(input.held("Fire"));
}

TEST(Gamepad, OverAPanelButtonsAreTheKeysThatWorkIt) {
    sortie::GamepadInput pad;
    const struct {
        PadButton button;
        bool blocked;
        Key key;
    } cases[] = {
        {PadButton::A, true, Key::Enter},           {PadButton::B, true, Key::Escape},
        {PadButton::DpadDown, true, Key::Down},     {PadButton::DpadLeft, true, Key::Left},
        {PadButton::Start, false, Key::Escape},     {PadButton::Start, true, Key::Escape},
        {PadButton::DpadDown, false, Key::Unknown}, {PadButton::X, true, Key::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pad.onButton(c.button, true, c.blocked), c.key)
            << static_cast<int>(c.button) << (c.blocked ? " over a panel" : " in play");
}

}  // namespace
