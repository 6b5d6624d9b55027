// Scenario steps and conditions of the analytics SDK:
//   analytics ok | analytics fail STATUS      what the next dependency checks report
//   expect event "NAME" / noevent "NAME"      an event of that name was (not) logged
//   expect events N / eventcount "NAME" N     how many events (of that name) were logged
// "Logged" counts every event passed to the SDK since the game started (the game resets the
// SDK's device when it starts).
#include <string>
#include <vector>

#include "apps/sortie/ScenarioHooks.h"
#include "apps/sortie/ScenarioSyntax.h"
#include "sdk/analytics/AnalyticsDevice.h"

namespace sortie {

namespace {

using sdk::analytics::AnalyticsDevice;

std::string analyticsStep(Game&, const std::vector<std::string>& a) {
    if (a.size() == 1 && a[0] == "ok") {
        AnalyticsDevice::setCheckOutcome(sdk::analytics::DependencyStatus::Available);
        return {};
    }
    if (a.size() == 2 && a[0] == "fail") {
        const auto status = sdk::analytics::parseDependencyStatus(a[1]);
        if (!status || *status == sdk::analytics::DependencyStatus::Available)
            return "analytics fail: '" + a[1] + "' is not a failed dependency status (UnavailableMissing, ... or 1..7)";
        AnalyticsDevice::setCheckOutcome(*status);
        return {};
    }
    return "usage: analytics ok | analytics fail STATUS";
}

std::string eventList() {
    std::string out;
    for (const auto& e : AnalyticsDevice::events()) out += (out.empty() ? "" : ", ") + e.name;
    return out.empty() ? "no events" : "events " + out;
}

ScenarioCheck eventCondition(const std::vector<std::string>& a, bool wanted) {
    ScenarioCheck c;
    if (a.size() != 1) return c.error = wanted ? "usage: expect event \"NAME\"" : "usage: expect noevent \"NAME\"", c;
    const int n = AnalyticsDevice::eventCount(a[0]);
    c.expected = (wanted ? "event " : "no event ") + a[0];
    c.got = eventList();
    c.holds = wanted ? n > 0 : n == 0;
    return c;
}

ScenarioCheck countCondition(const std::vector<std::string>& a, std::size_t countArg, const char* usage,
                             int actual, const std::string& what) {
    ScenarioCheck c;
    long long want = 0;
    if (a.size() != countArg + 1 || !parseInt(a[countArg], want)) return c.error = usage, c;
    c.expected = a[countArg] + " " + what;
    c.got = std::to_string(actual) + " (" + eventList() + ")";
    c.holds = actual == want;
    return c;
}

}  // namespace

void registerAnalyticsScenarioSteps() {
    ScenarioHooks& h = scenarioHooks();
    h.steps["analytics"] = analyticsStep;
    h.conditions["event"] = [](Game&, const std::vector<std::string>& a, float) { return eventCondition(a, true); };
    h.conditions["noevent"] = [](Game&, const std::vector<std::string>& a, float) { return eventCondition(a, false); };
    h.conditions["events"] = [](Game&, const std::vector<std::string>& a, float) {
        return countCondition(a, 0, "usage: expect events N", AnalyticsDevice::eventCount(), "events");
    };
    h.conditions["eventcount"] = [](Game&, const std::vector<std::string>& a, float) {
        const int n = a.size() == 2 ? AnalyticsDevice::eventCount(a[0]) : 0;
        return countCondition(a, 1, "usage: expect eventcount \"NAME\" N", n,
                              "events " + (a.empty() ? std::string() : a[0]));
    };
}

}  // namespace sortie
