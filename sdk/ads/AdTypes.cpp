/*
 * Turns the ad enums and the predefined sizes into short fixed texts. Each function is a plain
 * lookup that returns a string literal, so the pointer stays good for the whole run and is not to
 * be freed. The enum switches carry no default label, which lets a compiler warn when a new
 * enumerator has no case here.
 */
#include "sdk/ads/AdTypes.h"

namespace sdk::ads {

const char* adFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return "banner";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Video:
            return "video";
    }
    // Reached only by a value that matches no enumerator, such as one made by a cast; the caller
    // still gets printable text, not null.
    return "?";
}

const char* AdSize::name() const {
    // Compares width and height, so any AdSize of 320 by 50 reads "banner". Unlike the switches,
    // this chain gives no compiler warning: a further predefined size would read "?" until it gets
    // its own line.
    if (*this == banner()) return "banner";
    if (*this == mediumRectangle()) return "medium rectangle";
    return "?";
}

const char* adPositionName(AdPosition position) {
    switch (position) {
        case AdPosition::Top:
            return "top";
        case AdPosition::Bottom:
            return "bottom";
        case AdPosition::TopLeft:
            return "top-left";
        case AdPosition::TopRight:
            return "top-right";
        case AdPosition::BottomLeft:
            return "bottom-left";
        case AdPosition::BottomRight:
            return "bottom-right";
        case AdPosition::Center:
            return "centre";
    }
    return "?";
}

const char* adStateName(AdState state) {
    switch (state) {
        case AdState::Idle:
            return "idle";
        case AdState::Loading:
            return "loading";
        case AdState::Loaded:
            return "loaded";
        case AdState::Failed:
            return "failed";
        case AdState::Shown:
            return "shown";
        case AdState::Destroyed:
            return "destroyed";
    }
    return "?";
}

const char* adEventKindName(AdEventKind kind) {
    switch (kind) {
        case AdEventKind::Loaded:
            return "loaded";
        case AdEventKind::FailedToLoad:
            return "failed to load";
        case AdEventKind::Opening:
            return "opening";
        case AdEventKind::Closed:
            return "closed";
        case AdEventKind::LeavingApplication:
            return "leaving application";
    }
    return "?";
}

const char* showResultName(ShowResult result) {
    switch (result) {
        case ShowResult::Finished:
            return "finished";
        case ShowResult::Skipped:
            return "skipped";
        case ShowResult::Failed:
            return "failed";
    }
    return "?";
}

}  // namespace sdk::ads
