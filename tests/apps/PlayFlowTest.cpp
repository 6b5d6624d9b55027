// Handing control between play and panels in the windowed game: what holds the view, what Esc,
// focus loss, Tab and Enter do. Driven on the real Episode 1 scene, headless.
#include "apps/sortie/PlayFlow.h"

#include <gtest/gtest.h>

#include "apps/sortie/Game.h"
#include "tests/support/TestSupport.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "game/mission/GameStat.h"
#include "game/settings/PlayerSettings.h"
#include "game/settings/SettingsScreen.h"

namespace {

using engine::Key;

constexpr engine::Vec2 kScreen{1280.0f, 720.0f};

class PlayFlowTest : public ::testing::Test {
protected:
    PlayFlowTest() : game_(options(data_)) {}

    static sortie::GameOptions options(const testsupport::TempDir& data) {
        sortie::GameOptions o;
        o.logToStderr = false;
        o.dataDir = data.path();  // a fresh player, never the user's own store
        return o;
    }
    void SetUp() override {
        ASSERT_TRUE(game_.loadScene("GamePlayEpisode1"));
        stat_ = game_.world().findObjectOfType<game::GameStat>();
        ASSERT_NE(stat_, nullptr);
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            game_.frame();
            flow_.refresh(game_.world(), kScreen, false);
        }
    }
    bool key(Key k) {
        const bool taken = flow_.onKey(game_.world(), k, true);
        flow_.onKey(game_.world(), k, false);
        flow_.refresh(game_.world(), kScreen, false);
        return taken;
    }
    std::string focused() const {
        const engine::GameObject* b = flow_.focusedButton();
        return b ? b->name() : "(none)";
    }

    testsupport::TempDir data_;
    sortie::Game game_;
    sortie::PlayFlow flow_;
    game::GameStat* stat_ = nullptr;
};

TEST_F(PlayFlowTest, EscPausesAndResumesAndKeysWalkThePausePanel) {
    ASSERT_TRUE(flow_.inPlay());
    EXPECT_FALSE(flow_.viewBlocked());
    EXPECT_FALSE(key(Key::Space)) << "Space jumps in play";
    EXPECT_EQ(flow_.focusedButton(), nullptr);

    EXPECT_TRUE(key(Key::Escape));
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_TRUE(stat_->PausePanel->activeInHierarchy());
    EXPECT_TRUE(flow_.viewBlocked());
    EXPECT_FALSE(flow_.inPlay());
    EXPECT_EQ(flow_.hiddenCrosshair(), stat_->Crosshair.get());
    EXPECT_EQ(focused(), "ResumeButton");
    key(Key::Tab);
    EXPECT_EQ(focused(), "RetryButton");
    key(Key::Up);
    key(Key::Up);
    EXPECT_EQ(focused(), "AutoFireButton");
    key(Key::Down);
    EXPECT_EQ(focused(), "ResumeButton");

    EXPECT_TRUE(key(Key::Enter));  // presses Resume
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(stat_->PausePanel->activeInHierarchy());
    EXPECT_FALSE(flow_.viewBlocked());

    key(Key::Escape);
    EXPECT_TRUE(stat_->PausePanel->activeInHierarchy());
    key(Key::Escape);
    EXPECT_FALSE(stat_->PausePanel->activeInHierarchy());
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(PlayFlowTest, LosingFocusPausesOnlyAMissionInPlay) {
    flow_.onFocusLost(game_.world());
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_TRUE(stat_->PausePanel->activeInHierarchy());
    frames(1);
    // Already paused: losing focus again changes nothing, and Esc resumes.
    flow_.onFocusLost(game_.world());
    key(Key::Escape);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(PlayFlowTest, AResultsPanelHoldsTheViewWithNextAsItsDefault) {
    stat_->CompletePanel->setActive(true);
    frames(1);
    EXPECT_TRUE(flow_.viewBlocked());
    EXPECT_FALSE(flow_.inPlay());
    EXPECT_EQ(focused(), "NextButton");
    // Esc does not pause over the results; a focus loss does not either.
    EXPECT_FALSE(key(Key::Escape));
    flow_.onFocusLost(game_.world());
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(stat_->PausePanel->activeInHierarchy());
}

TEST_F(PlayFlowTest, AMenuFreesTheCursorAndEnterPressesItsFirstButton) {
    ASSERT_TRUE(game_.loadScene("Menu"));
    flow_.refresh(game_.world(), kScreen, false);
    EXPECT_TRUE(flow_.viewBlocked());
    EXPECT_FALSE(flow_.inPlay());
    EXPECT_FALSE(key(Key::Escape));
    // Its buttons are the screen's; Enter presses the way forward (play, which goes on with the
    // campaign's next mission).
    EXPECT_EQ(focused(), "PlayButton");
    int pressed = 0;
    flow_.focusedButton()->getComponent<engine::Button>()->onClick().addListener(
        [&](const engine::Value&) { ++pressed; });
    EXPECT_TRUE(key(Key::Enter));
    EXPECT_EQ(pressed, 1);
}

TEST_F(PlayFlowTest, TheSettingsScreenOverThePausePanelWalksWithKeysAndEscClosesItFirst) {
    key(Key::Escape);
    engine::GameObject* open = game_.world().findPath("Canvas/PausePanel/SettingsButton");
    ASSERT_NE(open, nullptr);
    engine::UiSystem::click(*open);
    flow_.refresh(game_.world(), kScreen, false);
    auto* screen = game_.world().findObjectOfType<game::SettingsScreen>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->isOpen());
    EXPECT_EQ(focused(), "GeneralTab") << "the screen's buttons, not the pause panel's";
    key(Key::Tab);
    key(Key::Tab);
    EXPECT_EQ(focused(), "Decrease");  // the first row: mouse sensitivity
    key(Key::Tab);
    key(Key::Tab);
    EXPECT_EQ(focused(), "Toggle");  // the second: invert Y
    const auto& settings = game::PlayerSettings::of(game_.world());
    EXPECT_TRUE(key(Key::Enter));
    EXPECT_TRUE(settings.isOn(game::Setting::InvertY));
    key(Key::Space);  // Space presses too, and leaves the store as it found it
    EXPECT_FALSE(settings.isOn(game::Setting::InvertY));
    // Esc reaches the screen before the pause: it closes, the game stays paused.
    EXPECT_TRUE(game::SettingsScreen::takeKey(game_.world(), Key::Escape, true));
    EXPECT_FALSE(screen->isOpen());
    flow_.refresh(game_.world(), kScreen, false);
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_EQ(focused(), "ResumeButton");
}

}  // namespace
