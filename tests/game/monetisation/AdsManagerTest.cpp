/*
 * Exercises the ads manager and the rewarded video component against a simulated ad device, with
 * time advanced frame by frame. A test usually takes a started manager, calls its operations,
 * waits for loads or closings, then compares the device's counters with the manager's banner and
 * interstitial slots. The network flag, the ad platforms and the device are reached through static
 * calls rather than through the manager, so they are state that the steps of a test share. Order
 * therefore matters: a load failure or a network loss has to be set before the step it is meant to
 * affect.
 */
#include <gtest/gtest.h>

#include "MonetisationTestSupport.h"
#include "engine/core/TypeRegistry.h"
#include "engine/prefs/SettingsStore.h"
#include "game/monetisation/BannerPlacements.h"
#include "game/monetisation/OrbisRewardedVideo.h"

namespace monetisationtest {
namespace {

using Kinds = std::vector<AdEventKind>;
// Compared as a whole vector, so a missing, repeated or reordered subscription fails the tests
// that use it.
const Kinds kFiveInOrder{AdEventKind::Loaded, AdEventKind::FailedToLoad, AdEventKind::Opening,
                         AdEventKind::Closed, AdEventKind::LeavingApplication};

// ---- start-up and the single instance

TEST_F(MonetisationTest, StartUpRegistersTheInstanceStartsBothPlatformsAndLoadsTheNextScene) {
    installScenes().loadSceneAsync("Startup");
    ASSERT_TRUE(runUntilScene("Startup"));
    AdsManager* m = world->findObjectOfType<AdsManager>();
    ASSERT_NE(m, nullptr);
    // The scene becoming active is not enough: the platforms and the first interstitial are set up
    // in Start, which needs one more frame.
    frame();  // Start
    EXPECT_EQ(AdsManager::Instance.get(), m);
    EXPECT_TRUE(AdNetwork::isInitialized());
    EXPECT_EQ(AdNetwork::appId(), "app");
    EXPECT_TRUE(OrbisAds::isInitialized());
    EXPECT_FALSE(OrbisAds::testMode());
    ASSERT_TRUE(m->interstitialAd);
    EXPECT_EQ(m->interstitialAd->adUnitId(), "interstitial");
    EXPECT_EQ(m->interstitialAd->state(), AdState::Loading);
    EXPECT_EQ(m->interstitialAd->subscriptions(), kFiveInOrder);
    EXPECT_FALSE(m->bannerView);

    ASSERT_TRUE(runUntilScene("Menu"));
    // The old pointer is used only for its address here; equality shows that the same manager was
    // kept, not a new one made.
    EXPECT_EQ(AdsManager::Instance.get(), m);  // survived the scene change
    EXPECT_NE(world->find("MenuRoot"), nullptr);
}

// Start-up is where the platforms are started, and it is not made up for later. With the network
// back, the interstitial slot is still empty and the video service still uninitialised, so both
// orders of preference run out of choices and show nothing.
TEST_F(MonetisationTest, WithoutNetworkAtStartUpNeitherPlatformStartsAndTheSlotStaysEmpty) {
    engine::Network::setReachable(false);
    installScenes().loadSceneAsync("Startup");
    ASSERT_TRUE(runUntilScene("Startup"));
    ASSERT_TRUE(runUntilScene("Menu"));
    AdsManager* m = AdsManager::Instance.get();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(AdNetwork::isInitialized());
    EXPECT_FALSE(OrbisAds::isInitialized());
    EXPECT_FALSE(m->interstitialAd);

    engine::Network::setReachable(
        true);  // later requests fall back to the video service: not started
    m->ShowAdmobFirst();
    m->ShowOrbisAdsFirst();
    seconds(2.0f);
    EXPECT_EQ(device().interstitialsShown() + device().videosShown(), 0);
}

TEST_F(MonetisationTest, ASecondInstanceDestroysItselfAndLoadsNoSceneWhileItsOtherStepsStillRun) {
    engine::SceneManager& scenes = installScenes();
    scenes.loadSceneAsync("Startup");
    ASSERT_TRUE(runUntilScene("Menu"));
    AdsManager* first = AdsManager::Instance.get();
    ASSERT_NE(first, nullptr);
    std::uint64_t firstInterstitial = first->interstitialAd->id();
    // Baseline for the copy's requests: it includes the first manager's interstitial, so exactly
    // one more is expected after the copy's Start.
    int loads = device().loadsRequested();

    scenes.loadSceneAsync("Startup");  // its scene loaded again
    ASSERT_TRUE(runUntilScene("Startup"));
    std::vector<AdsManager*> managers = world->findObjectsOfType<AdsManager>();
    ASSERT_EQ(managers.size(), 2u);
    // Held as a Ref because the object is destroyed during the next frame: the Ref then tests
    // false, where a plain pointer would dangle.
    engine::Ref<AdsManager> second = managers[0] == first ? managers[1] : managers[0];
    frame();  // its Start: step 2 asks for its own interstitial, then it is gone at the end of the
              // frame
    EXPECT_EQ(device().loadsRequested(), loads + 1);
    EXPECT_FALSE(second);
    EXPECT_EQ(AdsManager::Instance.get(), first);
    EXPECT_EQ(first->interstitialAd->id(), firstInterstitial);

    // Thirty frames give an unwanted load of the next scene time to show itself before the scene
    // name is checked.
    frames(30);
    EXPECT_EQ(world->sceneName(), "Startup");  // no load of its NextSceneName
    EXPECT_FALSE(scenes.isLoading());
    EXPECT_EQ(device().liveAdverts(), 1);  // the copy's interstitial went with it
}

// ---- banners

TEST_F(MonetisationTest, EveryPlacementNameGivesItsSizeAndPosition) {
    AdsManager& m = startedManager();
    // The size cannot be worked out from the name: "BottomRight" has no "Large" in it and is still
    // a medium rectangle. These five are listed by hand, and the other four of the nine placements
    // must be plain banners.
    const char* mediumRectangles[] = {"BottomLeftLarge", "BottomRight", "TopCenterLarge",
                                      "TopRightLarge", "TopLeftLarge"};
    for (const BannerPlacement& p : bannerPlacements()) {
        m.ShowBanner(p.name);
        // The banner loads first and appears afterwards, so the screen is read half a second after
        // the request.
        seconds(0.5f);
        EXPECT_EQ(bannerPlacementOnScreen(), std::optional<std::string>(p.name));
        bool medium = std::find_if(std::begin(mediumRectangles), std::end(mediumRectangles),
                                   [&](const char* n) { return std::string(n) == p.name; }) !=
                      std::end(mediumRectangles);
        EXPECT_EQ(m.bannerView->size(), medium ? AdSize::mediumRectangle() : AdSize::banner())
            << p.name;
        EXPECT_EQ(m.bannerView->adUnitId(), "banner");
        EXPECT_EQ(m.bannerView->subscriptions(), kFiveInOrder);
    }
    EXPECT_EQ(bannerPlacements().size(), 9u);
    EXPECT_EQ(findBannerPlacement("BottomRight")->position, AdPosition::BottomRight);
    EXPECT_EQ(findBannerPlacement("TopCenter")->position, AdPosition::Top);

    // The flag is read at each request, not just at start-up, so setting it now changes the id of
    // the very next banner.
    m.isTestAds = true;
    m.ShowBanner("TopLeft");
    EXPECT_EQ(m.bannerView->adUnitId(), "test-banner");
}

// The second call must destroy the first banner and not merely hide it. A hidden leftover would
// still give one visible banner, but the live count would be 3 instead of 2.
TEST_F(MonetisationTest, TwoShowBannerCallsLeaveExactlyOneBanner) {
    AdsManager& m = startedManager();
    m.ShowBanner("TopCenter");
    seconds(0.5f);
    m.ShowBanner("TopLeftLarge");
    seconds(0.5f);
    EXPECT_EQ(device().visibleBanners().size(), 1u);
    EXPECT_EQ(bannerPlacementOnScreen(), std::optional<std::string>("TopLeftLarge"));
    EXPECT_EQ(device().liveAdverts(), 2);  // the banner and the interstitial
}

TEST_F(MonetisationTest, AnUnknownNameOrNoNetworkChangesNothing) {
    AdsManager& m = startedManager();
    m.ShowBanner("TopCenter");
    seconds(0.5f);
    // Together with the load count this shows that name and network are tested before the current
    // banner is touched: an early destroy would change the pointer, an early request the count.
    const BannerView* before = m.bannerView.get();
    int loads = device().loadsRequested();

    // Matching is exact: a different case, a trailing space and an empty name are all refused.
    for (const char* name : {"topcenter", "BottomCenter", "BottomRightSmall", "", "TopCenter "})
        m.ShowBanner(name);
    engine::Network::setReachable(false);
    m.ShowBanner("TopLeft");
    m.HideBannerAd();  // tests the network too
    seconds(0.5f);

    EXPECT_EQ(m.bannerView.get(), before);
    EXPECT_EQ(device().loadsRequested(), loads);
    EXPECT_EQ(bannerPlacementOnScreen(), std::optional<std::string>("TopCenter"));
}

// Hiding takes the banner off the screen but leaves it loaded in its slot; destroying empties the
// slot. Both accept an empty slot, and the one advert left at the end is the interstitial.
TEST_F(MonetisationTest, HideKeepsTheBannerLoadedAndDestroyRemovesIt) {
    AdsManager& m = startedManager();
    m.HideBannerAd();  // no banner yet: nothing
    m.ShowBanner("BottomLeftSmall");
    seconds(0.5f);
    m.HideBannerAd();
    EXPECT_EQ(bannerPlacementOnScreen(), std::nullopt);
    EXPECT_EQ(m.bannerView->state(), AdState::Loaded);
    m.DestroyBannerAd();
    EXPECT_FALSE(m.bannerView);
    m.DestroyBannerAd();
    EXPECT_EQ(device().liveAdverts(), 1);
}

// ---- interstitials and the order of preference

TEST_F(MonetisationTest, ShowAdmobFirstShowsALoadedInterstitialWithoutAskingTheVideoService) {
    AdsManager& m = startedManager();
    ASSERT_TRUE(m.interstitialAd->isLoaded());
    ASSERT_TRUE(OrbisAds::isReady());
    std::uint64_t shownId = m.interstitialAd->id();
    // Read after the isReady check above, so a query made by the test itself is not counted
    // against the manager.
    int queries = device().readinessQueries();

    m.ShowAdmobFirst();
    EXPECT_EQ(device().readinessQueries(), queries);
    EXPECT_EQ(device().interstitialsShown(), 1);
    EXPECT_EQ(device().videosShown(), 0);
    // The slot at once holds a fresh interstitial that is loading.
    ASSERT_TRUE(m.interstitialAd);
    // A new id proves that the slot was refilled by the show call itself, without waiting for the
    // shown advert to close.
    EXPECT_NE(m.interstitialAd->id(), shownId);
    EXPECT_EQ(m.interstitialAd->state(), AdState::Loading);
    EXPECT_EQ(m.interstitialAd->subscriptions(), kFiveInOrder);
    EXPECT_TRUE(device().fullScreenShowing());

    seconds(2.0f);  // closes; the fresh one has loaded meanwhile
    EXPECT_FALSE(device().fullScreenShowing());
    EXPECT_TRUE(m.interstitialAd->isLoaded());
}

TEST_F(MonetisationTest, ShowAdmobFirstFallsBackToTheVideoServiceWhenNothingIsLoaded) {
    // Has to come before the manager starts, because the start-up request is the load that should
    // fail.
    device().failNextLoad("No fill");
    AdsManager& m = startedManager();
    ASSERT_EQ(m.interstitialAd->state(), AdState::Failed);
    m.ShowAdmobFirst();
    EXPECT_EQ(device().videosShown(OrbisAds::kDefaultPlacement), 1);
    EXPECT_EQ(device().interstitialsShown(), 0);
}

TEST_F(MonetisationTest, ShowOrbisAdsFirstPrefersTheVideoServiceEvenWithAnInterstitialLoaded) {
    AdsManager& m = startedManager();
    ASSERT_TRUE(m.interstitialAd->isLoaded());
    std::uint64_t loadedId = m.interstitialAd->id();
    m.ShowOrbisAdsFirst();
    EXPECT_EQ(device().videosShown(OrbisAds::kDefaultPlacement), 1);
    EXPECT_EQ(device().interstitialsShown(), 0);
    EXPECT_EQ(m.interstitialAd->id(), loadedId);  // untouched

    // Three seconds is long enough for the video to end but too short for the placement to refill,
    // so the same call now falls back to the interstitial. With five seconds, as in other tests, a
    // video would be ready again.
    seconds(3.0f);  // the video ends; the placement is not ready again yet
    m.ShowOrbisAdsFirst();
    EXPECT_EQ(device().interstitialsShown(), 1);
}

// Each round shows two videos: ShowAdmobFirst falls back to one, ShowInterstitialAd finds nothing
// loaded and does nothing, and ShowOrbisAdsFirst shows the other. Three rounds give 6. The failed
// interstitial stays in its slot, and no call replaces it.
TEST_F(MonetisationTest, AFailedStartUpLoadLeavesTheAdNetworkUnusedWhileTheVideoServiceServes) {
    device().failNextLoad("No fill");
    AdsManager& m = startedManager();
    int loads = device().loadsRequested();
    for (int i = 0; i < 3; ++i) {
        m.ShowAdmobFirst();
        m.ShowInterstitialAd();
        seconds(5.0f);  // the video ends and the placement refills
        m.ShowOrbisAdsFirst();
        seconds(5.0f);
    }
    EXPECT_EQ(device().interstitialsShown(), 0);
    EXPECT_EQ(device().videosShown(), 6);
    EXPECT_EQ(device().loadsRequested(), loads);  // never retried
    EXPECT_EQ(m.interstitialAd->state(), AdState::Failed);
}

TEST_F(MonetisationTest, OnlyShowInterstitialAdIgnoresTheNetwork) {
    AdsManager& m = startedManager();
    // Switched off only after start-up, so an interstitial is already loaded and the video service
    // is running; the network test alone holds back the first three calls.
    engine::Network::setReachable(false);
    m.ShowAdmobFirst();
    m.ShowOrbisAdsFirst();
    m.ShowOrbisAD();
    EXPECT_FALSE(device().fullScreenShowing());
    m.ShowInterstitialAd();
    EXPECT_EQ(device().interstitialsShown(), 1);
}

TEST_F(MonetisationTest, ShowOrbisADNeedsTheDefaultPlacementReady) {
    // Two frames are enough to run Start but leave the placement still filling. The early call is
    // dropped, not queued: a second later, when the placement is ready, the count is still 0 and a
    // new call is needed.
    AdsManager& m = makeManager();
    frames(2);
    m.ShowOrbisAD();  // not ready yet
    seconds(1.0f);
    EXPECT_EQ(device().videosShown(), 0);
    m.ShowOrbisAD();
    EXPECT_EQ(device().videosShown(OrbisAds::kDefaultPlacement), 1);
}

TEST_F(MonetisationTest, DestroyInterstitialAdEmptiesTheSlot) {
    AdsManager& m = startedManager();
    m.DestroyInterstitialAd();
    EXPECT_FALSE(m.interstitialAd);
    // ShowInterstitialAd has no fallback, so the one video counted below comes from
    // ShowAdmobFirst.
    m.ShowInterstitialAd();  // an empty slot counts as not loaded
    m.ShowAdmobFirst();      // falls to the video service
    EXPECT_EQ(device().interstitialsShown(), 0);
    EXPECT_EQ(device().videosShown(), 1);
    m.isTestAds = true;
    m.RequestAndLoadInterstitialAd();
    EXPECT_EQ(m.interstitialAd->adUnitId(), "test-interstitial");
}

// ---- the log lines

TEST_F(MonetisationTest, EachEventWritesItsOneLogLine) {
    // With zero here the advert stays open until the test closes it, which leaves room for the
    // click in between.
    device().settings().interstitialAutoCloseSeconds = 0.0f;  // the player closes it
    device().failNextLoad("No fill from the house");
    AdsManager& m = startedManager();
    // The start-up load used up the prepared failure and wrote the first line; this second request
    // succeeds and writes the second. Showing, clicking and closing then add one line each, with a
    // frame after each step for its event to arrive.
    m.RequestAndLoadInterstitialAd();
    seconds(0.5f);
    m.ShowInterstitialAd();
    frame();
    device().clickFullScreen();
    frame();
    device().closeFullScreen();
    frame();

    std::vector<std::string> lines;
    for (const auto& line : log.lines())
        if (line.text.rfind("Handle", 0) == 0) lines.push_back(line.text);
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "HandleFailedToReceiveAd event received with message: No fill from the house",
                  "HandleAdLoaded event received",
                  "HandleAdOpened event received",
                  "HandleAdLeavingApplication event received",
                  "HandleAdClosed event received",
              }));
}

// ---- the rewarded video

TEST_F(MonetisationTest, EachRewardedOperationShowsOneVideoWhenReadyAndReachable) {
    startedManager();
    auto& rewarded = world->createObject("Rewarded").addComponent<OrbisRewardedVideo>();
    rewarded.ShowRewardedAdForCoins();
    EXPECT_EQ(device().videosShown(OrbisAds::kRewardedVideoPlacement), 1);
    seconds(5.0f);
    rewarded.ShowRewardedAdForDoubleReward();
    EXPECT_EQ(device().videosShown(OrbisAds::kRewardedVideoPlacement), 2);
    seconds(5.0f);

    // The two conditions are broken one at a time: first no network with the placement left alone,
    // then the network back with the placement off. Neither call may raise the count above 2.
    engine::Network::setReachable(false);
    rewarded.ShowRewardedAdForCoins();
    engine::Network::setReachable(true);
    device().setPlacementReadiness(OrbisAds::kRewardedVideoPlacement, AdDevice::Readiness::Off);
    rewarded.ShowRewardedAdForDoubleReward();
    seconds(1.0f);
    EXPECT_EQ(device().videosShown(), 2);
}

TEST_F(MonetisationTest, AFinishedSkippedOrFailedVideoChangesNoStoredValue) {
    // The store is filled and installed before the manager starts, and the snapshot is taken
    // after, so only changes made by the videos can show up.
    auto store = std::make_shared<engine::SettingsStore>();
    store->openInMemory();
    store->setInt("Coins", 1200);
    store->setString("Selected_Episode", "Episode2");
    world->setService<engine::SettingsStore>(store);
    AdsManager& m = startedManager();
    auto& rewarded = world->createObject("Rewarded").addComponent<OrbisRewardedVideo>();
    auto snapshot = [&] {
        // The number of stored keys is included, so a newly written key is noticed even when the
        // known values stay the same.
        return std::tuple(store->size(), store->getInt("Coins"),
                          store->getString("Selected_Episode"), m.isTestAds, m.AppID, m.BannerID,
                          m.InterstitalID, m.OrbisAdID, m.TestBannerID, m.TestInterstitalID,
                          m.NextSceneName);
    };
    auto before = snapshot();

    // Makes the second video skippable after one second, which is how long the test waits before
    // closing it. The first is left to run to its end.
    device().settings().videoSkippableAfterSeconds = 1.0f;
    rewarded.ShowRewardedAdForCoins();  // finished
    seconds(4.5f);
    rewarded.ShowRewardedAdForDoubleReward();  // skipped
    seconds(1.0f);
    ASSERT_TRUE(device().closeFullScreen());
    seconds(2.0f);
    ASSERT_EQ(device().videosShown(), 2);
    // Forces the placement to be ready, so the third request gets as far as the occupied screen
    // instead of stopping at the readiness check.
    device().setPlacementReadiness(OrbisAds::kRewardedVideoPlacement, AdDevice::Readiness::On);
    OrbisAds::show(OrbisAds::kDefaultPlacement);  // holds the screen, so the next one fails
    rewarded.ShowRewardedAdForCoins();
    seconds(4.0f);
    EXPECT_EQ(snapshot(), before);
}

// ---- registration

TEST_F(MonetisationTest, TypesAreRegisteredWithFieldsInDeclaredOrderAndTheirOperations) {
    // Returns the field names and the operation names, both in the order the type information
    // holds them.
    auto names = [](const engine::TypeInfo& t) {
        std::vector<std::string> fields, ops;
        for (const auto& f : t.fields) fields.push_back(f.name);
        for (const auto& o : t.operations) ops.push_back(o.name);
        return std::pair(fields, ops);
    };
    const engine::TypeInfo* ads = engine::TypeRegistry::instance().find("AdsManager");
    ASSERT_NE(ads, nullptr);
    auto [fields, ops] = names(*ads);
    EXPECT_EQ(fields, (std::vector<std::string>{"isTestAds", "AppID", "BannerID", "InterstitalID",
                                                "OrbisAdID", "TestBannerID", "TestInterstitalID",
                                                "NextSceneName"}));
    EXPECT_EQ(ops, (std::vector<std::string>{"ShowBanner", "HideBannerAd", "DestroyBannerAd",
                                             "RequestAndLoadInterstitialAd", "ShowInterstitialAd",
                                             "DestroyInterstitialAd", "ShowOrbisAD",
                                             "ShowOrbisAdsFirst", "ShowAdmobFirst"}));
    // ShowBanner must be registered as taking a string, since the placement name is passed to it
    // as its argument.
    EXPECT_EQ(ads->operation("ShowBanner")->arg, engine::ArgKind::String);

    const engine::TypeInfo* demo = engine::TypeRegistry::instance().find("DemoScript");
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(names(*demo).second,
              (std::vector<std::string>{"ShowInterstitial", "ShowOrbisAdFirst", "ShowAdmobFirst",
                                        "ShowBannerSmallAtTop", "ShowLargeBannerAtTopLeft",
                                        "HideBannert", "ShowOrbisAd"}));
    const engine::TypeInfo* rewarded = engine::TypeRegistry::instance().find("OrbisRewardedVideo");
    ASSERT_NE(rewarded, nullptr);
    // The rewarded video component has nothing to configure: it registers operations but no
    // fields.
    EXPECT_TRUE(rewarded->fields.empty());
    EXPECT_EQ(names(*rewarded).second, (std::vector<std::string>{"ShowRewardedAdForCoins",
                                                                 "ShowRewardedAdForDoubleReward"}));
}

}  // namespace
}  // namespace monetisationtest
