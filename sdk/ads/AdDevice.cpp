/*
 * Simulates the phone on one process-wide DeviceState that the ad network's objects work on too.
 * Player and game calls change that state at once but only queue their events and callbacks;
 * update() advances the clock, settles due loads, moves the full-screen advert on and then runs
 * the queue. Each reset raises the epoch, and queued work or adverts with an older epoch do
 * nothing. Click handling uses the same rectangles that views() reports, so hits match what is
 * drawn.
 */
#include "sdk/ads/AdDevice.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/platform/Network.h"
#include "engine/platform/Platform.h"
#include "sdk/ads/AdInternals.h"

namespace sdk::ads {

namespace detail {

namespace {
// Times compare with a little slack so that a latency of 0.5 s at 1/60 s steps completes in
// frame 30, not 31, whatever the rounding of the sum.
constexpr double kSlack = 1e-6;
}  // namespace

// reset() assigns into this one object, so references to it stay valid across a reset but then see
// the new run's values.
DeviceState& state() {
    static DeviceState s;
    return s;
}

// Without an advert of the format in the inventory, the first built-in one is served and the
// rotation is left alone. The result is a copy, so replacing the inventory later does not affect
// adverts already loaded.
HouseAdvert pickAdvert(AdFormat format) {
    DeviceState& s = state();
    std::vector<const HouseAdvert*> choice = s.inventory.forFormat(format);
    if (choice.empty()) return HouseInventory::builtIn().adverts().front();
    std::size_t& next = s.nextAdvert[static_cast<int>(format)];
    // Round robin within the format, but never the advert the player saw last (in any format)
    // while there is another to show.
    const HouseAdvert* a = choice[next++ % choice.size()];
    // With A and B to choose from, the counter at 0 and A served last, the first pick is A, this
    // one is B, and the counter ends at 2.
    if (a->id == s.lastAdvert && choice.size() > 1) a = choice[next++ % choice.size()];
    s.lastAdvert = a->id;
    return *a;
}

bool current(const AdRecord& ad) {
    return ad.epoch == state().epoch && !ad.released;
}

// The handlers are looked up at delivery, not here: one subscribed in between still hears the
// event, and those cleared in between do not. Capturing the shared pointer keeps the record alive
// until then.
void queueAdEvent(const std::shared_ptr<AdRecord>& ad, AdEventKind kind, std::string message) {
    std::uint64_t epoch = state().epoch;
    state().queue.push_back([ad, kind, epoch, message = std::move(message)] {
        // The first test drops events of an advert from an earlier run; the second drops events
        // queued before a reset, including one made by a handler earlier in the same delivery.
        if (ad->epoch != epoch || state().epoch != epoch) return;
        // Copied first: a handler may subscribe, destroy or create adverts.
        std::vector<AdEventHandler> run;
        for (const auto& [k, h] : ad->handlers)
            if (k == kind && h) run.push_back(h);
        AdSender sender = ad->sender();
        AdEventArgs args{message};
        for (const AdEventHandler& h : run) h(sender, args);
    });
}

// The order of the tests matters: an uninitialised service beats On, and On beats both the network
// and a video in progress. An Auto placement is not ready during its own video, because endVideo()
// sets the new readyAt only when that video ends. Until a time is set, readyAt is infinite and
// Auto stays unready.
bool placementReady(const std::string& placement) {
    DeviceState& s = state();
    if (!s.serviceInitialised) return false;
    auto it = s.placements.find(placement);
    if (it == s.placements.end()) return false;
    const Placement& p = it->second;
    if (p.readiness == AdDevice::Readiness::On) return true;
    if (p.readiness == AdDevice::Readiness::Off) return false;
    if (s.full.kind == Presentation::Kind::Video && s.full.placement == placement) return false;
    return engine::Network::isReachable() && s.now + kSlack >= p.readyAt;
}

}  // namespace detail

using namespace detail;

namespace {

// Room is what the screen has left around the banner, and y points up, so room.y puts it at the
// top edge. A 320 x 50 banner at density 2 on 1280 x 720 is 640 x 100 pixels, leaving 640 x 620;
// Top then places it at (320, 620).
engine::ScreenRect bannerRect(AdSize size, AdPosition position) {
    const DeviceState& s = state();
    engine::Vec2 box{static_cast<float>(size.width()) * s.density,
                     static_cast<float>(size.height()) * s.density};
    engine::Vec2 room = s.screen - box;
    engine::Vec2 at{0.0f};
    switch (position) {
        case AdPosition::Top:
            at = {room.x * 0.5f, room.y};
            break;
        case AdPosition::Bottom:
            at = {room.x * 0.5f, 0.0f};
            break;
        case AdPosition::TopLeft:
            at = {0.0f, room.y};
            break;
        case AdPosition::TopRight:
            at = {room.x, room.y};
            break;
        case AdPosition::BottomLeft:
            at = {0.0f, 0.0f};
            break;
        case AdPosition::BottomRight:
            at = {room.x, 0.0f};
            break;
        case AdPosition::Center:
            at = room * 0.5f;
            break;
    }
    return engine::ScreenRect{at, box};
}

bool bannerVisible(const AdRecord& ad) {
    return ad.format == AdFormat::Banner && ad.state == AdState::Loaded && !ad.hidden &&
           !ad.released;
}

// loadAd() has already decided the outcome, so an empty loadFailure means success here. The advert
// is picked only now, so an inventory set during the latency counts.
void resolveLoads() {
    DeviceState& s = state();
    // Copied: nothing runs handlers here, but keep the loop independent of the list anyway.
    std::vector<std::shared_ptr<AdRecord>> ads = s.ads;
    for (const auto& ad : ads) {
        if (ad->state != AdState::Loading || s.now + kSlack < ad->loadDue) continue;
        if (ad->loadFailure.empty()) {
            ad->state = AdState::Loaded;
            ad->advert = pickAdvert(ad->format);
            queueAdEvent(ad, AdEventKind::Loaded);
        } else {
            ad->state = AdState::Failed;
            queueAdEvent(ad, AdEventKind::FailedToLoad, ad->loadFailure);
        }
    }
}

// The readiness delay runs from the end of the video: one that ends at 12 s with a delay of 1 s
// makes its placement ready at 13 s. The callback goes through the queue, so a skip does not call
// the game back from inside closeFullScreen().
void endVideo(ShowResult result) {
    DeviceState& s = state();
    auto placement = s.placements.find(s.full.placement);
    if (placement != s.placements.end())
        placement->second.readyAt = s.now + s.settings.readinessDelaySeconds;
    // Moved out before the presentation is cleared, which would otherwise discard the callback.
    ShowOptions options = std::move(s.full.options);
    s.full = Presentation{};
    if (options.resultCallback) {
        std::uint64_t epoch = s.epoch;
        s.queue.push_back([cb = std::move(options.resultCallback), result, epoch] {
            if (state().epoch == epoch) cb(result);
        });
    }
}

void closeInterstitial() {
    DeviceState& s = state();
    // Keeps the record alive: a destroyed object's record has left the list, so the presentation
    // may hold the last reference.
    std::shared_ptr<AdRecord> ad = s.full.ad;
    s.full = Presentation{};
    queueAdEvent(ad, AdEventKind::Closed);
    if (ad->released) {
        // The object that showed it is gone: its handlers go once they have heard the close.
        std::uint64_t epoch = s.epoch;
        // Queued behind the Closed event, since clearing the handlers right away would leave that
        // event with none to call.
        s.queue.push_back([ad, epoch] {
            if (state().epoch == epoch) ad->handlers.clear();
        });
    }
}

void advancePresentation(float dt) {
    DeviceState& s = state();
    if (s.full.kind == Presentation::Kind::None) return;
    s.full.elapsed += dt;
    if (s.full.kind == Presentation::Kind::Interstitial) {
        float close = s.settings.interstitialAutoCloseSeconds;
        if (close > 0.0f && s.full.elapsed + kSlack >= close) closeInterstitial();
    } else if (s.full.elapsed + kSlack >= s.settings.videoSeconds) {
        endVideo(ShowResult::Finished);
    }
}

// Used both for the skip itself and for the closable flag in views(), so the button shown agrees
// with what a press does.
bool videoSkippable() {
    const DeviceState& s = state();
    return s.full.kind == Presentation::Kind::Video &&
           s.full.elapsed + kSlack >= s.settings.videoSkippableAfterSeconds;
}

}  // namespace

AdDevice& AdDevice::get() {
    static AdDevice device;
    return device;
}

// The inventory, epoch and id counter are saved first because the assignment overwrites
// everything. Pending events go with the old queue, and the raised epoch disables records that
// objects still hold. The advert rotation starts over although the inventory stays.
void AdDevice::reset() {
    DeviceState& s = state();
    HouseInventory inventory = std::move(s.inventory);
    std::uint64_t epoch = s.epoch + 1;
    std::uint64_t nextId = s.nextAdId;  // ids stay unique for the process
    s = DeviceState{};
    s.epoch = epoch;
    s.nextAdId = nextId;
    s.inventory = std::move(inventory);
}

// Loads and the presentation are settled before the queue is taken, so a load that completes or an
// advert that times out in this call reports in this call.
void AdDevice::update(float unscaledDt) {
    DeviceState& s = state();
    // A negative, infinite or NaN step counts as 0: the clock stands still, but queued events are
    // still delivered.
    float dt = std::isfinite(unscaledDt) && unscaledDt > 0.0f ? unscaledDt : 0.0f;
    s.now += dt;
    resolveLoads();
    advancePresentation(dt);
    // Only what was queued before this point: a handler's own calls deliver next time.
    std::deque<std::function<void()>> due;
    // The swap also protects the loop, since a handler that queues more work would otherwise grow
    // the container being iterated.
    due.swap(s.queue);
    for (auto& fn : due) fn();
}

bool AdDevice::fullScreenShowing() const {
    return state().full.kind != Presentation::Kind::None;
}

double AdDevice::now() const {
    return state().now;
}

AdDevice::Settings& AdDevice::settings() {
    return state().settings;
}

void AdDevice::failNextLoad(std::string message) {
    // An empty text would mean success to resolveLoads(), so a forced failure needs some message.
    if (message.empty()) message = "The ad request failed";
    state().failNext = std::move(message);
}

void AdDevice::setPlacementReadiness(const std::string& placement, Readiness readiness) {
    // Creates the entry if the name is new. On then makes it ready once the service is
    // initialised, while Auto keeps it unready until a ready time is set.
    state().placements[placement].readiness = readiness;
}

// Size and density are checked separately, so a rejected value keeps the old one while the other
// still applies.
void AdDevice::setScreen(engine::Vec2 pixels, float density) {
    DeviceState& s = state();
    if (pixels.x > 0.0f && pixels.y > 0.0f) s.screen = pixels;
    if (density > 0.0f && std::isfinite(density)) s.density = density;
}

engine::Vec2 AdDevice::screenSize() const {
    return state().screen;
}

float AdDevice::screenDensity() const {
    return state().density;
}

bool AdDevice::closeFullScreen() {
    DeviceState& s = state();
    if (s.full.kind == Presentation::Kind::Interstitial) {
        closeInterstitial();
        return true;
    }
    // False for an empty screen as well as for a video that may not be skipped yet.
    if (videoSkippable()) {
        endVideo(ShowResult::Skipped);
        return true;
    }
    return false;
}

// The advert stays on screen after the click. Only an interstitial has a record to send an event
// through; a video just opens the address.
bool AdDevice::clickFullScreen() {
    DeviceState& s = state();
    if (s.full.kind == Presentation::Kind::None) return false;
    if (s.full.kind == Presentation::Kind::Interstitial)
        queueAdEvent(s.full.ad, AdEventKind::LeavingApplication);
    if (!s.full.advert.url.empty()) engine::Platform::openUrl(s.full.advert.url);
    return true;
}

bool AdDevice::clickFullScreenAt(engine::Vec2 point) {
    const std::vector<AdView> all = views();
    // views() puts the full-screen advert last, so a banner at the end means none is showing.
    if (all.empty() || all.back().format == AdFormat::Banner) return false;
    const AdView& v = all.back();
    // The close button is tested first and wins if the two buttons overlap.
    if (v.closable && v.closeButton.contains(point)) return closeFullScreen();
    if (v.actionButton.contains(point)) return clickFullScreen();
    return false;  // a tap beside the buttons is no click-through
}

bool AdDevice::clickBanner(engine::Vec2 point) {
    DeviceState& s = state();
    if (s.full.kind != Presentation::Kind::None) return false;  // the banner is behind it
    // Searched from the newest, because views() lists banners in creation order and the later one
    // lies on top.
    for (auto it = s.ads.rbegin(); it != s.ads.rend(); ++it) {
        const std::shared_ptr<AdRecord>& ad = *it;
        if (!bannerVisible(*ad) || !bannerRect(ad->size, ad->position).contains(point)) continue;
        queueAdEvent(ad, AdEventKind::Opening);
        queueAdEvent(ad, AdEventKind::LeavingApplication);
        if (!ad->advert.url.empty()) engine::Platform::openUrl(ad->advert.url);
        // All three events wait in the queue together and reach the handlers in this order at the
        // next update().
        queueAdEvent(ad, AdEventKind::Closed);
        return true;
    }
    return false;
}

std::vector<AdView> AdDevice::views() const {
    const DeviceState& s = state();
    std::vector<AdView> out;
    for (const auto& ad : s.ads) {
        if (!bannerVisible(*ad)) continue;
        AdView v;
        v.format = AdFormat::Banner;
        v.rect = bannerRect(ad->size, ad->position);
        v.advert = ad->advert;
        v.adUnitId = ad->adUnitId;
        out.push_back(std::move(v));
    }
    if (s.full.kind != Presentation::Kind::None) {
        AdView v;
        v.rect = engine::ScreenRect{engine::Vec2{0.0f}, s.screen};
        v.advert = s.full.advert;
        // The call to action sits low in the middle, the close button in the top-right corner,
        // both large enough for a thumb.
        const float unit = std::min(s.screen.x, s.screen.y);
        // Sizes scale with the shorter side. At 1280 x 720 the button is 409.6 x 86.4 pixels; at
        // 720 x 1280 the width of 230.4 would be too narrow, so three times the height, 259.2, is
        // used.
        const engine::Vec2 action{std::max(0.32f * s.screen.x, 3.0f * 0.12f * unit), 0.12f * unit};
        v.actionButton = {{0.5f * (s.screen.x - action.x), 0.14f * s.screen.y}, action};
        const float close = 0.1f * unit;
        // At 1280 x 720 the button is 72 pixels square with a margin of 21.6, so its corner is at
        // (1186.4, 626.4).
        v.closeButton = {{s.screen.x - close - 0.03f * unit, s.screen.y - close - 0.03f * unit},
                         {close, close}};
        if (s.full.kind == Presentation::Kind::Interstitial) {
            v.format = AdFormat::Interstitial;
            v.adUnitId = s.full.ad->adUnitId;
            float close = s.settings.interstitialAutoCloseSeconds;
            v.secondsLeft =
                close > 0.0f ? std::max(0.0f, close - static_cast<float>(s.full.elapsed)) : -1.0f;
            v.closable = true;
        } else {
            v.format = AdFormat::Video;
            v.placement = s.full.placement;
            v.testMode = s.testMode;
            v.secondsLeft =
                std::max(0.0f, s.settings.videoSeconds - static_cast<float>(s.full.elapsed));
            v.closable = videoSkippable();
        }
        out.push_back(std::move(v));
    }
    return out;
}

std::vector<BannerOnScreen> AdDevice::visibleBanners() const {
    std::vector<BannerOnScreen> out;
    for (const auto& ad : state().ads)
        if (bannerVisible(*ad))
            out.push_back(BannerOnScreen{ad->size, ad->position, ad->adUnitId,
                                         bannerRect(ad->size, ad->position)});
    return out;
}

int AdDevice::interstitialsShown() const {
    return state().interstitialsShown;
}

int AdDevice::videosShown() const {
    return state().videosTotal;
}

int AdDevice::videosShown(std::string_view placement) const {
    const auto& m = state().videosShown;
    auto it = m.find(placement);
    return it == m.end() ? 0 : it->second;
}

int AdDevice::loadsRequested() const {
    return state().loadsRequested;
}

int AdDevice::readinessQueries() const {
    return state().readinessQueries;
}

int AdDevice::liveAdverts() const {
    return static_cast<int>(state().ads.size());
}

bool AdDevice::loadInventory(const std::filesystem::path& file) {
    // Read into a local first, so a failed load leaves the current inventory untouched.
    HouseInventory inv;
    std::string error;
    if (!HouseInventory::loadFile(file, inv, error)) {
        engine::Log::error("House adverts not loaded: " + error);
        return false;
    }
    setInventory(std::move(inv));
    return true;
}

// The rotation counters and last id refer to the old adverts, so they start afresh with the new
// ones.
void AdDevice::setInventory(HouseInventory inventory) {
    DeviceState& s = state();
    s.inventory = std::move(inventory);
    for (std::size_t& n : s.nextAdvert) n = 0;
    s.lastAdvert.clear();
}

const HouseInventory& AdDevice::inventory() const {
    return state().inventory;
}

}  // namespace sdk::ads
