#pragma once
// Small value types shared by the ad network, the video ad service and the device that shows
// their adverts.

#include <cstdint>
#include <functional>
#include <string>

namespace sdk::ads {

enum class AdFormat { Banner, Interstitial, Video };

const char* adFormatName(AdFormat format);

// The ad network's predefined sizes, in density-independent units (dp). Only these exist: a
// banner of any other size cannot be asked for.
class AdSize {
public:
    static constexpr AdSize banner() { return AdSize(320, 50); }            // standard banner
    static constexpr AdSize mediumRectangle() { return AdSize(300, 250); }  // medium rectangle

    constexpr int width() const { return width_; }
    constexpr int height() const { return height_; }
    const char* name() const;

    friend constexpr bool operator==(AdSize a, AdSize b) {
        return a.width_ == b.width_ && a.height_ == b.height_;
    }

private:
    constexpr AdSize(int width, int height) : width_(width), height_(height) {}
    int width_;
    int height_;
};

// Where the network puts a banner on the screen.
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

const char* adPositionName(AdPosition position);

// Life of one advert of the ad network.
enum class AdState {
    Idle,     // created, no load asked for
    Loading,  // a request is on its way
    Loaded,   // ready (a banner is on screen unless hidden)
    Failed,   // the last load failed; stays so until the next load
    Shown,    // an interstitial that has been shown (it cannot be shown twice)
    Destroyed,
};

const char* adStateName(AdState state);

// The five events of the ad network, in the order a listener usually subscribes them.
enum class AdEventKind { Loaded, FailedToLoad, Opening, Closed, LeavingApplication };

const char* adEventKindName(AdEventKind kind);

// Who raised an event: a copy, so a handler may run after its advert object is gone.
struct AdSender {
    AdFormat format = AdFormat::Banner;
    std::string adUnitId;
    std::uint64_t adId = 0;  // unique for the run
};

struct AdEventArgs {
    std::string message;  // FailedToLoad only: why
};

using AdEventHandler = std::function<void(const AdSender&, const AdEventArgs&)>;

// The outcome of a video of the ad service.
enum class ShowResult { Finished, Skipped, Failed };

const char* showResultName(ShowResult result);

struct ShowOptions {
    // Called once, on the main thread, with the outcome.
    std::function<void(ShowResult)> resultCallback;
};

}  // namespace sdk::ads
