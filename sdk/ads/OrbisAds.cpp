/*
 * Runs the video placements on top of the device state shared through state(), keeping nothing of
 * its own. initialize() must come first: it makes the two placements known and sets when they
 * become ready. show() then either fills the full-screen slot with a video and its callback, or
 * queues a Failed result for later.
 */
#include "sdk/ads/OrbisAds.h"

#include "engine/core/Log.h"
#include "engine/platform/Network.h"
#include "sdk/ads/AdInternals.h"

namespace sdk::ads {

using namespace detail;

namespace {

std::string placementName(std::string_view placement) {
    return placement.empty() ? std::string(OrbisAds::kDefaultPlacement) : std::string(placement);
}

// Queues the callback, so it never runs inside show(). The epoch is noted now and compared when
// the entry runs; if it has changed by then, the callback is dropped.
void fail(ShowOptions& options) {
    if (!options.resultCallback) return;
    std::uint64_t epoch = state().epoch;
    state().queue.push_back([cb = std::move(options.resultCallback), epoch] {
        if (state().epoch == epoch) cb(ShowResult::Failed);
    });
}

}  // namespace

void OrbisAds::initialize(const std::string& gameId, bool testMode) {
    DeviceState& s = state();
    // Tested before the id, so once initialised even an empty id is ignored without an error line.
    // A refused empty id leaves the flag unset, and a later call can still succeed.
    if (s.serviceInitialised) return;
    if (gameId.empty()) {
        engine::Log::error("Video ad service: initialise refused: the game id is empty");
        return;
    }
    s.serviceInitialised = true;
    s.gameId = gameId;
    s.testMode = testMode;
    for (const char* name : {kDefaultPlacement, kRewardedVideoPlacement}) {
        Placement& p = s.placements[name];  // may already carry a readiness set by a scenario
        p.known = true;
        p.readyAt = s.now + s.settings.readinessDelaySeconds;
    }
}

bool OrbisAds::isInitialized() {
    return state().serviceInitialised;
}

bool OrbisAds::testMode() {
    return state().testMode;
}

bool OrbisAds::isReady() {
    return isReady(kDefaultPlacement);
}

bool OrbisAds::isReady(std::string_view placement) {
    // The overload without arguments ends up here too, so it counts as one query. show() asks
    // placementReady() directly and is not counted.
    ++state().readinessQueries;
    return placementReady(placementName(placement));
}

void OrbisAds::show() {
    show(kDefaultPlacement, ShowOptions{});
}

void OrbisAds::show(std::string_view placement) {
    show(placement, ShowOptions{});
}

void OrbisAds::show(std::string_view placement, ShowOptions options) {
    DeviceState& s = state();
    std::string name = placementName(placement);
    if (!s.serviceInitialised || !engine::Network::isReachable() || !placementReady(name) ||
        s.full.kind != Presentation::Kind::None) {
        fail(options);
        return;
    }
    // Starts from a fresh Presentation so that nothing of the previous full-screen advert, such as
    // its callback, carries over.
    s.full = Presentation{};
    s.full.kind = Presentation::Kind::Video;
    s.full.placement = name;
    s.full.options = std::move(options);
    s.full.advert = pickAdvert(AdFormat::Video);
    s.placements[name].readyAt = kNever;  // refills once this video ends
    ++s.videosShown[name];
    ++s.videosTotal;
}

}  // namespace sdk::ads
