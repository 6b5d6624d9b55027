#pragma once
// The phone that both ad platforms run on: their shared clock, the screen they draw adverts on,
// the full-screen advert that holds the game, the house advert inventory, and the controls and
// counters that the game runner, scenarios and tests use.
//
// Both platforms live in the process (as a phone's SDKs do) and run only on the main thread.
// Nothing happens between calls to update(): loads complete, full-screen adverts time out and
// events and result callbacks are delivered there, in the order they arose. The game runner
// calls update() once per frame with the unscaled frame time, before stepping the world, and
// does not step the world while fullScreenShowing() (the game is held behind the advert, as a
// phone holds an app).
//
// Timing is the device's own: seconds of update() time, unaffected by the game's time scale.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Types.h"
#include "engine/ui/ScreenRect.h"
#include "sdk/ads/AdTypes.h"
#include "sdk/ads/HouseAdverts.h"

namespace sdk::ads {

// What a renderer draws for one advert. Screen space as the engine's UI: pixels, origin
// bottom-left, y up.
struct AdView {
    AdFormat format = AdFormat::Banner;
    engine::ScreenRect rect;  // a banner: its size in dp x density at its position; else the screen
    HouseAdvert advert;
    std::string adUnitId;   // banners and interstitials
    std::string placement;  // videos
    bool testMode = false;  // the video service runs in test mode: label the advert as a test
    float secondsLeft =
        -1.0f;              // full screen: until it closes by itself; -1 never (the player must)
    bool closable = false;  // full screen: closeFullScreen() would close or skip it now
    // Full screen: where its two buttons are. A click-through is a press of the action button
    // only; the close button closes (or skips) when `closable`.
    engine::ScreenRect actionButton;
    engine::ScreenRect closeButton;
};

struct BannerOnScreen {
    AdSize size = AdSize::banner();
    AdPosition position = AdPosition::Top;
    std::string adUnitId;
    engine::ScreenRect rect;
};

class AdDevice {
public:
    struct Settings {
        float loadLatencySeconds = 0.5f;  // ad network: request to loaded (or failed); >= 0
        // Headless: an interstitial closes by itself after this long; <= 0: only the player
        // (closeFullScreen) closes it, as in the windowed game.
        float interstitialAutoCloseSeconds = 3.0f;
        float videoSeconds = 10.0f;  // video service: a video plays this long
        float videoSkippableAfterSeconds =
            0.0f;  // the player may skip once it has played this long
        // Video service: placements become ready this long after initialisation, and again this
        // long after each of their videos ends (while the network is reachable).
        float readinessDelaySeconds = 1.0f;
    };

    // A placement's readiness: Auto follows the rule above; On is ready whenever the service is
    // initialised (whatever the network); Off is never ready.
    enum class Readiness { Auto, On, Off };

    static AdDevice& get();
    // A fresh device for a new run: neither platform initialised, no adverts, nothing on screen,
    // counters at 0, default settings and screen. The inventory stays. Advert objects left from
    // before go inert.
    static void reset();

    // ---- the frame
    void update(float unscaledDt);
    bool fullScreenShowing() const;
    double now() const;  // seconds of update() time since the last reset

    // ---- settings and scenario controls
    Settings& settings();
    // The next load of the ad network fails with `message` (whatever else would happen).
    void failNextLoad(std::string message);
    void setPlacementReadiness(const std::string& placement, Readiness readiness);
    // Screen size in pixels and pixels per dp (banners are dp x density). Default 1280 x 720 at 1.
    void setScreen(engine::Vec2 pixels, float density);
    engine::Vec2 screenSize() const;
    float screenDensity() const;

    // ---- the player
    // Closes the interstitial on screen, or skips the video (once it may be skipped). False when
    // there is nothing to close or the video may not be skipped yet.
    bool closeFullScreen();
    // A tap on the full-screen advert: the interstitial reports leaving the application and its
    // advert's address opens (engine::Platform::openUrl). False when nothing is on screen.
    bool clickFullScreen();
    // A click at `point` on the full-screen advert, as a player's pointer: on its action button
    // it is a click-through (as clickFullScreen), on its close button it closes or skips the
    // advert when it may; anywhere else nothing happens. True when the click did something.
    bool clickFullScreenAt(engine::Vec2 point);
    // A tap at `point` (screen space): the top-most visible banner there opens its advert
    // (opening, leaving the application, closed). False when no banner is there.
    bool clickBanner(engine::Vec2 point);

    // ---- what is on screen, and counters since the last reset
    std::vector<AdView> views() const;  // banners in creation order, then the full-screen advert
    std::vector<BannerOnScreen> visibleBanners() const;  // loaded and not hidden, creation order
    int interstitialsShown() const;                      // ad network interstitials
    int videosShown() const;                             // video service showings, every placement
    int videosShown(std::string_view placement) const;
    int loadsRequested() const;    // ad network loads asked for (banners and interstitials)
    int readinessQueries() const;  // video service isReady() calls
    int liveAdverts() const;       // ad network advert objects not destroyed

    // ---- inventory
    // Reads the house adverts; on a problem logs one error line and keeps the adverts it had.
    bool loadInventory(const std::filesystem::path& file);
    void setInventory(HouseInventory inventory);
    const HouseInventory& inventory() const;

private:
    AdDevice() = default;
};

}  // namespace sdk::ads
