#pragma once
// A fresh device per test, a reachable network, and a clock driven by hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Network.h"
#include "sdk/ads/AdDevice.h"
#include "sdk/ads/AdNetwork.h"
#include "sdk/ads/OrbisAds.h"

namespace adstest {

using namespace sdk::ads;

constexpr float kStep = 1.0f / 60.0f;

class AdDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        AdDevice::reset();
        engine::Network::setReachable(true);
    }
    void TearDown() override {
        AdDevice::reset();
        engine::Network::setReachable(true);
    }
    AdDevice& device() { return AdDevice::get(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) device().update(kStep);
    }
    void seconds(float s) { frames(static_cast<int>(s / kStep + 0.5f)); }

    // Records every event of an advert as "kind" or "kind: message".
    void listen(AdObject& ad) {
        for (AdEventKind kind :
             {AdEventKind::Loaded, AdEventKind::FailedToLoad, AdEventKind::Opening,
              AdEventKind::Closed, AdEventKind::LeavingApplication})
            ad.subscribe(kind, [this, kind](const AdSender&, const AdEventArgs& args) {
                std::string line = adEventKindName(kind);
                if (!args.message.empty()) line += ": " + args.message;
                events.push_back(line);
            });
    }
    std::vector<std::string> events;
};

}  // namespace adstest
