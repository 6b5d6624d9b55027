// Scenario steps and conditions for the parts of the game above the engine: adverts now,
// the player, analytics and sounds as they arrive.
#include "apps/sortie/ScenarioHooks.h"
#include "apps/sortie/Game.h"
#include "apps/sortie/ScenarioSyntax.h"
#include "engine/audio/AudioService.h"
#include "engine/core/TypeRegistry.h"
#include "game/monetisation/BannerPlacements.h"
#include "sdk/ads/AdDevice.h"

namespace sortie {

namespace {

// Handles the `ads` step by acting on the one AdDevice that AdDevice::get() hands out, so a
// setting made here holds for later steps too. Each form is matched on its exact word count;
// anything else, such as `ads ready PLACEMENT maybe`, gets the usage text. An empty return string
// means the step worked.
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

// Compares the placement on screen with the given name, letter for letter. With no banner up the
// name becomes "none", so `expect banner none` passes just then.
ScenarioCheck bannerCondition(Game&, const std::vector<std::string>& a, float) {
    ScenarioCheck c;
    if (a.size() != 1) return c.error = "usage: expect banner NAME|none", c;
    const auto shown = game::bannerPlacementOnScreen();
    c.expected = "banner " + a[0];
    c.got = "banner " + shown.value_or("none");
    c.holds = shown.value_or("none") == a[0];
    return c;
}

// Shared by the advert counters: the count must equal N exactly, not merely reach it. With `expect
// videos 2` and three shown, it expects "2 videos", gets "3" and does not hold.
ScenarioCheck countCondition(const std::vector<std::string>& a, const char* what, int actual) {
    ScenarioCheck c;
    long long want = 0;
    if (a.size() != 1 || !parseInt(a[0], want)) return c.error = std::string("usage: expect ") + what + " N", c;
    c.expected = a[0] + " " + what;
    c.got = std::to_string(actual);
    c.holds = actual == want;
    return c;
}

// player hp VALUE: the player body's hit points, as damage or a medkit would set them.
std::string playerStep(Game& game, const std::vector<std::string>& a) {
    float hp = 0;
    if (a.size() != 2 || a[0] != "hp" || !parseFloat(a[1], hp)) return "usage: player hp VALUE";
    engine::GameObject* player = game.world().find("FPS Player");
    engine::Component* body = player ? player->getComponentByTypeName("PlayerBody") : nullptr;
    // The field is looked up by name at run time, so renaming hitPoints or PlayerBody still
    // compiles but makes this step report an error.
    const engine::FieldInfo* f = body && body->typeInfo() ? body->typeInfo()->field("hitPoints") : nullptr;
    // The kind must be Float before the cast below, since the value is written through a raw
    // pointer. No PlayerBody method is called for the change.
    if (!f || f->kind != engine::FieldKind::Float) return "player hp: no active \"FPS Player\" with a PlayerBody";
    *static_cast<float*>(f->address(*body)) = hp;
    return {};
}

// Objects named NAME and their copies NAME(Clone) count as the object at PATH.
bool namedLike(const std::string& name, const std::string& base) {
    // Guard matches "Guard" and "Guard(Clone)", but not "Guard2".
    return name == base || name == base + "(Clone)";
}

// expect sound PATH / nosound PATH: a sound from the object at PATH (or a copy of it) since the
// last sound expectation on PATH.
ScenarioCheck soundCondition(Game& game, const std::vector<std::string>& a, bool wanted) {
    ScenarioCheck c;
    if (a.size() != 1) return c.error = std::string("usage: expect ") + (wanted ? "sound" : "nosound") + " PATH", c;
    engine::AudioService* audio = engine::AudioService::of(game.world());
    if (!audio) return c.error = "expect sound: the game has no audio", c;
    std::string error;
    std::string base;
    // An object that no longer resolves can still be checked: its name is then taken from the text
    // after the last / or @, so "Enemies/Guard" gives "Guard".
    if (engine::GameObject* go = resolvePath(game.world(), a[0], error))
        base = go->name();
    else
        base = a[0].substr(a[0].find_last_of("/@:") == std::string::npos ? 0 : a[0].find_last_of("/@") + 1);
    // The mark is a count of sounds since the log began, not an index into `starts`. It is kept
    // per PATH text and shared by sound and nosound; a new PATH starts at 0 and so covers
    // everything still held.
    std::uint64_t& mark = game.scenarioMarks()["sound:" + a[0]];
    const auto& starts = audio->starts();
    const std::uint64_t dropped = audio->startsDropped();
    std::vector<std::string> heard;
    // Old entries fall off the front of the log, so the scan begins at whichever is later, the
    // mark or the first entry still held. With mark 90, 100 dropped and 20 held, it reads indexes
    // 0 to 19 and leaves the mark at 120.
    for (std::uint64_t i = std::max(mark, dropped); i < dropped + starts.size(); ++i) {
        const engine::AudioService::SoundStart& s = starts[static_cast<std::size_t>(i - dropped)];
        if (namedLike(s.object, base)) heard.push_back(s.clip);
    }
    // Moves on whether or not the check holds, so the same sound is not counted by the next
    // expectation on this PATH.
    mark = dropped + starts.size();
    c.expected = wanted ? "a sound from " + base : "no sound from " + base;
    c.got = heard.empty() ? "none" : std::to_string(heard.size()) + " (" + heard.front() + (heard.size() > 1 ? ", ..." : "") + ")";
    // Holds when a sound was wanted and some were heard, or none was wanted and none heard.
    c.holds = wanted != heard.empty();
    return c;
}

}  // namespace

// Also registers the analytics and NPC steps, so one call covers all three groups. Its own words
// are assigned last and would replace an equal word from the other two.
void registerGameScenarioSteps() {
    registerAnalyticsScenarioSteps();
    registerNpcScenarioSteps();
    ScenarioHooks& h = scenarioHooks();
    h.steps["ads"] = advertStep;
    h.steps["player"] = playerStep;
    h.conditions["sound"] = [](Game& g, const std::vector<std::string>& a, float) { return soundCondition(g, a, true); };
    h.conditions["nosound"] = [](Game& g, const std::vector<std::string>& a, float) {
        return soundCondition(g, a, false);
    };
    h.conditions["banner"] = bannerCondition;
    // The counter is read when the condition runs, not when it is registered.
    h.conditions["interstitials"] = [](Game&, const std::vector<std::string>& a, float) {
        return countCondition(a, "interstitials", sdk::ads::AdDevice::get().interstitialsShown());
    };
    h.conditions["videos"] = [](Game&, const std::vector<std::string>& a, float) {
        return countCondition(a, "videos", sdk::ads::AdDevice::get().videosShown());
    };
}

}  // namespace sortie
