/*
 * Plays video ads on a simulated device and checks when a placement is ready, how each show ends
 * and what holds the screen. The fixture pins the device's timings, and the tests move time
 * forward with seconds(), so every wait is an exact sum against those timings. Show results come
 * back through a callback that appends to one shared list, which makes both their order and their
 * number testable.
 */
#include <gtest/gtest.h>

#include "AdTestSupport.h"

namespace adstest {
namespace {

class OrbisAdsTest : public AdDeviceTest {
protected:
    void SetUp() override {
        AdDeviceTest::SetUp();
        // The waits in the tests are worked out from these three values: ready after 1 s, a video
        // of 5 s, skippable from 2 s.
        device().settings().readinessDelaySeconds = 1.0f;
        device().settings().videoSeconds = 5.0f;
        device().settings().videoSkippableAfterSeconds = 2.0f;
    }
    ShowOptions recording() {
        // The callback holds the fixture's `this` and appends, so a second report for one show
        // would appear as an extra entry.
        return ShowOptions{[this](ShowResult r) { results.push_back(r); }};
    }
    std::vector<ShowResult> results;
};

TEST_F(OrbisAdsTest, PlacementsBecomeReadyShortlyAfterInitialiseWhileTheNetworkIsReachable) {
    EXPECT_FALSE(OrbisAds::isReady());
    OrbisAds::initialize("game-1", true);
    EXPECT_TRUE(OrbisAds::testMode());
    seconds(0.9f);
    EXPECT_FALSE(OrbisAds::isReady());
    seconds(0.1f);
    EXPECT_TRUE(OrbisAds::isReady());
    EXPECT_TRUE(OrbisAds::isReady(OrbisAds::kRewardedVideoPlacement));
    EXPECT_FALSE(OrbisAds::isReady("somethingElse"));
    engine::Network::setReachable(false);
    EXPECT_FALSE(OrbisAds::isReady());
    // Each isReady() call above counts as one query, whether it answered true or false: six calls,
    // six queries.
    EXPECT_EQ(device().readinessQueries(), 6);
}

TEST_F(OrbisAdsTest, AVideoReportsItsOutcomeOnceAfterItEnds) {
    OrbisAds::initialize("game-1", false);
    seconds(1.0f);

    // Finished: plays the whole length, holding the screen.
    OrbisAds::show(OrbisAds::kRewardedVideoPlacement, recording());
    EXPECT_TRUE(device().fullScreenShowing());
    EXPECT_EQ(device().videosShown(OrbisAds::kRewardedVideoPlacement), 1);
    EXPECT_FALSE(OrbisAds::isReady(OrbisAds::kRewardedVideoPlacement));
    // 4.9 s of the 5 s have run, so nothing may be reported yet; the next 0.1 s ends the video.
    seconds(4.9f);
    EXPECT_TRUE(results.empty());
    seconds(0.1f);
    EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Finished});
    EXPECT_FALSE(device().fullScreenShowing());

    // Skipped: only once the skip window has opened.
    seconds(1.0f);  // the placement refills
    ASSERT_TRUE(OrbisAds::isReady(OrbisAds::kRewardedVideoPlacement));
    OrbisAds::show(OrbisAds::kRewardedVideoPlacement, recording());
    // One second in, the 2 s skip window is still shut and closing is refused; one more second
    // opens it.
    seconds(1.0f);
    EXPECT_FALSE(device().closeFullScreen());
    seconds(1.0f);
    EXPECT_TRUE(device().closeFullScreen());
    // Runs well past the video's 5 s, to show that a skipped video does not report Finished later
    // as well.
    seconds(10.0f);
    EXPECT_EQ(results, (std::vector<ShowResult>{ShowResult::Finished, ShowResult::Skipped}));
    EXPECT_EQ(device().videosShown(), 2);
}

TEST_F(OrbisAdsTest, AShowThatCannotPlayFailsOnceAndShowsNothing) {
    struct Case {
        const char* what;
        bool initialise;
        bool network;
        float wait;
    };
    // In the "not ready yet" case the wait is zero, so show() comes before the placement can fill
    // and must fail even though time moves on afterwards.
    for (Case c :
         {Case{"not initialised", false, true, 2.0f}, Case{"not ready yet", true, true, 0.0f},
          Case{"no network", true, false, 2.0f}}) {
        AdDevice::reset();
        results.clear();
        if (c.initialise) OrbisAds::initialize("game-1", false);
        engine::Network::setReachable(c.network);
        seconds(c.wait);
        OrbisAds::show(OrbisAds::kDefaultPlacement, recording());
        EXPECT_TRUE(results.empty()) << c.what;  // never inside show()
        seconds(1.0f);
        EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Failed}) << c.what;
        EXPECT_FALSE(device().fullScreenShowing()) << c.what;
        EXPECT_EQ(device().videosShown(), 0) << c.what;
    }
}

TEST_F(OrbisAdsTest, ReadinessCanBeForcedOnOrOff) {
    device().setPlacementReadiness(OrbisAds::kDefaultPlacement, AdDevice::Readiness::Off);
    device().setPlacementReadiness("bonus", AdDevice::Readiness::On);
    EXPECT_FALSE(OrbisAds::isReady("bonus"));  // not before initialise
    OrbisAds::initialize("game-1", false);
    // A forced placement needs no delay and no known name, only initialisation.
    EXPECT_TRUE(OrbisAds::isReady("bonus"));
    seconds(5.0f);
    EXPECT_FALSE(OrbisAds::isReady());
    EXPECT_TRUE(OrbisAds::isReady(OrbisAds::kRewardedVideoPlacement));
    // Back on Auto the placement is ready at once, because the 5 s already passed exceed the 1 s
    // delay.
    device().setPlacementReadiness(OrbisAds::kDefaultPlacement, AdDevice::Readiness::Auto);
    EXPECT_TRUE(OrbisAds::isReady());
}

TEST_F(OrbisAdsTest, ANetworkInterstitialAndAVideoNeverShareTheScreen) {
    AdNetwork::initialize("app");
    OrbisAds::initialize("game-1", false);
    InterstitialAd ad("unit");
    ad.loadAd(AdRequest{});
    seconds(1.0f);
    OrbisAds::show(OrbisAds::kDefaultPlacement, recording());
    ad.show();
    EXPECT_EQ(device().interstitialsShown(), 0);
    // The refused show() must not use up the loaded interstitial.
    EXPECT_TRUE(ad.isLoaded());
    auto views = device().views();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].format, AdFormat::Video);
    EXPECT_EQ(views[0].placement, OrbisAds::kDefaultPlacement);
}

}  // namespace
}  // namespace adstest
