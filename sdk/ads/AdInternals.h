#pragma once
// Private to sdk_ads: the state behind AdDevice, AdNetwork and OrbisAds.

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/ads/AdDevice.h"
#include "sdk/ads/AdNetwork.h"

namespace sdk::ads::detail {

constexpr double kNever = std::numeric_limits<double>::infinity();

// One advert of the ad network, shared by its AdObject and, while it is on screen, the device.
struct AdRecord {
    std::uint64_t id = 0;
    std::uint64_t epoch = 0;  // the device reset it belongs to
    AdFormat format = AdFormat::Banner;
    std::string adUnitId;
    AdSize size = AdSize::banner();
    AdPosition position = AdPosition::Top;

    AdState state = AdState::Idle;
    bool hidden = false;
    bool released = false;  // its object destroyed it
    double loadDue = 0.0;
    std::string loadFailure;  // empty: the load in flight succeeds
    HouseAdvert advert;       // the advert it serves once loaded

    std::vector<std::pair<AdEventKind, AdEventHandler>> handlers;

    AdSender sender() const { return AdSender{format, adUnitId, id}; }
};

struct Presentation {
    enum class Kind { None, Interstitial, Video };
    Kind kind = Kind::None;
    std::shared_ptr<AdRecord> ad;  // Interstitial
    std::string placement;         // Video
    ShowOptions options;           // Video
    HouseAdvert advert;
    double elapsed = 0.0;
};

struct Placement {
    AdDevice::Readiness readiness = AdDevice::Readiness::Auto;
    double readyAt = kNever;  // Auto: ready from this time on (while reachable)
    bool known = false;       // one of the service's own placements
};

struct DeviceState {
    std::uint64_t epoch = 1;
    double now = 0.0;
    AdDevice::Settings settings;
    engine::Vec2 screen{1280.0f, 720.0f};
    float density = 1.0f;

    // ad network
    bool networkInitialised = false;
    std::string appId;
    std::vector<std::shared_ptr<AdRecord>> ads;  // not destroyed, creation order
    std::optional<std::string> failNext;
    std::uint64_t nextAdId = 1;
    int loadsRequested = 0;
    int interstitialsShown = 0;

    // video service
    bool serviceInitialised = false;
    std::string gameId;
    bool testMode = false;
    std::map<std::string, Placement, std::less<>> placements;
    std::map<std::string, int, std::less<>> videosShown;
    int videosTotal = 0;
    int readinessQueries = 0;

    Presentation full;
    std::deque<std::function<void()>> queue;  // events and callbacks, delivered by update()

    HouseInventory inventory = HouseInventory::builtIn();
    std::size_t nextAdvert[3] = {0, 0, 0};  // round robin per format
    std::string lastAdvert;                 // the id served last, whatever its format
};

DeviceState& state();

// Shared by the two platforms.
HouseAdvert pickAdvert(AdFormat format);
void queueAdEvent(const std::shared_ptr<AdRecord>& ad, AdEventKind kind, std::string message = {});
bool current(const AdRecord& ad);  // belongs to this device run and not destroyed
bool placementReady(const std::string& placement);

}  // namespace sdk::ads::detail
