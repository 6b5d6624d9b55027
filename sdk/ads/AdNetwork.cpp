/*
 * Gives the game its banner and interstitial objects, each sharing an AdRecord with the device
 * state. loadAd() fixes a load's outcome and due time, AdDevice::update() settles it and delivers
 * the events, and an interstitial's show() hands the record over as the full-screen presentation.
 * A record from before a device reset counts as destroyed.
 */
#include "sdk/ads/AdNetwork.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/Network.h"
#include "sdk/ads/AdInternals.h"

namespace sdk::ads {

using namespace detail;

// The first accepted id stays until a device reset. An empty one leaves the network uninitialised,
// so a later call can still succeed.
void AdNetwork::initialize(const std::string& appId) {
    DeviceState& s = detail::state();
    if (s.networkInitialised) return;
    if (appId.empty()) {
        engine::Log::error("Ad network: initialise refused: the application id is empty");
        return;
    }
    s.networkInitialised = true;
    s.appId = appId;
}

bool AdNetwork::isInitialized() {
    return state().networkInitialised;
}

std::string AdNetwork::appId() {
    return state().appId;
}

AdObject::AdObject(AdFormat format, std::string adUnitId, AdSize size, AdPosition position) {
    DeviceState& s = detail::state();
    record_ = std::make_shared<AdRecord>();
    record_->id = s.nextAdId++;
    record_->epoch = s.epoch;
    record_->format = format;
    record_->adUnitId = std::move(adUnitId);
    record_->size = size;
    record_->position = position;
    s.ads.push_back(record_);
}

AdObject::~AdObject() {
    destroy();
}

// Closing an interstitial leaves its state at Shown, so each object serves one showing. Reloading
// a loaded banner takes it off the screen until the new load completes.
void AdObject::loadAd(const AdRequest& /*request: always empty*/) {
    AdRecord& ad = *record_;
    if (!current(ad) || ad.state == AdState::Shown) return;
    DeviceState& s = detail::state();
    ++s.loadsRequested;
    ad.state = AdState::Loading;
    ad.loadDue = s.now + std::max(0.0f, s.settings.loadLatencySeconds);
    // The outcome is settled now and reported after the latency; a new load replaces one in
    // flight.
    if (s.failNext) {
        // A forced failure comes first and is used up by this load, even if the load would have
        // failed anyway.
        ad.loadFailure = std::move(*s.failNext);
        s.failNext.reset();
    } else if (!s.networkInitialised) {
        ad.loadFailure = "The ad network was not initialised before the ad request";
    } else if (ad.adUnitId.empty()) {
        ad.loadFailure = "The ad unit id is empty";
    } else if (!engine::Network::isReachable()) {
        ad.loadFailure = "No network connection";
    } else {
        ad.loadFailure.clear();
    }
}

// May be called before the destructor calls it again; the released flag makes the second call do
// nothing.
void AdObject::destroy() {
    AdRecord& ad = *record_;
    if (ad.released) return;
    ad.released = true;
    ad.state = AdState::Destroyed;
    DeviceState& s = detail::state();
    // A reset has already emptied the list this record was in.
    if (ad.epoch != s.epoch) return;
    std::erase(s.ads, record_);
    bool onScreen = s.full.kind == Presentation::Kind::Interstitial && s.full.ad == record_;
    // An interstitial still on screen keeps its handlers so that they hear Closed;
    // closeInterstitial() has them cleared afterwards.
    if (!onScreen) ad.handlers.clear();
}

void AdObject::subscribe(AdEventKind kind, AdEventHandler handler) {
    if (!current(*record_)) return;
    record_->handlers.emplace_back(kind, std::move(handler));
}

std::vector<AdEventKind> AdObject::subscriptions() const {
    std::vector<AdEventKind> out;
    for (const auto& [kind, handler] : record_->handlers) out.push_back(kind);
    return out;
}

// The epoch is checked first because a reset does not touch old records, which may still say
// Loaded.
AdState AdObject::state() const {
    if (record_->epoch != detail::state().epoch) return AdState::Destroyed;
    return record_->state;
}

AdFormat AdObject::format() const {
    return record_->format;
}

const std::string& AdObject::adUnitId() const {
    return record_->adUnitId;
}

std::uint64_t AdObject::id() const {
    return record_->id;
}

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : AdObject(AdFormat::Banner, std::move(adUnitId), size, position) {}

void BannerView::hide() {
    if (current(*record_)) record_->hidden = true;
}

void BannerView::show() {
    if (current(*record_)) record_->hidden = false;
}

bool BannerView::isHidden() const {
    return record_->hidden;
}

bool BannerView::isVisible() const {
    return state() == AdState::Loaded && !record_->hidden;
}

AdSize BannerView::size() const {
    return record_->size;
}

AdPosition BannerView::position() const {
    return record_->position;
}

InterstitialAd::InterstitialAd(std::string adUnitId)
    : AdObject(AdFormat::Interstitial, std::move(adUnitId), AdSize::banner(), AdPosition::Center) {}

bool InterstitialAd::isLoaded() const {
    return state() == AdState::Loaded;
}

void InterstitialAd::show() {
    DeviceState& s = detail::state();
    // One full-screen advert at a time, videos included; a refused call changes nothing, so a
    // loaded advert can be shown later.
    if (!isLoaded() || s.full.kind != Presentation::Kind::None) return;
    record_->state = AdState::Shown;
    s.full = Presentation{};
    s.full.kind = Presentation::Kind::Interstitial;
    s.full.ad = record_;
    s.full.advert = record_->advert;
    ++s.interstitialsShown;
    queueAdEvent(record_, AdEventKind::Opening);
}

}  // namespace sdk::ads
