#pragma once
// A world stepped as the game runner steps it: the ad device first, then the world unless a
// full-screen advert holds the game.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/data/SceneManager.h"
#include "engine/platform/LogSinks.h"
#include "engine/platform/Network.h"
#include "engine/ui/UiTypes.h"
#include "game/frontend/FrontEnd.h"
#include "game/monetisation/AdsManager.h"
#include "game/monetisation/FirebaseHandler.h"
#include "game/monetisation/MonetisationTypes.h"
#include "sdk/ads/AdDevice.h"
#include "sdk/ads/AdNetwork.h"
#include "sdk/ads/OrbisAds.h"

namespace monetisationtest {

using namespace game;
using namespace sdk::ads;

constexpr float kStep = 1.0f / 60.0f;

class MonetisationTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::registerUiTypes();
        registerMonetisationTypes();
        registerFirebaseHandler();  // the start-up scene also starts analytics
        registerFrontEndTypes();    // ... and picks the menu it goes on to
        AdDevice::reset();
        engine::Network::setReachable(true);
        device().settings().loadLatencySeconds = 0.5f;
        device().settings().readinessDelaySeconds = 1.0f;
        device().settings().interstitialAutoCloseSeconds = 2.0f;
        device().settings().videoSeconds = 3.0f;
        world = std::make_unique<engine::World>();
        world->makeCurrent();
    }
    void TearDown() override {
        world.reset();
        AdDevice::reset();
        engine::Network::setReachable(true);
    }

    AdDevice& device() { return AdDevice::get(); }

    void frame() {
        device().update(kStep);
        if (!device().fullScreenShowing()) world->stepFixed(kStep);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void seconds(float s) { frames(static_cast<int>(s / kStep + 0.5f)); }

    // A manager made in code, started in the next frame.
    AdsManager& makeManager(const std::string& objectName = "Ads") {
        AdsManager& m = world->createObject(objectName).addComponent<AdsManager>();
        m.AppID = "app";
        m.BannerID = "banner";
        m.InterstitalID = "interstitial";
        m.OrbisAdID = "game";
        m.TestBannerID = "test-banner";
        m.TestInterstitalID = "test-interstitial";
        return m;
    }
    // Started, with its start-up interstitial loaded and the video service's placements ready.
    AdsManager& startedManager() {
        AdsManager& m = makeManager();
        seconds(1.5f);
        return m;
    }

    engine::SceneManager& installScenes() {
        return engine::SceneManager::install(
            *world, std::string(SORTIE_SOURCE_DIR) + "/tests/game/monetisation/fixtures");
    }
    bool runUntilScene(const std::string& name, int maxFrames = 200) {
        for (int i = 0; i < maxFrames; ++i) {
            if (world->sceneName() == name) return true;
            frame();
        }
        return world->sceneName() == name;
    }

    std::unique_ptr<engine::World> world;
    engine::LogCapture log;
};

}  // namespace monetisationtest
