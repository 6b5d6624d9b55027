#pragma once
// The ad network: banners and interstitials from an ad unit id, served from our house adverts.
//
//   AdNetwork::initialize(appId);
//   InterstitialAd ad(unitId);
//   ad.subscribe(AdEventKind::Loaded, handler);   // ... and the other four events
//   ad.loadAd(AdRequest{});                         // completes after the device's load latency
//   if (ad.isLoaded()) ad.show();
//
// Loads are asynchronous: every outcome, success or failure, arrives as an event on the main
// thread during AdDevice::update(), never inside loadAd(). A load fails with a message when the
// network was not initialised, the ad unit id is empty, the network is unreachable, or the
// device was told to fail the next load. A banner appears on screen once loaded, at its position
// and size (dp, scaled by the screen density), until hidden or destroyed; the network never
// needs a separate show for banners. An interstitial covers the screen from show() until the
// player closes it.
//
// Destroying an advert (destroy() or its object's destructor) cancels its load, takes a banner
// off the screen and drops its pending events; an interstitial already on screen stays there
// until it is closed and still reports its opening and closing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sdk/ads/AdTypes.h"

namespace sdk::ads {

namespace detail {
struct AdRecord;
}

class AdNetwork {
public:
    // The first call with a non-empty id wins; later calls change nothing. An empty id is
    // refused with an error line.
    static void initialize(const std::string& appId);
    static bool isInitialized();
    static std::string appId();
};

// An ad request with no keywords, targeting or extras: the only kind the game makes.
struct AdRequest {};

// Common to banners and interstitials. Not copyable: one object is one advert.
class AdObject {
public:
    AdObject(const AdObject&) = delete;
    AdObject& operator=(const AdObject&) = delete;
    virtual ~AdObject();

    void loadAd(const AdRequest& request);
    void destroy();

    // Handlers of one kind run in the order subscribed.
    void subscribe(AdEventKind kind, AdEventHandler handler);
    // Every subscription so far, in order.
    std::vector<AdEventKind> subscriptions() const;

    AdState state() const;
    AdFormat format() const;
    const std::string& adUnitId() const;
    std::uint64_t id() const;

protected:
    AdObject(AdFormat format, std::string adUnitId, AdSize size, AdPosition position);
    std::shared_ptr<detail::AdRecord> record_;
};

class BannerView final : public AdObject {
public:
    BannerView(std::string adUnitId, AdSize size, AdPosition position);

    // Hidden banners stay loaded; show() puts one back.
    void hide();
    void show();
    bool isHidden() const;
    // Loaded, not hidden, not destroyed.
    bool isVisible() const;
    AdSize size() const;
    AdPosition position() const;
};

class InterstitialAd final : public AdObject {
public:
    explicit InterstitialAd(std::string adUnitId);

    bool isLoaded() const;
    // Covers the screen when loaded and nothing else is full screen; otherwise nothing. An
    // interstitial shows once.
    void show();
};

}  // namespace sdk::ads
