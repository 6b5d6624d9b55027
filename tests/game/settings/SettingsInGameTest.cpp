// The player's settings in a running game: the settings screen on the real scenes, what applies
// at once (controls, look, field of view, volumes), the pause panel's true toggle states, and
// rebinding that outlives the game.
#include <gtest/gtest.h>

#include "apps/sortie/Game.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/InputSystem.h"
#include "engine/prefs/SettingsStore.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/mission/GameStat.h"
#include "game/settings/MarkerPalette.h"
#include "game/settings/PlayerSettings.h"
#include "game/settings/SettingsScreen.h"
#include "kit/player/Effects.h"
#include "kit/player/MouseLook.h"
#include "kit/player/PlayerBody.h"
#include "tests/support/TestSupport.h"

namespace {

using engine::Key;
using game::Setting;

sortie::GameOptions optionsFor(const std::filesystem::path& dataDir = {}) {
    sortie::GameOptions o;
    o.logToStderr = false;
    o.dataDir = dataDir;
    return o;
}

// A game in a scene, with the scene's settings screen at hand; on a data directory of its own
// unless it is given one to share.
class InGame {
public:
    // Runs that are given the same dataDir share their settings; without one, ownDir keeps this
    // game apart. ownDir must stay declared before game: members are built in that order, this
    // initializer reads its path, and the directory then outlives the game. The checks here are
    // expectations because a fatal assertion cannot return from a constructor.
    explicit InGame(const std::string& scene, const std::filesystem::path& dataDir = {})
        : game(optionsFor(dataDir.empty() ? ownDir.path() : dataDir)) {
        game.settings().setString("Selected_Episode", "Episode1");
        EXPECT_TRUE(game.loadScene(scene));
        frames(2);
        screen = game.world().findObjectOfType<game::SettingsScreen>();
        EXPECT_NE(screen, nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game.frame();
    }
    // The key is down for one whole frame and up for the next, so input sampled once a frame sees
    // both the press and the release.
    void tap(Key k) {
        game.input().onKey(k, true);
        frames(1);
        game.input().onKey(k, false);
        frames(1);
    }
    // The path must exist: the expectation names a missing one, but the call still goes on to use
    // the pointer.
    engine::GameObject& object(const std::string& path) {
        engine::GameObject* go = game.world().findPath(path);
        EXPECT_NE(go, nullptr) << path;
        return *go;
    }
    std::string text(const std::string& path) {
        return object(path).getComponent<engine::Text>()->text();
    }
    // The typed settings of the loaded world, while game.settings() is the raw store in which the
    // tests look up saved keys.
    game::PlayerSettings& settings() { return game::PlayerSettings::of(game.world()); }

    testsupport::TempDir ownDir;
    sortie::Game game;
    game::SettingsScreen* screen = nullptr;
};

// Two games work on one directory in turn. The inner block ends the first before the second opens,
// so the second can know of J only through that directory.
TEST(SettingsInGame, RebindingOnTheScreenPersistsAcrossARestart) {
    testsupport::TempDir dir;
    {
        InGame menu("Menu", dir.path());
        ASSERT_NE(menu.screen, nullptr);
        menu.screen->Open();
        menu.screen->ShowControls();
        menu.screen->Rebind("Jump");
        menu.frames(1);
        EXPECT_EQ(menu.text("Canvas/SettingsScreen/Panel/Controls/Jump/Button/Label"),
                  game::SettingsScreen::kWaitingText);
        menu.tap(Key::J);
        EXPECT_EQ(menu.screen->waitingFor(), "");
        EXPECT_EQ(menu.text("Canvas/SettingsScreen/Panel/Controls/Jump/Button/Label"), "J");
        EXPECT_EQ(menu.game.settings().getString("Settings.Bind.Jump"), "J");
    }
    InGame mission("GamePlayEpisode1", dir.path());
    engine::InputSystem& input = mission.game.input();
    input.onKey(Key::J, true);
    mission.frames(1);
    EXPECT_TRUE(input.held("Jump")) << "J jumps in the next run";
    // J is let go first, so that a held Jump in the next check could come only from Space.
    input.onKey(Key::J, false);
    input.onKey(Key::Space, true);
    mission.frames(1);
    EXPECT_FALSE(input.held("Jump")) << "Space no longer does";
    input.onKey(Key::Space, false);

    // Reset to defaults: Space jumps again, in this run and the next.
    mission.screen->ResetBindings();
    mission.frames(1);
    input.onKey(Key::Space, true);
    mission.frames(1);
    EXPECT_TRUE(input.held("Jump"));
    EXPECT_EQ(mission.game.settings().getString("Settings.Bind.Jump"), "");
}

// Events go straight to the screen's static take functions here, not through a frame. The result
// says whether the screen used the event, and the last argument tells a press from a release. A
// waiting action is cancelled first; only an Esc with nothing waiting closes the screen.
TEST(SettingsInGame, EscCancelsAWaitingActionAndLeavesItsControl) {
    InGame menu("Menu");
    menu.screen->Open();
    menu.screen->Rebind("Reload");
    menu.frames(1);
    EXPECT_TRUE(game::SettingsScreen::takeKey(menu.game.world(), Key::Escape, true));
    EXPECT_EQ(menu.screen->waitingFor(), "");
    EXPECT_TRUE(menu.screen->isOpen()) << "the first Esc only cancels the wait";
    EXPECT_EQ(menu.settings().controlsText("Reload"), "R");
    EXPECT_TRUE(game::SettingsScreen::takeKey(menu.game.world(), Key::Escape, true));
    EXPECT_FALSE(menu.screen->isOpen());
    menu.screen->Open();
    menu.screen->Rebind("Reload");
    // Both releases are refused and leave the wait standing, as the X2 press proves: it is still
    // taken and becomes Reload's control.
    EXPECT_FALSE(game::SettingsScreen::takeKey(menu.game.world(), Key::W, false))
        << "a key held before the wait is let go in play";
    EXPECT_FALSE(
        game::SettingsScreen::takeMouseButton(menu.game.world(), engine::MouseButton::Left, false));
    EXPECT_TRUE(
        game::SettingsScreen::takeMouseButton(menu.game.world(), engine::MouseButton::X2, true));
    EXPECT_EQ(menu.settings().controlsText("Reload"), "Mouse 5");
    menu.screen->Close();
    EXPECT_FALSE(game::SettingsScreen::takeKey(menu.game.world(), Key::Escape, true))
        << "a closed screen takes nothing";
}

// One step on the screen is worth 5 for the field of view (65 to 70) and 0.5 for the look (6.5 to
// 7). Those changes are read after a frame, but the pause panel's slider is checked straight after
// the slide, so it must reach both the look and the setting within that call.
TEST(SettingsInGame, LookFieldOfViewAndControlsApplyFromTheNextFrame) {
    InGame mission("GamePlayEpisode1");
    engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 65.0f);
    mission.screen->Open();
    mission.screen->Increase("FieldOfView");
    mission.frames(1);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 70.0f);
    EXPECT_EQ(mission.text("Canvas/SettingsScreen/Panel/General/FieldOfView/Value"), "70\xC2\xB0");

    // The pause panel's slider moves the look as the mission always did, and now the setting too.
    auto* look = mission.game.world().findObjectOfType<kit::MouseLook>();
    ASSERT_NE(look, nullptr);
    engine::GameObject& slider = mission.object("Canvas/PausePanel/SensitivitySlider");
    mission.object("Canvas/PausePanel").setActive(true);
    engine::UiSystem::slide(slider, 6.5f);
    EXPECT_FLOAT_EQ(look->sensitivity, 6.5f);
    EXPECT_FLOAT_EQ(mission.settings().lookSensitivity(), 6.5f);
    mission.screen->Increase("LookSensitivity");
    mission.frames(1);
    EXPECT_FLOAT_EQ(look->sensitivity, 7.0f);
    EXPECT_FLOAT_EQ(slider.getComponent<engine::Slider>()->value(), 7.0f) << "the slider shows it";

    mission.screen->Increase("InvertY");
    mission.frames(1);
    // Inversion shows in the sign of the scale, so each axis fed by the mouse's Y is checked and
    // the others are passed over.
    for (const engine::AxisBinding& a : mission.game.input().bindings().axes)
        if (a.source == engine::AxisSource::MouseY) {
            EXPECT_LT(a.scale, 0.0f);
        }
}

// No frame runs after the two sets, so the values must reach the directory through the calls
// themselves or the game's end.
TEST(SettingsInGame, ANewRunStartsWithTheSettingsAndTheSliderShowsThem) {
    testsupport::TempDir dir;
    {
        InGame first("GamePlayEpisode1", dir.path());
        first.settings().set(Setting::LookSensitivity, 4.0f);
        first.settings().set(Setting::FieldOfView, 80.0f);
    }
    InGame next("GamePlayEpisode1", dir.path());
    EXPECT_FLOAT_EQ(next.game.world().findObjectOfType<kit::MouseLook>()->sensitivity, 4.0f);
    EXPECT_FLOAT_EQ(engine::Camera::main()->fieldOfView, 80.0f);
    EXPECT_FLOAT_EQ(
        next.object("Canvas/PausePanel/SensitivitySlider").getComponent<engine::Slider>()->value(),
        4.0f);
}

// The expected volume is the source's own times its group times the master: half with music at 50,
// then 0.5 × 0.5 = 0.25 with the master at 50 too. The scene's volume is read first, so the test
// does not depend on its number.
TEST(SettingsInGame, VolumesScaleEachSoundByItsGroupAndTheMasterAndComeBack) {
    InGame menu("Menu");
    engine::AudioSource* music = menu.object("Music").getComponent<engine::AudioSource>();
    ASSERT_NE(music, nullptr);
    const float base = music->volume;
    game::PlayerSettings& s = menu.settings();
    s.set(Setting::MusicVolume, 50.0f);
    menu.frames(1);
    EXPECT_FLOAT_EQ(music->volume, base * 0.5f);
    s.set(Setting::MasterVolume, 50.0f);
    menu.frames(1);
    EXPECT_FLOAT_EQ(music->volume, base * 0.25f);
    s.set(Setting::EffectsVolume, 0.0f);
    menu.frames(1);
    EXPECT_FLOAT_EQ(music->volume, base * 0.25f) << "music is not an effect";
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f) << "the sound switch is left alone";
    // Full settings must give base back. Multiplying the current volume in place would leave it at
    // a quarter here, so the unscaled volume has to be recoverable.
    s.set(Setting::MasterVolume, 100.0f);
    s.set(Setting::MusicVolume, 100.0f);
    s.set(Setting::EffectsVolume, 100.0f);
    menu.frames(1);
    EXPECT_FLOAT_EQ(music->volume, base);
}

// SetSound and SetMusic flip their state: on at first, off after one call, and sound on again
// after its second. A frame follows each change so the captions can catch up, which they must do
// even while the mission is paused.
TEST(SettingsInGame, ThePauseTogglesShowTheStateTheyAreInBesideTheirOwnLabels) {
    InGame mission("GamePlayEpisode1");
    auto* stat = mission.game.world().findObjectOfType<game::GameStat>();
    ASSERT_NE(stat, nullptr);
    stat->Pause();
    mission.frames(1);
    const std::string panel = "Canvas/PausePanel/";
    EXPECT_EQ(mission.text(panel + "SoundState"), "NOW ON");
    EXPECT_EQ(mission.text(panel + "MusicState"), "NOW ON");
    EXPECT_EQ(mission.text(panel + "TargetAssistCaption"), "TARGET ASSIST");
    stat->SetSound();
    stat->SetMusic();
    mission.frames(1);
    EXPECT_EQ(mission.text(panel + "SoundButton/Label"), "ON") << "the mission's own wording";
    EXPECT_EQ(mission.text(panel + "SoundState"), "NOW OFF") << "and the truth";
    EXPECT_EQ(mission.text(panel + "MusicState"), "NOW OFF");
    stat->SetSound();
    mission.frames(1);
    EXPECT_EQ(mission.text(panel + "SoundState"), "NOW ON");
}

}  // namespace

namespace {

TEST(SettingsInGame, ColourBlindMarkersRecolourTheHudMarksAndGiveTheScenesColoursBack) {
    InGame mission("GamePlayEpisode1");
    // Returns the colour by value, so the ones kept below do not change when the image is
    // recoloured.
    const auto colour = [&](const std::string& path) {
        return mission.object(path).getComponent<engine::Image>()->color();
    };
    const engine::Color damage = colour("Canvas/HUD/DamageLeft");
    const engine::Color headshot = colour("Canvas/HUD/HeadshotMarker");
    mission.screen->Increase("ColourBlindMarkers");
    mission.frames(1);
    const game::MarkerPalette& safe = game::colourBlindPalette();
    EXPECT_EQ(colour("Canvas/HUD/DamageLeft"), safe.damage);
    EXPECT_EQ(colour("Canvas/HUD/DamageBehind"), safe.damage);
    EXPECT_EQ(colour("Canvas/HUD/HeadshotMarker"), safe.headshot);
    mission.screen->Decrease("ColourBlindMarkers");
    mission.frames(1);
    EXPECT_EQ(colour("Canvas/HUD/DamageLeft"), damage);
    EXPECT_EQ(colour("Canvas/HUD/HeadshotMarker"), headshot);
}

}  // namespace

namespace {

// The store holds the sensitivity as a whole number, ten times the value: 5 from the slider plus
// one step of 0.5 is 5.5, saved as 55, and the mission turns it back into 5.5.
TEST(SettingsInGame, TheMenusSensitivitySliderAndTheScreenAreOneSetting) {
    testsupport::TempDir dir;
    {
        InGame menu("Menu", dir.path());
        engine::GameObject& slider = menu.object("Canvas/SettingsPanel/Sensitivity/Slider");
        menu.object("Canvas/SettingsPanel").setActive(true);
        engine::UiSystem::slide(slider, 5.0f);
        menu.frames(1);
        EXPECT_FLOAT_EQ(menu.settings().lookSensitivity(), 5.0f);
        menu.screen->Open();
        // No frame runs between Open and this read, so the label must be right as soon as Open
        // returns.
        EXPECT_EQ(menu.text("Canvas/SettingsScreen/Panel/General/LookSensitivity/Value"), "5");
        menu.screen->Increase("LookSensitivity");
        EXPECT_EQ(menu.game.settings().getInt("Sensitivity"), 55);
    }
    InGame mission("GamePlayEpisode1", dir.path());
    EXPECT_FLOAT_EQ(mission.game.world().findObjectOfType<kit::MouseLook>()->sensitivity, 5.5f);
}

}  // namespace

namespace {

// The player cannot be hurt and the fuse of 100 seconds far outlasts the frames run here, so no
// blast or death disturbs the caption before it has come and gone.
TEST(SettingsInGame, AGrenadeComingDownNearIsCaptionedOnceWithItsSide) {
    InGame mission("GamePlayEpisode1");
    auto* body = mission.game.world().findObjectOfType<kit::PlayerBody>();
    ASSERT_NE(body, nullptr);
    body->invulnerable = true;
    mission.settings().set(Setting::Captions, 1.0f);
    mission.frames(1);
    // A live grenade resting behind the player, well inside the caption range.
    const engine::Camera* eye = engine::Camera::main();
    ASSERT_NE(eye, nullptr);
    // The view direction is reversed, flattened and made unit length again, so a slight tilt of
    // the head changes neither the distance of 3 nor the height. The view must not be straight up
    // or down, which would leave nothing to normalize.
    engine::Vec3 back = -eye->transform().forward();
    back.y = 0.0f;
    engine::GameObject& g = mission.game.world().createObject("Grenade");
    g.transform().setPosition(body->transform().position() + glm::normalize(back) * 3.0f);
    g.addComponent<kit::ThrownGrenade>().fuseTime = 100.0f;
    mission.frames(2);
    const std::string captions = mission.text("Canvas/HUD/Captions");
    EXPECT_NE(captions.find("[Grenade landed, behind]"), std::string::npos) << captions;
    // Once: the line goes after its seconds and is not said again while the grenade lies there.
    mission.frames(4 * 60);
    EXPECT_EQ(mission.text("Canvas/HUD/Captions").find("Grenade"), std::string::npos);
}

}  // namespace
