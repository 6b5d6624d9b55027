// The settings model against a settings store of its own: defaults without first-run writes,
// holding values to their ranges, steps, what the screen shows, what is stored and read back, and
// rebinding controls.
#include "game/settings/PlayerSettings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/prefs/Prefs.h"
#include "engine/prefs/SettingsStore.h"
#include "tests/support/TestSupport.h"

namespace {

using engine::ActionControl;
using engine::Key;
using engine::MouseButton;
using engine::Prefs;
using game::PlayerSettings;
using game::Setting;

// PlayerSettings is given no store; it reaches the one installed in Prefs. A second PlayerSettings
// built within a test therefore stands for the next run of the game, knowing only what the first
// one stored.
class PlayerSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_.openInMemory();
        Prefs::use(&store_);
    }
    // Prefs holds a plain pointer to a member of this fixture, so it must let go before the
    // fixture is destroyed.
    void TearDown() override { Prefs::use(nullptr); }

    // The controls an action has in the bindings the input system would get.
    static std::vector<ActionControl> bound(const engine::InputBindings& b,
                                            std::string_view action) {
        // Keeps the order of the bindings, one entry per control. An action with no control gives
        // an empty list.
        std::vector<ActionControl> out;
        for (const engine::ActionBinding& a : b.actions)
            if (a.action == action) out.push_back(a.control);
        return out;
    }
    // The result points into b, so b must outlive it. The axis must have a key binding, since the
    // search result is dereferenced unchecked; the source test skips other bindings of the same
    // axis.
    static const engine::AxisBinding& firstKeys(const engine::InputBindings& b,
                                                std::string_view axis) {
        return *std::find_if(b.axes.begin(), b.axes.end(), [&](const engine::AxisBinding& a) {
            return a.axis == axis && a.source == engine::AxisSource::Keys;
        });
    }

    engine::SettingsStore store_;
};

TEST_F(PlayerSettingsTest, AFreshStoreGivesTheDefaultsAndWritesNothing) {
    PlayerSettings s;
    EXPECT_FLOAT_EQ(s.lookSensitivity(), 2.0f);
    EXPECT_FLOAT_EQ(s.fieldOfView(), 65.0f);
    EXPECT_FLOAT_EQ(s.volume(Setting::MasterVolume), 1.0f);
    EXPECT_TRUE(s.isOn(Setting::VSync));
    EXPECT_FALSE(s.isOn(Setting::Captions)) << "captions are off by default";
    EXPECT_FALSE(s.isOn(Setting::ColourBlindMarkers));
    EXPECT_EQ(s.resolution().width, 1280);
    EXPECT_EQ(s.resolution().height, 720);
    // Zero means no cap, which the screen shows as UNCAPPED.
    EXPECT_EQ(s.frameCap(), 0);
    EXPECT_TRUE(s.bindingsAreDefault());
    // chosen() tells a stored choice from a default, which value() alone cannot do.
    EXPECT_FALSE(s.chosen(Setting::LookSensitivity)) << "the mouse look's own stands";
    EXPECT_FALSE(s.chosen(Setting::FieldOfView));
    // Checked last, so it covers the reads above as well as the construction.
    EXPECT_EQ(store_.size(), 0u);
}

TEST_F(PlayerSettingsTest, ValuesAreHeldToTheirRangesAndChoices) {
    struct Case {
        Setting id;
        float given;
        float held;
    };
    // Choices are held as an index, so 99 for the resolution falls back to 5, the last of six.
    // Toggles are held to 0 or 1, so 7 becomes 1.
    const Case cases[] = {
        {Setting::LookSensitivity, 3.37f, 3.37f},  // a slider sets any value in range
        {Setting::LookSensitivity, 0.0f, 0.5f},   {Setting::LookSensitivity, 99.0f, 10.0f},
        {Setting::FieldOfView, 20.0f, 50.0f},     {Setting::FieldOfView, 200.0f, 110.0f},
        {Setting::MasterVolume, -5.0f, 0.0f},     {Setting::InvertY, 7.0f, 1.0f},
        {Setting::Resolution, 99.0f, 5.0f},  // the last of six
        {Setting::FrameCap, -3.0f, 0.0f},
    };
    PlayerSettings s;
    for (const Case& c : cases) {
        s.set(c.id, c.given);
        EXPECT_FLOAT_EQ(s.value(c.id), c.held) << game::infoOf(c.id).name << " given " << c.given;
    }
    // The table left this at 110, not at the default 65, so a NaN that reset the value would be
    // caught as well.
    const float before = s.value(Setting::FieldOfView);
    s.set(Setting::FieldOfView, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(s.value(Setting::FieldOfView), before) << "a NaN changes nothing";
}

TEST_F(PlayerSettingsTest, StepsFlipToggleMoveAlongTheGridAndCycleChoices) {
    PlayerSettings s;
    s.step(Setting::Captions, +1);
    EXPECT_TRUE(s.isOn(Setting::Captions));
    s.step(Setting::Captions, -1);
    EXPECT_FALSE(s.isOn(Setting::Captions));

    // Marks lie 0.5 apart. From 3.37, between marks, a step up lands on 3.5 rather than adding
    // 0.5; from 3.5, on a mark, a step down goes to 3.0.
    s.set(Setting::LookSensitivity, 3.37f);
    s.step(Setting::LookSensitivity, +1);
    EXPECT_FLOAT_EQ(s.lookSensitivity(), 3.5f) << "to the next mark, not 3.87";
    s.step(Setting::LookSensitivity, -1);
    EXPECT_FLOAT_EQ(s.lookSensitivity(), 3.0f);
    s.set(Setting::LookSensitivity, 10.0f);
    s.step(Setting::LookSensitivity, +1);
    EXPECT_FLOAT_EQ(s.lookSensitivity(), 10.0f) << "held at the top";

    // The cap starts at the first choice, 0, so one step back wraps to the last, 240. Ranges such
    // as the look sensitivity stop at their ends instead.
    s.step(Setting::FrameCap, -1);
    EXPECT_EQ(s.frameCap(), 240) << "choices wrap round";
    s.step(Setting::FrameCap, +1);
    EXPECT_EQ(s.frameCap(), 0);
}

TEST_F(PlayerSettingsTest, TheScreenShowsValuesInAPlayersWords) {
    PlayerSettings s;
    // Set in percent, although volume() answers as a fraction, 1.0 by default.
    s.set(Setting::MasterVolume, 80.0f);
    s.set(Setting::LookSensitivity, 2.5f);
    s.set(Setting::FieldOfView, 90.0f);
    s.set(Setting::Resolution, 3.0f);
    // The bytes after 90 are the degree sign in UTF-8. The last three settings were not touched
    // above, so they show their defaults.
    const std::pair<Setting, std::string> cases[] = {
        {Setting::MasterVolume, "80%"},
        {Setting::LookSensitivity, "2.5"},
        {Setting::FieldOfView, "90\xC2\xB0"},
        {Setting::Resolution, "1920 x 1080"},
        {Setting::FrameCap, "UNCAPPED"},
        {Setting::VSync, "ON"},
        {Setting::InvertY, "OFF"},
    };
    for (const auto& [id, words] : cases) EXPECT_EQ(s.display(id), words) << game::infoOf(id).name;
}

TEST_F(PlayerSettingsTest, ChangesAreStoredUnderTheirOwnKeysAndReadBackByTheNextRun) {
    {
        // The inner scope ends this model before the store is examined, so the next one can learn
        // its values only from there.
        PlayerSettings s;
        // Only the change in the revision matters, not its starting number: it must grow on a real
        // change and stay put when the same value is set again.
        const std::uint64_t r = s.revision();
        s.set(Setting::FieldOfView, 90.0f);
        EXPECT_GT(s.revision(), r);
        const std::uint64_t again = s.revision();
        s.set(Setting::FieldOfView, 90.0f);
        EXPECT_EQ(s.revision(), again) << "the same value is no change";
        s.set(Setting::Resolution, 3.0f);
        s.set(Setting::FrameCap, 2.0f);
        s.set(Setting::Captions, 1.0f);
        s.set(Setting::LookSensitivity, 3.37f);
    }
    EXPECT_EQ(store_.getString("Settings.FieldOfView"), "90");
    // Choices are stored by what they mean, not by index: index 3 as 1920x1080 and index 2 as 60.
    // Reordering a list would then not alter a player's saved choice.
    EXPECT_EQ(store_.getString("Settings.Resolution"), "1920x1080");
    EXPECT_EQ(store_.getString("Settings.FrameCap"), "60");
    EXPECT_EQ(store_.getString("Settings.Captions"), "1");
    // 3.37 is 33.7 tenths, rounded to 34, so the next run reads 3.4 and the second decimal is
    // lost.
    EXPECT_EQ(store_.getInt("Sensitivity"), 34) << "the sliders' key, in tenths";
    PlayerSettings next;
    EXPECT_FLOAT_EQ(next.fieldOfView(), 90.0f);
    EXPECT_EQ(next.resolution().width, 1920);
    EXPECT_EQ(next.frameCap(), 60);
    EXPECT_TRUE(next.isOn(Setting::Captions));
    EXPECT_FLOAT_EQ(next.lookSensitivity(), 3.4f);
    EXPECT_TRUE(next.chosen(Setting::LookSensitivity));
    EXPECT_FALSE(next.chosen(Setting::VSync));
    next.resetValues();
    EXPECT_FLOAT_EQ(next.fieldOfView(), 65.0f);
    // A new model sees the default too, so the reset reached the store and not just the model in
    // memory.
    EXPECT_EQ(PlayerSettings().fieldOfView(), 65.0f);
}

TEST_F(PlayerSettingsTest, AnUnreadableValueIsLoggedWithItsKeyAndTheDefaultUsed) {
    // Written before the model is built, because the model reads the store as it starts.
    store_.setString("Settings.FieldOfView", "wide");
    store_.setString("Settings.Resolution", "800x600");
    store_.setString("Settings.Bind.Jump", "Space Bogus");
    store_.setInt("Settings.Captions", 1);  // an int where text belongs reads as ""
    // Has to exist before the model, or the complaints made while loading would be missed.
    testsupport::LogLines log;
    PlayerSettings s;
    EXPECT_FLOAT_EQ(s.fieldOfView(), 65.0f);
    EXPECT_EQ(s.resolution().width, 1280);
    EXPECT_FALSE(s.isOn(Setting::Captions));
    EXPECT_EQ(s.controls("Jump"), std::vector{ActionControl::ofKey(Key::Space)});
    EXPECT_EQ(log.count("Settings.FieldOfView holds \"wide\""), 1);
    EXPECT_EQ(log.count("Settings.Resolution holds \"800x600\""), 1);
    EXPECT_EQ(log.count("Settings.Bind.Jump holds \"Space Bogus\""), 1);
    EXPECT_EQ(store_.getString("Settings.FieldOfView"), "wide") << "what was stored is kept";
}

TEST_F(PlayerSettingsTest, BindingAControlTakesItFromTheActionThatHadIt) {
    PlayerSettings s;
    ASSERT_TRUE(s.bind("Jump", ActionControl::ofKey(Key::R)));
    EXPECT_EQ(s.controls("Jump"), std::vector{ActionControl::ofKey(Key::R)});
    EXPECT_TRUE(s.controls("Reload").empty()) << "R was Reload's";
    // These bytes are a long dash in UTF-8, shown for an action that has no control.
    EXPECT_EQ(s.controlsText("Reload"), "\xE2\x80\x94");
    const engine::InputBindings b = s.inputBindings();
    EXPECT_EQ(bound(b, "Jump"), std::vector{ActionControl::ofKey(Key::R)});
    EXPECT_TRUE(bound(b, "Reload").empty());
    EXPECT_EQ(store_.getString("Settings.Bind.Jump"), "R");
    // "none" records that the action lost its control, while an empty entry means the default
    // applies. Without the difference, the next run would give R back to Reload while Jump also
    // holds it.
    EXPECT_EQ(store_.getString("Settings.Bind.Reload"), "none");

    // Melee has two controls; binding one leaves it that one.
    ASSERT_TRUE(s.bind("Melee", ActionControl::ofButton(MouseButton::X1)));
    EXPECT_EQ(s.controlsText("Melee"), "Mouse 4");
    // Takes R back from Jump. Reload then matches its default again, so its entry empties instead
    // of storing "R".
    ASSERT_TRUE(s.bind("Reload", ActionControl::ofKey(Key::R)));
    EXPECT_TRUE(s.controls("Jump").empty());
    EXPECT_EQ(store_.getString("Settings.Bind.Reload"), "") << "back at its default";

    s.resetBindings();
    EXPECT_TRUE(s.bindingsAreDefault());
    EXPECT_EQ(s.controlsText("Melee"), "T / Mouse middle");
    EXPECT_EQ(store_.getString("Settings.Bind.Jump"), "");
}

TEST_F(PlayerSettingsTest, MovementDirectionsRebindTheirKeyAndRefuseMouseButtons) {
    PlayerSettings s;
    EXPECT_EQ(s.controlsText("MoveForward"), "W");
    // A movement direction is one end of a key axis, which holds a Key, so a mouse button has no
    // place there. An unknown action name is refused in the same way.
    EXPECT_FALSE(s.bind("MoveForward", ActionControl::ofButton(MouseButton::Left)));
    EXPECT_FALSE(s.bind("Teleport", ActionControl::ofKey(Key::T)));
    ASSERT_TRUE(s.bind("MoveForward", ActionControl::ofKey(Key::I)));
    // A control is taken from its former owner even when one side is a movement direction and the
    // other an action.
    ASSERT_TRUE(s.bind("MoveLeft", ActionControl::ofKey(Key::E)));  // E was LeanRight's
    const engine::InputBindings b = s.inputBindings();
    EXPECT_EQ(firstKeys(b, "Vertical").positive, Key::I);
    // Only the bound end of the axis changes; the opposite direction keeps S.
    EXPECT_EQ(firstKeys(b, "Vertical").negative, Key::S);
    EXPECT_EQ(firstKeys(b, "Horizontal").negative, Key::E);
    EXPECT_TRUE(bound(b, "LeanRight").empty());
    PlayerSettings next;
    EXPECT_EQ(next.controlsText("MoveForward"), "I");
    EXPECT_EQ(next.controlsText("MoveLeft"), "E");
}

TEST_F(PlayerSettingsTest, InvertYTurnsTheMouseYAxisOver) {
    PlayerSettings s;
    // Fetches the bindings anew on each call, since an earlier copy would not show a later change.
    // The scale is returned by value because the bindings are local.
    auto mouseY = [&] {
        const engine::InputBindings b = s.inputBindings();
        return std::find_if(b.axes.begin(), b.axes.end(),
                            [](const engine::AxisBinding& a) {
                                return a.source == engine::AxisSource::MouseY;
                            })
            ->scale;
    };
    EXPECT_GT(mouseY(), 0.0f);
    s.set(Setting::InvertY, 1.0f);
    // Inverting flips only the sign; the size of the scale stays the same.
    EXPECT_FLOAT_EQ(mouseY(), -engine::kMouseAxisScale);
}

TEST_F(PlayerSettingsTest, EveryActionOfTheDefaultSetCanBeRebound) {
    // Checked one way only: each default action must be in the list, while the list may hold
    // further entries.
    const auto& actions = PlayerSettings::bindableActions();
    for (const engine::ActionBinding& b : engine::defaultInputBindings().actions)
        EXPECT_NE(std::find(actions.begin(), actions.end(), b.action), actions.end()) << b.action;
    // Expected labels put a space before an inner capital or digit and write later words in lower
    // case.
    EXPECT_EQ(PlayerSettings::bindingLabel("MoveForward"), "Move forward");
    EXPECT_EQ(PlayerSettings::bindingLabel("Weapon3"), "Weapon 3");
    EXPECT_EQ(PlayerSettings::bindingLabel("CameraToggle"), "Camera toggle");
}

}  // namespace
