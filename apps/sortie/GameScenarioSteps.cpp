// Scenario steps and conditions for the parts of the game above the engine: adverts now,
// the player, analytics and sounds as they arrive.
#include "apps/sortie/ScenarioHooks.h"
#include "apps/sortie/ScenarioSyntax.h"
#include "game/monetisation/BannerPlacements.h"
#include "sdk/ads/AdDevice.h"

namespace sortie {

namespace {

std::string advertStep(Game&, const std::vector<std::string>& a) {
    sdk::ads::AdDevice& ads = sdk::ads::AdDevice::get();
    const char* usage = "usage: ads latency S | ads fail \"MESSAGE\" | ads ready PLACEMENT on|off | ads close";
    if (a.size() == 2 && a[0] == "latency") {
        float s = 0;
        if (!parseFloat(a[1], s) || s < 0) return "ads latency: '" + a[1] + "' is not a number of seconds";
        ads.settings().loadLatencySeconds = s;
    } else if (a.size() == 2 && a[0] == "fail") {
        ads.failNextLoad(a[1]);
    } else if (a.size() == 3 && a[0] == "ready" && (a[2] == "on" || a[2] == "off")) {
        ads.setPlacementReadiness(a[1], a[2] == "on" ? sdk::ads::AdDevice::Readiness::On
                                                     : sdk::ads::AdDevice::Readiness::Off);
    } else if (a.size() == 1 && a[0] == "close") {
        // The player closes the advert (or skips the video) on screen; nothing on screen is fine.
        ads.closeFullScreen();
    } else {
        return usage;
    }
    return {};
}

ScenarioCheck bannerCondition(Game&, const std::vector<std::string>& a, float) {
    ScenarioCheck c;
    if (a.size() != 1) return c.error = "usage: expect banner NAME|none", c;
    const auto shown = game::bannerPlacementOnScreen();
    c.expected = "banner " + a[0];
    c.got = "banner " + shown.value_or("none");
    c.holds = shown.value_or("none") == a[0];
    return c;
}

ScenarioCheck countCondition(const std::vector<std::string>& a, const char* what, int actual) {
    ScenarioCheck c;
    long long want = 0;
    if (a.size() != 1 || !parseInt(a[0], want)) return c.error = std::string("usage: expect ") + what + " N", c;
    c.expected = a[0] + " " + what;
    c.got = std::to_string(actual);
    c.holds = actual == want;
    return c;
}

}  // namespace

void registerGameScenarioSteps() {
    registerAnalyticsScenarioSteps();
    ScenarioHooks& h = scenarioHooks();
    h.steps["ads"] = advertStep;
    h.conditions["banner"] = bannerCondition;
    h.conditions["interstitials"] = [](Game&, const std::vector<std::string>& a, float) {
        return countCondition(a, "interstitials", sdk::ads::AdDevice::get().interstitialsShown());
    };
    h.conditions["videos"] = [](Game&, const std::vector<std::string>& a, float) {
        return countCondition(a, "videos", sdk::ads::AdDevice::get().videosShown());
    };
}

}  // namespace sortie
