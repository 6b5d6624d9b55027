/*
 * Drives banners and interstitials through the simulated ad device and checks their states, events
 * and screen positions. Time passes only when a test calls frames or seconds, which step the
 * device by 1/60 s, so loads and automatic closes fall on predictable frames. Calls such as loadAd
 * and show only start things; their events arrive in a later update. The shared listen helper
 * turns those events into text in one list, which is compared whole, so an extra or misplaced
 * event fails as well. Device and network state is global, so the fixture resets it around each
 * test.
 */
#include <gtest/gtest.h>

#include "AdTestSupport.h"
#include "engine/platform/Platform.h"

namespace adstest {
namespace {

using Strings = std::vector<std::string>;

class AdNetworkTest : public AdDeviceTest {
protected:
    // The base SetUp has to run first: it resets the device, and a reset also undoes initialize.
    void SetUp() override {
        AdDeviceTest::SetUp();
        device().settings().loadLatencySeconds = 0.5f;
        AdNetwork::initialize("app-1");
    }
};

TEST_F(AdNetworkTest, ALoadCompletesAfterTheLatencyAndOnlyInsideUpdate) {
    InterstitialAd ad("unit-1");
    listen(ad);
    ad.loadAd(AdRequest{});
    EXPECT_EQ(ad.state(), AdState::Loading);
    EXPECT_TRUE(events.empty());
    // 29 frames are about 0.483 s, just short of the 0.5 s latency, so the load must still be
    // pending.
    frames(29);
    EXPECT_FALSE(ad.isLoaded());
    frames(1);  // 30 x 1/60 s = the latency
    EXPECT_TRUE(ad.isLoaded());
    EXPECT_EQ(events, Strings{"loaded"});

    device().settings().loadLatencySeconds = 0.0f;  // still never inside the call
    InterstitialAd quick("unit-2");
    quick.loadAd(AdRequest{});
    EXPECT_EQ(quick.state(), AdState::Loading);
    frames(1);
    EXPECT_TRUE(quick.isLoaded());
}

TEST_F(AdNetworkTest, LoadsFailWithAMessageNamingWhy) {
    struct Case {
        const char* what;
        bool initialise;
        const char* unit;
        bool network;
        // Null forces no failure; otherwise this text must come back as the message of the failure
        // event.
        const char* forced;
        const char* message;
    };
    const Case cases[] = {
        {"not initialised", false, "unit", true, nullptr,
         "The ad network was not initialised before the ad request"},
        {"empty unit id", true, "", true, nullptr, "The ad unit id is empty"},
        {"no network", true, "unit", false, nullptr, "No network connection"},
        {"told to fail", true, "unit", true, "No fill", "No fill"},
    };
    for (const Case& c : cases) {
        // Drops the fixture's own initialisation, without which the "not initialised" case would
        // find the network ready.
        AdDevice::reset();
        events.clear();
        if (c.initialise) AdNetwork::initialize("app-1");
        engine::Network::setReachable(c.network);
        if (c.forced) device().failNextLoad(c.forced);
        BannerView banner(c.unit, AdSize::banner(), AdPosition::Top);
        listen(banner);
        banner.loadAd(AdRequest{});
        seconds(1.0f);
        EXPECT_EQ(banner.state(), AdState::Failed) << c.what;
        // Comparing the whole list also proves that the failure is reported once and that no
        // "loaded" goes with it.
        EXPECT_EQ(events, Strings{std::string("failed to load: ") + c.message}) << c.what;
        EXPECT_TRUE(device().visibleBanners().empty()) << c.what;
    }
    // A forced failure is used up by the one load.
    engine::Network::setReachable(true);
    AdNetwork::initialize("app-1");
    device().failNextLoad("No fill");
    // Both loads are pending together, so the order of the loadAd calls decides which of them
    // takes the forced failure.
    InterstitialAd first("unit"), second("unit");
    first.loadAd(AdRequest{});
    second.loadAd(AdRequest{});
    seconds(1.0f);
    EXPECT_EQ(first.state(), AdState::Failed);
    EXPECT_TRUE(second.isLoaded());
}

TEST_F(AdNetworkTest, ALoadedBannerShowsAtItsPositionScaledByDensityUntilHiddenOrDestroyed) {
    device().setScreen({1000.0f, 800.0f}, 2.0f);
    struct Case {
        AdSize size;
        AdPosition position;
        // Expected lower-left corner in pixels, with y going up. A Top banner gets x = (1000 −
        // 640) / 2 = 180 and y = 800 − 100 = 700; the centred rectangle gets x = (1000 − 600) / 2
        // = 200 and y = (800 − 500) / 2 = 150.
        engine::Vec2 min;
    };
    // Standard banner 640 x 100 px, medium rectangle 600 x 500 px at density 2.
    const Case cases[] = {
        {AdSize::banner(), AdPosition::Top, {180, 700}},
        {AdSize::banner(), AdPosition::Bottom, {180, 0}},
        {AdSize::banner(), AdPosition::TopLeft, {0, 700}},
        {AdSize::banner(), AdPosition::TopRight, {360, 700}},
        {AdSize::banner(), AdPosition::BottomLeft, {0, 0}},
        {AdSize::mediumRectangle(), AdPosition::BottomRight, {400, 0}},
        {AdSize::mediumRectangle(), AdPosition::Center, {200, 150}},
    };
    for (const Case& c : cases) {
        BannerView banner("unit", c.size, c.position);
        banner.loadAd(AdRequest{});
        EXPECT_TRUE(device().visibleBanners().empty()) << adPositionName(c.position);
        // No show() follows: a banner appears by itself once its load completes, unlike an
        // interstitial.
        seconds(0.5f);
        auto shown = device().visibleBanners();
        // Exactly one also means the banner of the previous round is gone. It is an ASSERT because
        // shown[0] is read next.
        ASSERT_EQ(shown.size(), 1u) << adPositionName(c.position);
        EXPECT_EQ(shown[0].rect.min, c.min) << adPositionName(c.position);
        EXPECT_EQ(shown[0].rect.size, engine::Vec2(c.size.width() * 2.0f, c.size.height() * 2.0f));
        EXPECT_EQ(shown[0].size, c.size);
        EXPECT_EQ(shown[0].position, c.position);
    }  // each banner leaves the screen with its object
    EXPECT_TRUE(device().visibleBanners().empty());

    BannerView banner("unit", AdSize::banner(), AdPosition::Top);
    banner.loadAd(AdRequest{});
    seconds(0.5f);
    banner.hide();
    EXPECT_TRUE(device().visibleBanners().empty());
    EXPECT_EQ(banner.state(), AdState::Loaded);  // hidden, still loaded
    banner.show();
    EXPECT_EQ(device().visibleBanners().size(), 1u);
    banner.destroy();
    EXPECT_TRUE(device().visibleBanners().empty());
    EXPECT_EQ(banner.state(), AdState::Destroyed);
}

TEST_F(AdNetworkTest, DestroyingAnAdvertCancelsItsLoadAndDropsItsEvents) {
    InterstitialAd ad("unit");
    listen(ad);
    ad.loadAd(AdRequest{});
    // 10 frames are a third of the 30-frame latency, so destroy() hits a load that is still under
    // way.
    frames(10);
    ad.destroy();
    ad.loadAd(AdRequest{});  // a destroyed advert does nothing
    // Four times the latency, long enough for either load to have reported if it were still alive.
    seconds(2.0f);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(device().liveAdverts(), 0);
}

TEST_F(AdNetworkTest, AnInterstitialHoldsTheScreenUntilClosedAndReportsOpeningAndClosing) {
    device().settings().interstitialAutoCloseSeconds = 2.0f;
    InterstitialAd ad("unit");
    listen(ad);
    ad.show();  // not loaded: nothing
    EXPECT_FALSE(device().fullScreenShowing());
    ad.loadAd(AdRequest{});
    seconds(0.5f);
    // Forgets "loaded", so the lists below hold only what show() causes.
    events.clear();

    ad.show();
    // The screen is taken inside show() itself, while the "opening" event waits for the next
    // update.
    EXPECT_TRUE(device().fullScreenShowing());
    EXPECT_EQ(device().interstitialsShown(), 1);
    EXPECT_EQ(ad.state(), AdState::Shown);
    EXPECT_TRUE(events.empty());  // delivered by the next update
    frames(1);
    EXPECT_EQ(events, Strings{"opening"});
    auto views = device().views();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].format, AdFormat::Interstitial);
    EXPECT_EQ(views[0].rect.size, device().screenSize());
    EXPECT_FALSE(views[0].advert.title.empty());

    ad.show();  // once only
    // With the frame already run this makes 1 + 114 = 115 frames, about 1.92 s, so the advert is
    // still up. The 6 frames that follow bring it to 121, about 2.02 s, past the 2 s limit.
    seconds(1.9f);
    EXPECT_TRUE(device().fullScreenShowing());
    seconds(0.1f);
    EXPECT_FALSE(device().fullScreenShowing());
    EXPECT_EQ(events, (Strings{"opening", "closed"}));
    EXPECT_EQ(device().interstitialsShown(), 1);
}

TEST_F(AdNetworkTest, APointerClicksThroughOnlyOnTheActionButtonAndClosesOnTheCloseButton) {
    device().settings().interstitialAutoCloseSeconds = 0.0f;  // the player closes it
    engine::Platform::resetOpenedUrls();
    InterstitialAd ad("unit");
    listen(ad);
    ad.loadAd(AdRequest{});
    seconds(0.5f);
    ad.show();
    // Lets "opening" be delivered before the list is cleared; otherwise it would turn up among the
    // click events below.
    frames(1);
    events.clear();
    // A copy, so the button rects can still be used for aiming after later updates and after the
    // advert has closed.
    const AdView v = device().views().back();
    ASSERT_TRUE(v.closable);
    // The two buttons lie inside the advert and apart from each other.
    for (engine::Vec2 p : {v.actionButton.center(), v.closeButton.center()})
        EXPECT_TRUE(v.rect.contains(p));
    EXPECT_FALSE(v.actionButton.contains(v.closeButton.center()));

    // A point 0.3 of the height from the centre, which is 0.8 of the way across the advert and
    // away from both buttons. The call returns false because nothing was hit.
    EXPECT_FALSE(
        device().clickFullScreenAt(v.rect.center() + engine::Vec2(0.0f, 0.3f * v.rect.size.y)));
    frames(1);
    EXPECT_TRUE(events.empty()) << "a tap on the picture is no click-through";
    EXPECT_EQ(engine::Platform::openedUrlCount(), 0);

    EXPECT_TRUE(device().clickFullScreenAt(v.actionButton.center()));
    frames(1);
    EXPECT_EQ(events, Strings{"leaving application"});
    // An advert without a url still reports the click-through but opens nothing, so the expected
    // count depends on the advert served.
    EXPECT_EQ(engine::Platform::openedUrlCount(), v.advert.url.empty() ? 0 : 1);
    // Clicking through doesn't close the advert; the player still has to use the close button.
    EXPECT_TRUE(device().fullScreenShowing());

    EXPECT_TRUE(device().clickFullScreenAt(v.closeButton.center()));
    frames(1);
    EXPECT_FALSE(device().fullScreenShowing());
    EXPECT_EQ(events, (Strings{"leaving application", "closed"}));
}

TEST_F(AdNetworkTest, AShownInterstitialWhoseObjectIsDestroyedStaysUntilThePlayerClosesIt) {
    device().settings().interstitialAutoCloseSeconds = 0.0f;  // as in the windowed game
    HouseInventory inventory;
    std::string error;
    ASSERT_TRUE(HouseInventory::parse(
        R"({"adverts": [{"id": "a", "title": "A", "url": "https://example.com/a", "formats": ["interstitial"]}]})",
        "inline", inventory, error))
        << error;
    // With a single advert in the inventory, the url opened by the click is known in advance.
    device().setInventory(inventory);
    auto ad = std::make_unique<InterstitialAd>("unit");
    listen(*ad);
    ad->loadAd(AdRequest{});
    seconds(0.5f);
    ad->show();
    // Destroyed before any update, so even "opening" is delivered after the object has gone. The
    // handlers from listen capture the fixture and not the advert, so they can still record it.
    ad.reset();
    seconds(30.0f);
    EXPECT_TRUE(device().fullScreenShowing());
    // Clicks through without aiming at a point; the advert stays up until closeFullScreen.
    EXPECT_TRUE(device().clickFullScreen());
    EXPECT_EQ(engine::Platform::lastOpenedUrl(), "https://example.com/a");
    EXPECT_TRUE(device().closeFullScreen());
    frames(1);
    EXPECT_FALSE(device().fullScreenShowing());
    EXPECT_EQ(events, (Strings{"loaded", "opening", "leaving application", "closed"}));
    // Nothing is showing any more, so there is nothing to close and the call returns false.
    EXPECT_FALSE(device().closeFullScreen());
}

TEST_F(AdNetworkTest, HandlersRunInSubscriptionOrderAndTheOrderIsRecorded) {
    BannerView banner("unit", AdSize::banner(), AdPosition::Top);
    Strings order;
    banner.subscribe(AdEventKind::Loaded,
                     [&](const AdSender&, const AdEventArgs&) { order.push_back("a"); });
    // Sits between the two Loaded handlers to show that the record keeps the order across kinds.
    // It doesn't run here, as the banner is never closed, so "x" must be missing from the result.
    banner.subscribe(AdEventKind::Closed,
                     [&](const AdSender&, const AdEventArgs&) { order.push_back("x"); });
    banner.subscribe(AdEventKind::Loaded, [&](const AdSender& s, const AdEventArgs&) {
        order.push_back("b " + s.adUnitId);
    });
    EXPECT_EQ(
        banner.subscriptions(),
        (std::vector<AdEventKind>{AdEventKind::Loaded, AdEventKind::Closed, AdEventKind::Loaded}));
    banner.loadAd(AdRequest{});
    seconds(0.5f);
    EXPECT_EQ(order, (Strings{"a", "b unit"}));
}

TEST_F(AdNetworkTest, InitialiseKeepsTheFirstIdAndResetMakesOldAdvertsInert) {
    // SetUp has already initialised with "app-1", so this second call must change nothing.
    AdNetwork::initialize("app-2");
    EXPECT_EQ(AdNetwork::appId(), "app-1");
    BannerView banner("unit", AdSize::banner(), AdPosition::Top);
    listen(banner);
    banner.loadAd(AdRequest{});
    // The banner object outlives the reset with its load still pending; that load must not
    // complete later.
    AdDevice::reset();
    EXPECT_FALSE(AdNetwork::isInitialized());
    EXPECT_EQ(banner.state(), AdState::Destroyed);
    AdNetwork::initialize("app-3");
    seconds(1.0f);
    // Initialising again doesn't revive the old banner: this call reaches no device, which is why
    // the request count stays 0.
    banner.loadAd(AdRequest{});
    seconds(1.0f);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(device().loadsRequested(), 0);
}

}  // namespace
}  // namespace adstest
