/*
 * Loads the real scene files from the assets folder and checks that they fit the advertising code.
 * The startup scene is checked through the fields of its manager, the demo scene by clicking its
 * buttons. A click goes through the UI system to the manager, and the result is read from the ad
 * device's counters and visible banners. Those counters add up within a test, so the order of
 * clicks and the waits between them matter.
 */
#include <gtest/gtest.h>

#include "MonetisationTestSupport.h"
#include "engine/ui/UiSystem.h"
#include "game/monetisation/BannerPlacements.h"

namespace monetisationtest {
namespace {

const std::string kAssets = std::string(SORTIE_SOURCE_DIR) + "/assets";

class AdsContentTest : public MonetisationTest {
protected:
    // Gives the load ten frames to end. True means only that loading has stopped, so callers still
    // check what the scene holds.
    bool loadFile(const std::string& file) {
        scenes().loadSceneFileAsync(kAssets + "/scenes/" + file);
        for (int i = 0; i < 10; ++i) {
            frame();
            if (!scenes().isLoading()) return true;
        }
        return false;
    }
    // Keeps a scene manager the world already has and installs one on the assets folder otherwise.
    engine::SceneManager& scenes() {
        if (auto* s = world->service<engine::SceneManager>()) return *s;
        return engine::SceneManager::install(*world, kAssets);
    }
    // False for a missing path as well as for a refused click, so each asserted click also proves
    // that the button exists under that name.
    bool click(const std::string& button) {
        engine::GameObject* go = world->findPath("Canvas/Buttons/" + button);
        return go && engine::UiSystem::click(*go);
    }
};

TEST_F(AdsContentTest, TheStartupSceneHoldsTheManagerWithTestIdsAndTheMenuNext) {
    ASSERT_TRUE(loadFile("Startup.scene.json"));
    AdsManager* m = world->findObjectOfType<AdsManager>();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isTestAds);
    EXPECT_EQ(m->NextSceneName, "Menu");
    // Only presence is checked, so the ids can change without touching this test.
    for (const std::string* id : {&m->AppID, &m->OrbisAdID, &m->TestBannerID, &m->TestInterstitalID,
                                  &m->BannerID, &m->InterstitalID})
        EXPECT_FALSE(id->empty());
}

// The waits let a full-screen advert end, and a video placement fill again, before the next click
// needs them. Each expected number is a running total: the second interstitial comes from the
// fifth advert button, after a video has been shown in between.
TEST_F(AdsContentTest, TheDemoSceneButtonsCallTheManager) {
    startedManager();
    ASSERT_TRUE(loadFile("AdsDemo.scene.json"));
    ASSERT_NE(AdsManager::Instance.get(), nullptr);  // kept across the load

    ASSERT_TRUE(click("ShowInterstitialButton"));
    EXPECT_EQ(device().interstitialsShown(), 1);
    seconds(2.5f);
    ASSERT_TRUE(click("ShowBannerSmallAtTopButton"));
    seconds(0.5f);
    EXPECT_EQ(bannerPlacementOnScreen(), std::optional<std::string>("TopCenter"));
    ASSERT_TRUE(click("ShowLargeBannerAtTopLeftButton"));
    seconds(0.5f);
    EXPECT_EQ(bannerPlacementOnScreen(), std::optional<std::string>("TopLeftLarge"));
    ASSERT_TRUE(click("HideBannertButton"));
    EXPECT_EQ(bannerPlacementOnScreen(), std::nullopt);
    ASSERT_TRUE(click("ShowOrbisAdFirstButton"));
    EXPECT_EQ(device().videosShown(OrbisAds::kDefaultPlacement), 1);
    seconds(5.0f);
    ASSERT_TRUE(click("ShowAdmobFirstButton"));
    EXPECT_EQ(device().interstitialsShown(), 2);
    seconds(2.5f);
    ASSERT_TRUE(click("ShowOrbisAdButton"));
    EXPECT_EQ(device().videosShown(OrbisAds::kDefaultPlacement), 2);
    seconds(5.0f);
    ASSERT_TRUE(click("ShowRewardedAdForCoinsButton"));
    EXPECT_EQ(device().videosShown(OrbisAds::kRewardedVideoPlacement), 1);
    seconds(5.0f);
    ASSERT_TRUE(click("ShowRewardedAdForDoubleRewardButton"));
    EXPECT_EQ(device().videosShown(OrbisAds::kRewardedVideoPlacement), 2);
}

TEST_F(AdsContentTest, WithoutNetworkOrWithoutAManagerTheDemoButtonsDoNothing) {
    ASSERT_TRUE(loadFile("AdsDemo.scene.json"));
    const char* buttons[] = {
        "ShowInterstitialButton",     "ShowOrbisAdFirstButton",         "ShowAdmobFirstButton",
        "ShowBannerSmallAtTopButton", "ShowLargeBannerAtTopLeftButton", "HideBannertButton",
        "ShowOrbisAdButton"};
    for (const char* b : buttons) EXPECT_TRUE(click(b)) << b;  // no manager: nothing, no crash

    // The manager starts while the network is still up, so the clicks below meet running
    // platforms. The load count is read afterwards, which leaves out the manager's own start-up
    // request.
    startedManager();
    engine::Network::setReachable(false);
    int loads = device().loadsRequested();
    for (const char* b : buttons) EXPECT_TRUE(click(b)) << b;
    seconds(1.0f);
    EXPECT_EQ(device().interstitialsShown() + device().videosShown(), 0);
    EXPECT_EQ(device().loadsRequested(), loads);
    EXPECT_TRUE(device().visibleBanners().empty());
}

}  // namespace
}  // namespace monetisationtest
