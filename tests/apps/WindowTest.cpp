// What the window shows, read back pixel by pixel (offscreen GL: no display needed).
#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "AppTestTypes.h"
#include "apps/sortie/DisplaySettings.h"
#include "apps/sortie/Game.h"
#include "apps/sortie/SceneView.h"
#include "engine/window/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Slider.h"
#include "engine/window/Window.h"
#include "game/settings/PlayerSettings.h"

namespace apptest {
namespace {

using namespace engine;

struct Pixel {
    int r, g, b;
};

TEST(Window, DrawsTheUiModelAsAPlayerSeesIt) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);  // never a window on the tester's screen
#if defined(__SANITIZE_ADDRESS__)
    // Mesa keeps allocations of its own past exit (and unloads the modules that made them).
    __lsan_disable();
#endif
    std::unique_ptr<Window> window = Window::open("test", 640, 360);
    if (!window) GTEST_SKIP() << "no GL context on this machine";
    sortie::GameOptions o;
    o.assetsDir = fixtureAssets();
    o.dataDir = ::testing::TempDir() + "/window";
    o.logToStderr = false;
    sortie::Game game(o);
    ASSERT_TRUE(game.loadScene("Picture"));
    Renderer renderer(std::filesystem::path(SORTIE_SOURCE_DIR) / "assets/fonts");
    const Vec2 size = window->drawableSize();
    sortie::drawWorld(renderer, game.world(), size);
    renderer.endFrame();
    int w = 0, h = 0;
    const std::vector<std::uint8_t> px = window->readPixels(w, h);
    ASSERT_EQ(w, 640);
    auto at = [&](int x, int yFromTop) {
        const std::size_t i = (static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
        return Pixel{px[i], px[i + 1], px[i + 2]};
    };
    const Pixel left = at(100, 180);
    EXPECT_GT(left.r, 240);
    EXPECT_LT(left.g, 20);
    // The bar fills half of its width: green on the left, background on the right.
    EXPECT_GT(at(340, 300).g, 240);
    EXPECT_LT(at(620, 300).g, 60);
    // Some of the label's letters are white.
    int white = 0;
    for (int y = 40; y < 140; ++y)
        for (int x = 330; x < 630; ++x)
            if (const Pixel p = at(x, y); p.r > 200 && p.g > 200 && p.b > 200) ++white;
    EXPECT_GT(white, 300);
}

TEST(Window, DrawsASliderWithItsFillAndHandle) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    std::unique_ptr<Window> window = Window::open("test", 640, 360);
    if (!window) GTEST_SKIP() << "no GL context on this machine";
    sortie::GameOptions o;
    o.assetsDir = fixtureAssets();
    o.dataDir = ::testing::TempDir() + "/window-slider";
    o.logToStderr = false;
    sortie::Game game(o);
    ASSERT_TRUE(game.loadScene("Picture"));
    // A dark track across the middle of the screen, a quarter of the way along, over the picture.
    GameObject& canvas = game.world().createObject("Over");
    Canvas& over = canvas.addComponent<Canvas>();
    over.setSortingOrder(1);
    over.setReferenceResolution({640.0f, 360.0f});
    GameObject& track = game.world().createObject("Track", &canvas.transform());
    Rect& r = track.addComponent<Rect>();
    r.setSizeDelta({400.0f, 20.0f});
    track.addComponent<Image>().setColor(Color(0.0f, 0.0f, 0.0f, 1.0f));
    Slider& slider = track.addComponent<Slider>();
    slider.setValueWithoutNotify(0.25f);

    Renderer renderer(std::filesystem::path(SORTIE_SOURCE_DIR) / "assets/fonts");
    sortie::drawWorld(renderer, game.world(), window->drawableSize());
    renderer.endFrame();
    int w = 0, h = 0;
    const std::vector<std::uint8_t> px = window->readPixels(w, h);
    ASSERT_EQ(w, 640);
    auto at = [&](int x, int yFromTop) {
        const std::size_t i = (static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
        return Pixel{px[i], px[i + 1], px[i + 2]};
    };
    // The track runs from x 120 to 520: filled (gold) to 220, the handle there, dark beyond.
    const Pixel fill = at(160, 180);
    EXPECT_GT(fill.r, 200);
    EXPECT_GT(fill.g, 120);
    EXPECT_LT(fill.b, 60);
    const Pixel handle = at(220, 180);
    EXPECT_GT(handle.b, 180) << "the handle is light, not gold";
    const Pixel rest = at(400, 180);
    EXPECT_LT(rest.r + rest.g + rest.b, 30);
    // The handle stands out of the track: above the track's top edge at the value.
    EXPECT_GT(at(220, 168).b, 180);
    EXPECT_LT(at(400, 168).b, 60) << "the picture there is red or green, not light";
}

TEST(Window, TakesTheFrameRateDisplayAndResolutionFromThePlayersSettings) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    // At the default resolution, so applying the settings leaves the drawn size as it is.
    std::unique_ptr<Window> window = Window::open("test", 1280, 720);
    if (!window) GTEST_SKIP() << "no GL context on this machine";
    sortie::GameOptions o;
    o.assetsDir = fixtureAssets();
    o.dataDir = ::testing::TempDir() + "/window-display";
    o.logToStderr = false;
    sortie::Game game(o);
    ASSERT_TRUE(game.loadScene("Picture"));
    game::PlayerSettings& settings = game::PlayerSettings::of(game.world());
    sortie::DisplaySettings display;

    // The frame-rate display darkens the top-left corner of the picture's red half when on.
    Renderer renderer(std::filesystem::path(SORTIE_SOURCE_DIR) / "assets/fonts");
    auto cornerRed = [&] {
        const Vec2 size = window->drawableSize();
        sortie::drawWorld(renderer, game.world(), size);
        display.drawFrameRate(renderer, size);
        renderer.endFrame();
        int w = 0, h = 0;
        const std::vector<std::uint8_t> px = window->readPixels(w, h);
        return static_cast<int>(px[(12 * static_cast<std::size_t>(w) + 12) * 4]);
    };
    settings.set(game::Setting::Resolution, 0.0f);
    EXPECT_GT(cornerRed(), 240);
    settings.set(game::Setting::FrameRate, 1.0f);
    display.apply(*window, settings);
    const int shaded = cornerRed();
    EXPECT_GT(shaded, 60) << "red under a translucent box";
    EXPECT_LT(shaded, 160);

    // The window takes the chosen size (offscreen, the drawable reports it; nothing is drawn at
    // it here).
    settings.set(game::Setting::Resolution, 2.0f);  // 1600 x 900
    display.apply(*window, settings);
    EXPECT_EQ(window->drawableSize(), Vec2(1600.0f, 900.0f));
    EXPECT_FALSE(window->fullscreen());
}

}  // namespace
}  // namespace apptest
