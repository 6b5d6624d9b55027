// Pictures of the game as a player sees them, drawn with Mesa's software GL offscreen and read
// back. Each test checks properties that a broken renderer or asset would lose (a blank frame,
// an enemy that is not drawn where he stands, light without shadow, effects that never show),
// not exact pixels.
#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "apps/sortie/Game.h"
#include "apps/sortie/SceneView.h"
#include "engine/core/GameObject.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Math.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/window/Renderer.h"
#include "engine/window/Window.h"
#include "kit/player/Effects.h"
#include "kit/player/WeaponBehavior.h"

namespace {

using namespace engine;

constexpr int kWidth = 640;
constexpr int kHeight = 360;

struct Pixel {
    int r = 0, g = 0, b = 0;
    int luminance() const { return (r * 3 + g * 6 + b) / 10; }
};

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    Pixel at(int x, int yFromTop) const {
        x = std::clamp(x, 0, width - 1);
        yFromTop = std::clamp(yFromTop, 0, height - 1);
        const std::size_t i =
            (static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(width) +
             static_cast<std::size_t>(x)) *
            4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    // Colours told apart at 4 bits a channel.
    int distinctColours() const {
        std::vector<bool> seen(4096, false);
        int n = 0;
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            const int key = (rgba[i] >> 4) << 8 | (rgba[i + 1] >> 4) << 4 | (rgba[i + 2] >> 4);
            if (!seen[static_cast<std::size_t>(key)]) {
                seen[static_cast<std::size_t>(key)] = true;
                ++n;
            }
        }
        return n;
    }
    int meanLuminance(int x0, int y0, int x1, int y1) const {
        long sum = 0, n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x, ++n) sum += at(x, y).luminance();
        return n ? static_cast<int>(sum / n) : 0;
    }
};

class Screenshots : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);  // never a window on the tester's screen
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();  // Mesa keeps allocations of its own past exit
#endif
        window_ = Window::open("screenshots", kWidth, kHeight);
        if (!window_) GTEST_SKIP() << "no GL context on this machine";
        sortie::GameOptions o;
        o.dataDir = ::testing::TempDir() + "/screenshots-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(o.dataDir);
        o.logToStderr = false;
        o.offline = true;
        game_ = std::make_unique<sortie::Game>(o);
        renderer_ =
            std::make_unique<Renderer>(std::filesystem::path(SORTIE_SOURCE_DIR) / "assets/fonts");
    }

    World& world() {
        return game_->world();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) game_->frame();
    }

    // SORTIE_SCREENSHOT_DIR=DIR keeps every picture a test looked at, as TEST-N.png.
    Picture draw() {
        sortie::drawWorld(*renderer_, world(), window_->drawableSize());
        renderer_->endFrame();
        if (const char* dir = std::getenv("SORTIE_SCREENSHOT_DIR"))
            window_->savePng(std::string(dir) + "/" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                             std::to_string(pictures_++) + ".png");
        Picture p;
        p.rgba = window_->readPixels(p.width, p.height);
        return p;
    }

    // Where a world point lands on the picture (x, y from the top); false behind the camera.
    bool project(Vec3 point, int& x, int& y) {
        const Camera* c = Camera::main();
        if (!c) return false;
        const Vec4 clip =
            c->projection(static_cast<float>(kWidth) / kHeight) * c->view() * Vec4(point, 1.0f);
        if (clip.w <= 0.0f) return false;
        x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * kWidth);
        y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * kHeight);
        return true;
    }

    bool startMission(int level) {
        Prefs::SetInt("Selected_Level", level);
        Prefs::SetString("Selected_Episode", "Episode1");
        if (!game_->loadScene("GamePlayEpisode1")) return false;
        frames(3);
        return true;
    }

    std::unique_ptr<Window> window_;
    std::unique_ptr<sortie::Game> game_;
    std::unique_ptr<Renderer> renderer_;
    int pictures_ = 0;
};

TEST_F(Screenshots, TheSplashAndTheMenuAreDrawn) {
    ASSERT_TRUE(game_->loadScene("Splash"));
    frames(2);
    const Picture splash = draw();
    EXPECT_GT(splash.distinctColours(), 2) << "the splash is one colour";
    ASSERT_TRUE(game_->loadScene("Menu"));
    frames(2);
    const Picture menu = draw();
    EXPECT_GT(menu.distinctColours(), 8);
    // The middle of the menu holds its buttons: drawn pixels, not the backdrop alone.
    const Pixel backdrop = menu.at(2, kHeight - 3);
    int differ = 0;
    for (int y = kHeight / 3; y < kHeight * 2 / 3; ++y)
        for (int x = kWidth / 3; x < kWidth * 2 / 3; ++x)
            if (std::abs(menu.at(x, y).luminance() - backdrop.luminance()) > 20) ++differ;
    EXPECT_GT(differ, 500);
}

TEST_F(Screenshots, AMissionsFirstFrameShowsTheLevelTheHudAndTheEnemies) {
    ASSERT_TRUE(startMission(0));
    const Picture shot = draw();
    EXPECT_GT(shot.distinctColours(), 100) << "a lit, textured level has many colours";
    // The health bar (top left) is drawn green; the enemy counter (top middle) has white letters.
    int green = 0, white = 0;
    for (int y = 8; y < 22; ++y)
        for (int x = 20; x < 160; ++x)
            if (const Pixel p = shot.at(x, y); p.g > 150 && p.r < 120) ++green;
    for (int y = 4; y < 26; ++y)
        for (int x = kWidth / 2 - 40; x < kWidth / 2 + 40; ++x)
            if (const Pixel p = shot.at(x, y); p.r > 220 && p.g > 220 && p.b > 220) ++white;
    EXPECT_GT(green, 500);
    EXPECT_GT(white, 20);
    // Sky above, ground below: the top of the view is brighter and bluer than its bottom.
    EXPECT_GT(shot.at(kWidth / 2, 60).b, shot.at(kWidth / 2, kHeight - 20).b);

    // The middle soldier, ahead of the player, covers his own pixels: hidden, they change.
    GameObject* soldier = world().find("Soldier2");
    ASSERT_TRUE(soldier);
    int x = 0, y = 0;
    ASSERT_TRUE(project(soldier->transform().position() + Vec3(0, 1.15f, 0), x, y));
    ASSERT_TRUE(x > 0 && x < kWidth && y > 0 && y < kHeight);
    for (auto* skin : soldier->getComponentsInChildren<SkinnedMeshRenderer>())
        skin->setEnabled(false);
    const Picture without = draw();
    int changed = 0, n = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -2; dx <= 2; ++dx, ++n) {
            const Pixel a = shot.at(x + dx, y + dy), b = without.at(x + dx, y + dy);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 40) ++changed;
        }
    EXPECT_GT(changed, n / 2) << "the soldier at (" << x << ", " << y << ") is not drawn there";
    // What he covers is the enemies' warm khaki and skin, not the allies' blue or a colourless
    // grey: most of the pixels that change between his feet and his head are warm.
    int feetX = 0, feetY = 0, headX = 0, headY = 0;
    ASSERT_TRUE(project(soldier->transform().position(), feetX, feetY));
    ASSERT_TRUE(project(soldier->transform().position() + Vec3(0, 1.8f, 0), headX, headY));
    const int half = std::max(2, (feetY - headY) / 6);
    int covered = 0, warm = 0;
    for (int py = headY; py <= feetY; ++py)
        for (int px = feetX - half; px <= feetX + half; ++px) {
            const Pixel a = shot.at(px, py), b = without.at(px, py);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 40) continue;
            ++covered;
            if (a.r > a.b + 15) ++warm;
        }
    ASSERT_GT(covered, 10);
    EXPECT_GT(warm * 10, covered * 4) << warm << " warm of " << covered;
}

TEST_F(Screenshots, InThirdPersonThePlayersBodyStandsInFrontOfTheCamera) {
    ASSERT_TRUE(startMission(0));
    game_->input().scripted().tap("CameraToggle");
    frames(150);  // the orbit settles behind the player
    GameObject* player = world().find("FPS Player");
    ASSERT_TRUE(player);
    std::vector<SkinnedMeshRenderer*> body;
    for (auto* skin : player->getComponentsInChildren<SkinnedMeshRenderer>()) body.push_back(skin);
    ASSERT_FALSE(body.empty()) << "no body model shown in third person";
    const Picture shot = draw();
    for (auto* skin : body) skin->setEnabled(false);
    const Picture without = draw();
    int x = 0, y = 0;
    ASSERT_TRUE(project(player->transform().position(), x, y));
    int changed = 0;
    for (int dy = -20; dy <= 20; ++dy)
        for (int dx = -10; dx <= 10; ++dx) {
            const Pixel a = shot.at(x + dx, y + dy), b = without.at(x + dx, y + dy);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 40) ++changed;
        }
    EXPECT_GT(changed, 60) << "the player's body is not drawn at (" << x << ", " << y << ")";
}

TEST_F(Screenshots, ACratesShadowSideIsDarkerThanItsLitSide) {
    ASSERT_TRUE(startMission(6));
    // Mission 6's fifth cover is a crate ahead and to the right of the spawn: its left face
    // (-x) looks towards the sun and the camera, its front face (-z) away from the sun.
    GameObject* arena = world().find("Arena6");
    ASSERT_TRUE(arena);
    Transform* crate = nullptr;
    for (int i = 0; i < arena->transform().childCount(); ++i)
        if (arena->transform().child(i)->gameObject().name() == "Cover 5")
            crate = arena->transform().child(i);
    ASSERT_TRUE(crate);
    const Picture shot = draw();
    const Vec3 c = crate->position();
    int lx = 0, ly = 0, fx = 0, fy = 0;
    ASSERT_TRUE(project(c + Vec3(-1.0f, 0.0f, 0.3f), lx, ly));
    ASSERT_TRUE(project(c + Vec3(0.2f, 0.0f, -1.0f), fx, fy));
    const int lit = shot.meanLuminance(lx - 1, ly - 2, lx + 1, ly + 2);
    const int shaded = shot.meanLuminance(fx - 3, fy - 3, fx + 3, fy + 3);
    EXPECT_GT(lit, shaded + 15) << "lit face " << lit << ", shadow face " << shaded;
    // The crate casts its shadow on the ground towards the camera: the ground just in front
    // of it is darker than open ground beside it.
    int sx = 0, sy = 0, ox = 0, oy = 0;
    ASSERT_TRUE(project(c + Vec3(0.3f, -0.75f, -1.4f), sx, sy));
    ASSERT_TRUE(project(c + Vec3(-3.5f, -0.75f, -1.4f), ox, oy));
    EXPECT_LT(shot.meanLuminance(sx - 3, sy - 1, sx + 3, sy + 1) + 15,
              shot.meanLuminance(ox - 3, oy - 1, ox + 3, oy + 1));
}

TEST_F(Screenshots, AFirefightShowsFlashesSparksAndAnExplosion) {
    ASSERT_TRUE(startMission(0));
    const Picture before = draw();
    // The templates the player's guns copy when they fire, hit and throw.
    auto* rifle = world().find("M4 Carbine")
                      ? world().find("M4 Carbine")->getComponent<kit::WeaponBehavior>()
                      : nullptr;
    GameObject* grenadeWeapon = nullptr;
    for (auto* w : world().findObjectsOfType<kit::WeaponBehavior>(true))
        if (w->gameObject().name() == "Frag Grenade") grenadeWeapon = &w->gameObject();
    ASSERT_TRUE(rifle && rifle->impactEffect && grenadeWeapon);
    auto* grenade = grenadeWeapon->getComponent<kit::WeaponBehavior>()->projectile.get();
    ASSERT_TRUE(grenade && grenade->getComponent<kit::ThrownGrenade>());
    GameObject* explosionTemplate =
        grenade->getComponent<kit::ThrownGrenade>()->explosionEffect.get();
    ASSERT_TRUE(explosionTemplate);

    const Camera* camera = Camera::main();
    ASSERT_TRUE(camera);
    const Vec3 eye = camera->transform().position();
    const Vec3 ahead = camera->transform().forward();
    const Vec3 blast = eye + ahead * 9.0f + Vec3(-2.5f, -0.8f, 0.0f);
    instantiate(*explosionTemplate, blast, kQuatIdentity);
    frames(6);  // 0.1 s into the blast
    const Picture boom = draw();
    int x = 0, y = 0;
    ASSERT_TRUE(project(blast, x, y));
    // Fire and its light warm the region up, whatever was behind it.
    auto warmth = [&](const Picture& p) {
        long sum = 0;
        for (int dy = -12; dy <= 12; ++dy)
            for (int dx = -12; dx <= 12; ++dx)
                sum += p.at(x + dx, y + dy).r - p.at(x + dx, y + dy).b;
        return static_cast<int>(sum / (25 * 25));
    };
    EXPECT_GT(warmth(boom), warmth(before) + 30) << "no fireball at (" << x << ", " << y << ")";

    // A bullet's impact on the floor: sparks now, and a mark that stays after they are gone.
    // On the floor ahead and to the left, clear of the gun in the player's hands.
    const Vec3 hit = eye + Vec3(ahead.x, 0.0f, ahead.z) * 5.0f + Vec3(-1.5f, -eye.y + 0.01f, 0.0f);
    instantiate(*rifle->impactEffect, hit, math::lookRotation(kVecUp, kVecForward));
    frames(90);  // the blast, its smoke and the sparks are over; the decal stays for seconds
    const Picture after = draw();
    ASSERT_TRUE(project(hit, x, y));
    EXPECT_LT(after.meanLuminance(x - 1, y - 1, x + 1, y + 1) + 25,
              before.meanLuminance(x - 1, y - 1, x + 1, y + 1))
        << "no bullet mark at (" << x << ", " << y << ")";
}

TEST_F(Screenshots, TheResultsPanelCoversTheViewWithItsTitle) {
    ASSERT_TRUE(startMission(0));
    const Picture play = draw();
    GameObject* panel = world().find("Canvas");
    ASSERT_TRUE(panel);
    GameObject* results = nullptr;
    for (int i = 0; i < panel->transform().childCount(); ++i)
        if (panel->transform().child(i)->gameObject().name() == "CompletePanel")
            results = &panel->transform().child(i)->gameObject();
    ASSERT_TRUE(results);
    results->setActive(true);
    frames(1);
    const Picture shot = draw();
    EXPECT_LT(shot.meanLuminance(0, 40, kWidth - 1, kHeight - 1) + 30,
              play.meanLuminance(0, 40, kWidth - 1, kHeight - 1));
    int white = 0;  // "RESULTS" near the top
    for (int y = 30; y < 80; ++y)
        for (int x = kWidth / 2 - 100; x < kWidth / 2 + 100; ++x)
            if (const Pixel p = shot.at(x, y); p.r > 200 && p.g > 200 && p.b > 200) ++white;
    EXPECT_GT(white, 100);
}

}  // namespace
