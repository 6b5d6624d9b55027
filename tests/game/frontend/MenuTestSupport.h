#pragma once
// The real "Menu" scene in a real game (its settings store in a temporary data directory),
// with a stand-in gameplay scene for the loads that a mission button starts.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "apps/sortie/Game.h"
#include "engine/core/World.h"
#include "engine/platform/Clock.h"
#include "engine/platform/LogSinks.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/frontend/MenuScr.h"
#include "game/monetisation/DailyRewardSystem.h"

namespace menutest {

using namespace engine;

inline std::filesystem::path menuScene() {
    return std::filesystem::path(SORTIE_SOURCE_DIR) / "assets/scenes/Menu.scene.json";
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = std::filesystem::path(::testing::TempDir()) /
               ("menu-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(data);
        Clock::setTicks(kNoon);
        Platform::resetOpenedUrls();
        Platform::clearQuitRequest();
        startGame();
    }
    void TearDown() override {
        game.reset();
        Clock::useSystemTime();
        Platform::clearQuitRequest();
    }

    // A fresh game on the same data directory, as a player's next launch.
    void startGame() {
        game.reset();
        sortie::GameOptions o;
        o.dataDir = data;
        o.assetsDir = std::filesystem::path(SORTIE_SOURCE_DIR) / "tests/game/frontend/fixtures";
        o.seed = 1;
        o.logToStderr = false;
        game = std::make_unique<sortie::Game>(o);
    }
    // Loads the menu and runs its first frame (the start-ups).
    void openMenu() {
        ASSERT_TRUE(game->loadSceneFile(menuScene()));
        frame();
    }
    void frame() { game->frame(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    game::MenuScr& menu() { return *game->world().findObjectOfType<game::MenuScr>(); }
    game::DailyRewardSystem& daily() {
        return *game->world().findObjectOfType<game::DailyRewardSystem>();
    }
    GameObject& object(const std::string& path) {
        GameObject* go = game->world().findPath(path);
        if (!go) ADD_FAILURE() << "no object " << path;
        return *go;
    }
    bool click(GameObject* o) { return o && UiSystem::click(*o); }
    bool click(const std::string& path) { return click(&object(path)); }
    static bool shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }
    static bool on(const Ref<GameObject>& o) { return o && o->activeSelf(); }
    static bool interactable(const Ref<GameObject>& o) {
        const Button* b = o ? o->getComponent<Button>() : nullptr;
        return b && b->interactable();
    }
    static float fill(const Ref<GameObject>& o) { return o->getComponent<Image>()->fillAmount(); }
    static std::string text(const Ref<Text>& t) { return t ? t->text() : "(none)"; }
    // Click-sound copies made since the last call (each plays and removes itself).
    int newClickSounds() {
        int live = 0;
        game->world().visitObjects(false, [&](const GameObject& go) {
            live += go.name() == "ClickSound(Clone)" ? 1 : 0;
            return true;
        });
        const int made = live - liveClicks_;
        liveClicks_ = live;
        return made;
    }
    int liveClicks_ = 0;

    // 2026-06-01 12:00 local: a frozen clock, so every run sees the same moments.
    static constexpr std::int64_t kNoon = 639'159'120'000'000'000;

    std::filesystem::path data;
    std::unique_ptr<sortie::Game> game;
    LogCapture log;
};

}  // namespace menutest
