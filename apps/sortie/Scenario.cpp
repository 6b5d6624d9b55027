/*
 * Runs a scripted play session against a real Game and reports, line by line, what did not come
 * out as the script expected. The text is first split into words as a whole, so nothing runs when
 * a line has a syntax error; then one Session builds a Game and takes the lines in order. Each
 * line is a step that either acts on the game, lets frames pass or checks a condition. An unmet
 * condition is counted and the session goes on, while a malformed or impossible step stops it. A
 * run without a data directory gets a temporary one, which must outlive the Game that uses it.
 */
#include "apps/sortie/Scenario.h"

#include <unistd.h>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>

#include "apps/sortie/ScenarioHooks.h"
#include "apps/sortie/ScenarioSyntax.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/data/SceneManager.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Math.h"
#include "engine/platform/Clock.h"
#include "engine/platform/LogSinks.h"
#include "engine/platform/Network.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace sortie {

using namespace engine;

namespace {

// Used when a condition does not end in a tolerance of its own, such as "~0.01".
constexpr float kDefaultTolerance = 1e-4f;
// How long an until step waits when it has no "within" part.
constexpr float kDefaultUntilSeconds = 60.0f;
// The longest a step may run the game: a day of game time, far beyond any scripted session, and
// short of a count that would keep the runner busy for hours.
constexpr double kMaxStepSeconds = 86400.0;
// Echoed lines and values are cut to this many characters.
constexpr std::size_t kMaxEcho = 200;

// A long text keeps its start and says how much was left out.
std::string shortened(std::string text, std::size_t max = kMaxEcho) {
    // The cut leaves 40 characters of the limit for the note that replaces the rest. A text of 500
    // with the limit of 200 keeps 160 characters and ends in "... (340 more characters)", 185 in
    // all. The limit must be above 40, or the unsigned subtraction wraps.
    if (text.size() <= max) return text;
    const std::size_t cut = max - 40;
    const std::size_t dropped = text.size() - cut;
    text.resize(cut);
    return text + "... (" + std::to_string(dropped) + " more characters)";
}

// One line of the scenario that has something to run. The number is its 1-based place in the text,
// for messages. The words are never empty here, because runText drops lines without any, and
// Session::step reads the first word without checking.
struct Line {
    int number = 0;
    std::vector<std::string> words;
};

// The outcome of checking one condition.
struct Check {
    // When this is false and the error is empty, the two texts below become the "expected ... got
    // ..." message.
    bool holds = false;
    std::string expected;
    std::string got;
    std::string error;  // a malformed condition: reported as an error, not a failure
};

std::string quote(const std::string& s) { return "\"" + s + "\""; }

// Takes just the exact lower-case words. For any other word it returns false and leaves the output
// as it was.
bool wordsToBool(const std::string& w, bool& out) {
    if (w == "true") return out = true, true;
    if (w == "false") return out = false, true;
    return false;
}

// Stream formatting gives six significant digits, so a value can fail a tight tolerance and still
// print the same as the expected one.
std::string fmt(float f) {
    std::ostringstream os;
    os << f;
    return os.str();
}

// Written without spaces, in the (x,y,z) form the position and euler conditions ask for, so the
// two sides of a message can be compared.
std::string fmtVec(const Vec3& v) { return "(" + fmt(v.x) + "," + fmt(v.y) + "," + fmt(v.z) + ")"; }

// Name "X" matches "X" and its copies "X(Clone)".
bool namedLike(const std::string& name, const std::string& base) {
    // With base "Crate", the names "Crate" and "Crate(Clone)" match; "Crate2", "Crate (1)" and
    // "Crate(Clone)(Clone)" do not, since the rest of the name must be exactly the suffix.
    return name == base || (name.size() > base.size() && name.compare(0, base.size(), base) == 0 &&
                            name.compare(base.size(), std::string::npos, "(Clone)") == 0);
}

// One scenario's run with a Game of its own. The step functions share a rule: true means go on
// with the next line, even after an unmet expectation; false means stop, and the error has then
// already been printed and counted.
class Session {
public:
    // The moved-in options are stored first and the Game is built from the stored copy, which
    // later steps also use to turn seconds into frames.
    Session(std::ostream& out, GameOptions options, std::string fileName, std::filesystem::path baseDir)
        : out_(out), options_(std::move(options)), file_(std::move(fileName)), baseDir_(std::move(baseDir)) {
        game_ = std::make_unique<Game>(options_);
        // Set once, after the Game is built. The log conditions count from here, so they look at
        // the whole session so far and not just at what the last step logged.
        logMark_ = game_->logCapture().mark();
        hooks_ = scenarioHooks();
    }

    // Stops at the first step that returns false and leaves the remaining lines unrun. Those
    // returns all come by way of error(), so an aborted result has at least one failure.
    ScenarioResult run(const std::vector<Line>& lines) {
        for (const Line& line : lines) {
            // Kept in a member so that error, failed and print can name the line without being
            // handed it.
            line_ = line.number;
            if (!step(line.words)) {
                result_.aborted = true;
                break;
            }
        }
        return result_;
    }

private:
    // ---------------------------------------------------------------- reporting

    bool error(const std::string& what) {
        // Returns false so that a step can report and stop in one statement, "return error(...)".
        // It counts as a failure too, so a scenario that stopped cannot pass.
        out_ << file_ << ":" << line_ << ": error: " << shortened(what) << "\n";
        ++result_.failures;
        return false;
    }

    // Unlike error(), this does not end the run: one session can report several unmet
    // expectations.
    void failed(const Check& c) {
        out_ << file_ << ":" << line_ << ": expected " << shortened(c.expected) << " got "
             << shortened(c.got) << "\n";
        ++result_.failures;
    }

    // ---------------------------------------------------------------- helpers

    World& world() { return game_->world(); }

    // A null result comes with the reason in err. Steps turn that reason into an error; conditions
    // mostly show it as the value they got.
    GameObject* object(const std::string& path, std::string& err) { return resolvePath(world(), path, err); }

    // Removes a last word such as "~0.01" and returns its number. A lone "~", or one followed by
    // something that is not a number, stays in the list as an ordinary word and the default
    // applies.
    static float takeTolerance(std::vector<std::string>& w) {
        if (!w.empty() && w.back().size() > 1 && w.back()[0] == '~') {
            float t = kDefaultTolerance;
            if (parseFloat(std::string_view(w.back()).substr(1), t)) {
                w.pop_back();
                return t;
            }
        }
        return kDefaultTolerance;
    }

    // The limits include the step's own name: "load SCENE" needs exactly 2 words, and "call" with
    // its optional argument 3 to 4. The error is already reported when this returns false, so
    // callers just return false as well.
    bool needArgs(const std::vector<std::string>& w, std::size_t min, std::size_t max, const char* usage) {
        if (w.size() < min || w.size() > max) return error(std::string("usage: ") + usage);
        return true;
    }

    long long maxFrames() const {
        // With a step of 0.015625 s this is 86400 / 0.015625 = 5529600 frames. A day that does not
        // divide evenly is rounded up.
        return static_cast<long long>(std::ceil(kMaxStepSeconds / options_.step));
    }

    void runFrames(long long n) {
        for (long long i = 0; i < n; ++i) game_->frame();
    }

    // ---------------------------------------------------------------- conditions

    Check condition(std::vector<std::string> w) {
        // Checks one condition without running a frame, so until can call it again and again. Bad
        // wording goes into the error and stops the session. An object or component that is not
        // found goes into the got text with holds left false, which is a plain failure, so until
        // can wait for something that does not exist yet. The "return c.x = ..., c" form sets a
        // field and returns the check.
        Check c;
        // Taken off before the words are counted, so the usage checks below need not allow for it.
        // Conditions that compare no numbers ignore it.
        const float tol = takeTolerance(w);
        if (w.empty()) return c.error = "empty condition", c;
        const std::string kind = w[0];
        // Here n leaves out the condition's own name, hence the + 1.
        auto args = [&](std::size_t n, const char* usage) {
            if (w.size() != n + 1) c.error = std::string("usage: expect ") + usage;
            return c.error.empty();
        };
        std::string err;
        if (kind == "text") {
            if (!args(2, "text PATH \"TEXT\"")) return c;
            c.expected = quote(w[2]);
            GameObject* go = object(w[1], err);
            Text* t = go ? go->getComponent<Text>() : nullptr;
            if (!t) return c.got = go ? "no Text on " + w[1] : err, c;
            c.got = quote(t->text());
            c.holds = t->text() == w[2];
        } else if (kind == "active") {
            bool want = false;
            if (!args(2, "active PATH true|false") || !wordsToBool(w[2], want)) {
                c.error = "usage: expect active PATH true|false";
                return c;
            }
            GameObject* go = object(w[1], err);
            // A missing object is treated as not active for now; the next test decides whether
            // that may count as an answer.
            const bool is = go && go->activeInHierarchy();
            c.expected = w[1] + (want ? " active" : " inactive");
            // An @ or # path that finds nothing names no active object.
            if (!go && w[1][0] != '@' && w[1][0] != '#') return c.got = err, c;
            // At this point a null object can only come from an @ or # path. For such a path
            // "active #Panel false" holds when nothing is found, while "active #Panel true" fails
            // and shows the lookup's reason. A plain path that finds nothing has failed above for
            // both words.
            c.got = is ? "active" : (go ? "inactive" : err);
            c.holds = is == want;
        } else if (kind == "field") {
            if (!args(3, "field PATH Component.field VALUE")) return c;
            c.expected = w[3];
            auto fp = parseFieldPath(w[2]);
            if (!fp) return c.error = "bad field reference '" + w[2] + "'", c;
            GameObject* go = object(w[1], err);
            if (!go) return c.got = err, c;
            FieldTarget t = resolveField(*go, *fp, err);
            if (!t.field) return c.got = err, c;
            // For reference fields the word null means "points at nothing" and is compared with
            // the formatted value. In other kinds of field it is passed on like any other expected
            // text.
            if (w[3] == "null" && (t.field->kind == FieldKind::ObjectRef || t.field->kind == FieldKind::TransformRef ||
                                   t.field->kind == FieldKind::ComponentRef)) {
                c.got = formatField(t);
                c.holds = c.got == "null";
                return c;
            }
            c.holds = fieldEquals(t, w[3], tol, c.got);
        } else if (kind == "fill") {
            float want = 0;
            if (!args(2, "fill PATH VALUE") || !parseFloat(w[2], want)) return c.error = "usage: expect fill PATH VALUE", c;
            c.expected = w[2];
            GameObject* go = object(w[1], err);
            Image* img = go ? go->getComponent<Image>() : nullptr;
            if (!img) return c.got = go ? "no Image on " + w[1] : err, c;
            c.got = fmt(img->fillAmount());
            c.holds = std::fabs(img->fillAmount() - want) <= tol;
        } else if (kind == "interactable") {
            bool want = false;
            if (!args(2, "interactable PATH true|false") || !wordsToBool(w[2], want))
                return c.error = "usage: expect interactable PATH true|false", c;
            c.expected = w[1] + (want ? " interactable" : " not interactable");
            GameObject* go = object(w[1], err);
            Selectable* s = go ? go->getComponent<Selectable>() : nullptr;
            if (!s) return c.got = go ? "no button on " + w[1] : err, c;
            c.got = s->interactable() ? "interactable" : "not interactable";
            c.holds = s->interactable() == want;
        } else if (kind == "pref") {
            if (w.size() != 4 || (w[1] != "int" && w[1] != "string"))
                return c.error = "usage: expect pref int KEY VALUE | expect pref string KEY \"VALUE\"", c;
            if (w[1] == "int") {
                long long want = 0;
                if (!parseInt(w[3], want)) return c.error = "expect pref int: '" + w[3] + "' is not an integer", c;
                const int got = game_->settings().getInt(w[2]);
                c.expected = w[2] + " = " + w[3];
                c.got = std::to_string(got);
                // The stored int is widened for the comparison, so a wanted number beyond its
                // range simply does not match instead of wrapping round.
                c.holds = got == want;
            } else {
                const std::string got = game_->settings().getString(w[2]);
                c.expected = w[2] + " = " + quote(w[3]);
                c.got = quote(got);
                c.holds = got == w[3];
            }
        } else if (kind == "scene") {
            if (!args(1, "scene NAME")) return c;
            c.expected = "scene " + w[1];
            c.got = "scene " + world().sceneName();
            c.holds = world().sceneName() == w[1];
        } else if (kind == "timescale") {
            float want = 0;
            if (!args(1, "timescale X") || !parseFloat(w[1], want)) return c.error = "usage: expect timescale X", c;
            c.expected = "time scale " + w[1];
            c.got = fmt(world().time().timeScale);
            c.holds = std::fabs(world().time().timeScale - want) <= tol;
        } else if (kind == "log" || kind == "nolog") {
            if (!args(1, "log \"SUBSTRING\"")) return c;
            // Counts from the session's mark. A nolog condition therefore speaks of the run up to
            // now, and belongs after the steps that might have logged the line.
            const std::size_t n = game_->logCapture().count(w[1], logMark_);
            c.expected = (kind == "log" ? "a log line containing " : "no log line containing ") + quote(w[1]);
            c.got = std::to_string(n) + " such lines";
            c.holds = kind == "log" ? n > 0 : n == 0;
        } else if (kind == "logcount") {
            long long want = 0;
            if (!args(2, "logcount \"SUBSTRING\" N") || !parseInt(w[2], want))
                return c.error = "usage: expect logcount \"SUBSTRING\" N", c;
            const std::size_t n = game_->logCapture().count(w[1], logMark_);
            c.expected = w[2] + " log lines containing " + quote(w[1]);
            c.got = std::to_string(n);
            // Compared as signed numbers, so a negative N never matches.
            c.holds = static_cast<long long>(n) == want;
        } else if (kind == "url" || kind == "urlprefix") {
            if (!args(1, "url \"URL\"")) return c;
            const std::string last = Platform::lastOpenedUrl();
            c.expected = (kind == "url" ? "url " : "url starting with ") + quote(w[1]);
            c.got = quote(last);
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test.
            c.holds = kind == "url" ? last == w[1] : last.rfind(w[1], 0) == 0;
        } else if (kind == "position" || kind == "euler") {
            Vec3 want;
            if (!args(2, "position PATH (x,y,z)") || !parseVec3(w[2], want))
                return c.error = "usage: expect " + kind + " PATH (x,y,z)", c;
            c.expected = w[2];
            GameObject* go = object(w[1], err);
            if (!go) return c.got = err, c;
            if (kind == "position") {
                const Vec3 p = go->transform().position();
                c.got = fmtVec(p);
                // Each axis is compared by itself, not the distance between the points. With a
                // tolerance of 0.1, an offset of 0.09 on all three axes holds although the points
                // are about 0.156 apart.
                c.holds = glm::all(glm::lessThanEqual(glm::abs(p - want), Vec3(tol)));
            } else {
                const Vec3 e = go->transform().eulerAngles();
                c.got = fmtVec(e);
                c.holds = true;
                // The angles go through deltaAngle because 359.9 and 0 degrees differ by far less
                // than plain subtraction says. The tolerance is never below 0.001: the default of
                // 0.0001 is raised to it, and so is a smaller one given in the script.
                for (int k = 0; k < 3; ++k)
                    c.holds = c.holds && std::fabs(math::deltaAngle(e[k], want[k])) <= std::max(tol, 1e-3f);
            }
        } else if (kind == "activecount") {
            long long want = 0;
            if (!args(2, "activecount PATH:Component.field N") || !parseInt(w[2], want))
                return c.error = "usage: expect activecount PATH:Component.field N", c;
            // The last colon separates the path from the field, as in "Board:Spawner.slots", so
            // the path itself may contain colons.
            const std::size_t colon = w[1].rfind(':');
            if (colon == std::string::npos) return c.error = "activecount needs PATH:Component.field", c;
            auto fp = parseFieldPath(std::string_view(w[1]).substr(colon + 1));
            if (!fp) return c.error = "bad field reference in '" + w[1] + "'", c;
            GameObject* go = object(w[1].substr(0, colon), err);
            if (!go) return c.got = err, c;
            FieldTarget t = resolveField(*go, *fp, err);
            if (!t.field) return c.got = err, c;
            // The wrong sort of field is a mistake in the script and stops the session. An object
            // or field that could not be found, above, is an ordinary failure.
            if (!t.field->isArray) return c.error = w[1] + " is not an array", c;
            long long active = 0;
            const std::size_t n = t.field->size(*t.component);
            for (std::size_t i = 0; i < n; ++i) {
                Object* o = static_cast<RefBase*>(t.field->element(*t.component, i))->object();
                // An element may refer to an object or to a component, and a component counts
                // through the object it sits on. An empty reference gives null in both casts and
                // is not counted.
                GameObject* g = dynamic_cast<GameObject*>(o);
                if (!g)
                    if (auto* comp = dynamic_cast<Component*>(o)) g = &comp->gameObject();
                if (g && g->activeInHierarchy()) ++active;
            }
            c.expected = w[2] + " active";
            c.got = std::to_string(active);
            c.holds = active == want;
        } else if (kind == "volume") {
            float want = 0;
            if (!args(1, "volume X") || !parseFloat(w[1], want)) return c.error = "usage: expect volume X", c;
            const float v = game_->audio().listenerVolume();
            c.expected = "volume " + w[1];
            c.got = fmt(v);
            c.holds = std::fabs(v - want) <= tol;
        } else if (kind == "count") {
            long long want = 0;
            if (!args(2, "count PATH N") || !parseInt(w[2], want)) return c.error = "usage: expect count PATH N", c;
            // The part after the last slash is the name to count and the part before it is the
            // parent. "Arena/Crate" counts the direct children of Arena named "Crate" or
            // "Crate(Clone)", not deeper ones; "Crate" alone looks among the scene's root objects.
            const std::size_t slash = w[1].rfind('/');
            const std::string base = slash == std::string::npos ? w[1] : w[1].substr(slash + 1);
            std::vector<GameObject*> candidates;
            if (slash == std::string::npos) {
                candidates = world().rootsInOrder();
            } else {
                GameObject* parent = object(w[1].substr(0, slash), err);
                if (!parent) return c.got = err, c;
                for (Transform* t : parent->transform().children()) candidates.push_back(&t->gameObject());
            }
            long long n = 0;
            for (GameObject* g : candidates)
                if (g->activeInHierarchy() && namedLike(g->name(), base)) ++n;
            c.expected = w[2] + " active objects named like " + quote(base);
            c.got = std::to_string(n);
            c.holds = n == want;
        } else if (auto it = hooks_.conditions.find(kind); it != hooks_.conditions.end()) {
            // Looked up after the built-in kinds, so a hook with the name of one of those is never
            // reached. It receives the words after its name, with the tolerance already taken off
            // and passed separately.
            ScenarioCheck hc = it->second(*game_, std::vector<std::string>(w.begin() + 1, w.end()), tol);
            c.holds = hc.holds;
            c.expected = hc.expected;
            c.got = hc.got;
            c.error = hc.error;
        } else {
            c.error = "unknown condition '" + kind + "'";
        }
        return c;
    }

    // ---------------------------------------------------------------- steps

    bool step(std::vector<std::string> w) {
        // This refers into w, so the words must stay unchanged while a step runs; until makes its
        // own copy before it shortens them.
        const std::string& s = w[0];
        std::string err;
        if (s == "expect") {
            Check c = condition(std::vector<std::string>(w.begin() + 1, w.end()));
            if (!c.error.empty()) return error(c.error);
            // Counted only once the condition proved well formed. A malformed one adds a failure
            // but no expectation.
            ++result_.expectations;
            if (!c.holds) failed(c);
            return true;
        }
        if (s == "until") {
            // The optional "within S" is the very end of the line, so a tolerance comes before it:
            // "until fill Bar 1 ~0.01 within 5". With that tail removed, the tolerance is the last
            // word again, where condition() looks for it.
            std::vector<std::string> cond(w.begin() + 1, w.end());
            float limit = kDefaultUntilSeconds;
            if (cond.size() >= 2 && cond[cond.size() - 2] == "within") {
                if (!parseFloat(cond.back(), limit) || limit < 0 || limit > kMaxStepSeconds)
                    return error("until: bad limit '" + cond.back() + "' (seconds, at most a day)");
                cond.resize(cond.size() - 2);
            }
            // The wait is measured in frames, not in game time, so it also ends while the time
            // scale is 0. Part of a frame is rounded up: 1.1 s at a step of 0.25 s allows 5
            // frames.
            const long long maxFrames = static_cast<long long>(std::ceil(limit / options_.step));
            // The whole wait is one expectation, however many times the condition is checked.
            ++result_.expectations;
            // The check comes before each frame and once more after the last. A condition that
            // already holds costs no frame, and "within 0" checks exactly once.
            for (long long i = 0;; ++i) {
                Check c = condition(cond);
                if (!c.error.empty()) return error(c.error);
                if (c.holds) return true;
                if (i >= maxFrames) {
                    c.got += " after " + fmt(limit) + " s";
                    failed(c);
                    // Running out of time is a failed expectation, not an error, so the next line
                    // still runs.
                    return true;
                }
                game_->frame();
            }
        }
        if (s == "prefs") {
            if (w.size() == 2 && w[1] == "clear") {
                game_->clearSettings();
                return true;
            }
            if (w.size() != 4 || (w[1] != "int" && w[1] != "string"))
                return error("usage: prefs clear | prefs int KEY VALUE | prefs string KEY \"VALUE\"");
            if (w[1] == "int") {
                long long v = 0;
                // The range is checked on the wide value, because the cast below would silently
                // change a larger one.
                if (!parseInt(w[3], v) || v < INT32_MIN || v > INT32_MAX)
                    return error("prefs int: '" + w[3] + "' is not a 32-bit integer");
                game_->settings().setInt(w[2], static_cast<std::int32_t>(v));
            } else {
                game_->settings().setString(w[2], w[3]);
            }
            // The values above were put straight into the store, so the game is notified
            // separately. The clear form has returned earlier and does not pass here.
            game_->settingsWritten();
            return true;
        }
        if (s == "network") {
            if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return error("usage: network on|off");
            Network::setReachable(w[1] == "on");
            return true;
        }
        if (s == "clock") {
            if (w.size() != 3) return error("usage: clock set TICKS | clock advance SECONDS");
            if (w[1] == "set") {
                long long ticks = 0;
                if (!parseInt(w[2], ticks) || ticks < 0) return error("clock set: '" + w[2] + "' is not a tick count");
                Clock::setTicks(ticks);
            } else if (w[1] == "advance") {
                float sec = 0;
                if (!parseFloat(w[2], sec)) return error("clock advance: '" + w[2] + "' is not a number");
                Clock::advanceSeconds(sec);
            } else {
                return error("usage: clock set TICKS | clock advance SECONDS");
            }
            return true;
        }
        if (s == "seed") {
            long long n = 0;
            if (w.size() != 2 || !parseInt(w[1], n)) return error("usage: seed N");
            // A negative N is allowed and wraps to a large unsigned seed: -1 becomes
            // 18446744073709551615. This replaces the seed that runText set before the session.
            Random::seed(static_cast<std::uint64_t>(n));
            return true;
        }
        if (s == "boot") {
            if (!needArgs(w, 1, 1, "boot")) return false;
            // Failing to start a scene is an error and not a failed expectation: the lines after
            // it would otherwise run against the wrong scene.
            if (!game_->boot()) return error("boot: the first scene did not become active");
            return true;
        }
        if (s == "load") {
            if (!needArgs(w, 2, 2, "load SCENE")) return false;
            if (!game_->loadScene(w[1])) return error("load: scene '" + w[1] + "' did not become active");
            return true;
        }
        if (s == "load-file") {
            if (!needArgs(w, 2, 2, "load-file PATH")) return false;
            // Relative paths are the scenario's own fixtures: its folder, never the working
            // directory. The file is checked here so that a bad path is this line's error.
            std::filesystem::path p(w[1]);
            if (p.is_relative()) p = baseDir_ / p;
            // The path is cut to 100 characters here because error() cuts the whole message at
            // 200. Otherwise a long path would push out the reason that follows it.
            const std::string shown = "load-file: '" + shortened(p.string(), kMaxEcho / 2) + "'";
            std::error_code ec;
            const auto status = std::filesystem::status(p, ec);
            // A missing file may set the error code as well; it is let through here to get the
            // plain "no such file" message below.
            if (ec && ec != std::errc::no_such_file_or_directory)
                return error(shown + ": " + ec.message());
            if (!std::filesystem::exists(status)) return error(shown + ": no such file");
            if (!std::filesystem::is_regular_file(status))
                return error(shown + " is not a regular file");
            if (!game_->loadSceneFile(p))
                return error("load-file: '" + p.string() + "' did not become active");
            return true;
        }
        if (s == "frames") {
            long long n = 0;
            if (w.size() != 2 || !parseInt(w[1], n) || n < 0) return error("usage: frames N");
            if (n > maxFrames())
                return error("frames: " + w[1] + " is more than " + std::to_string(maxFrames()) +
                             " (a day of game time)");
            // A count of 0 is accepted and runs nothing.
            runFrames(n);
            return true;
        }
        if (s == "seconds" || s == "realseconds") {
            float sec = 0;
            if (w.size() != 2 || !parseFloat(w[1], sec) || sec < 0)
                return error("usage: " + s + " S");
            if (sec > kMaxStepSeconds)
                return error(s + ": " + w[1] + " is more than " +
                             fmt(static_cast<float>(kMaxStepSeconds)) + " (a day)");
            if (s == "seconds") {
                // Without this check the loop below would never reach its end time.
                if (world().time().timeScale <= 0.0f)
                    return error(
                        "seconds: the time scale is 0, so game time does not pass (use "
                        "realseconds)");
                // Runs until the world's game time has moved on by this much, so a slower time
                // scale takes more frames. The small slack keeps a rounding error in the summed
                // time from costing one extra frame.
                const double end = world().time().time + sec - 1e-9;
                while (world().time().time < end) {
                    // Checked again before each frame, since the game itself may stop time, for
                    // instance by pausing, in the middle of the wait.
                    if (world().time().timeScale <= 0.0f)
                        return error("seconds: the time scale dropped to 0 before " + w[1] + " s had passed");
                    game_->frame();
                }
            } else {
                // A fixed number of frames whatever the time scale, so this form also works while
                // the game is paused. It rounds to the nearest frame: 1 s at a step of 0.25 s is 4
                // frames, and so is 1.1 s.
                runFrames(static_cast<long long>(std::llround(sec / options_.step)));
            }
            return true;
        }
        if (s == "timescale") {
            float x = 0;
            if (w.size() != 2 || !parseFloat(w[1], x) || x < 0) return error("usage: timescale X (X >= 0)");
            // Zero is allowed. After it the seconds step refuses to run, while frames, realseconds
            // and until still do.
            world().time().timeScale = x;
            return true;
        }
        if (s == "click" || s == "toggle") {
            if (!needArgs(w, 2, 2, "click PATH")) return false;
            // The step itself fails only when the path finds nothing. Whether the click had the
            // wanted effect is for a later expect to check.
            GameObject* go = object(w[1], err);
            if (!go) return error(s + ": " + err);
            if (s == "click")
                game_->ui().click(*go);
            else
                game_->ui().toggle(*go);
            return true;
        }
        if (s == "slide") {
            float v = 0;
            if (w.size() != 3 || !parseFloat(w[2], v)) return error("usage: slide PATH VALUE");
            GameObject* go = object(w[1], err);
            if (!go) return error("slide: " + err);
            game_->ui().slide(*go, v);
            return true;
        }
        if (s == "call") {
            if (!needArgs(w, 3, 4, "call PATH Component.Operation [ARG]")) return false;
            GameObject* go = object(w[1], err);
            if (!go) return error("call: " + err);
            const std::size_t dot = w[2].find('.');
            if (dot == std::string::npos) return error("call: expected Component.Operation, got '" + w[2] + "'");
            Component* c = go->getComponentByTypeName(w[2].substr(0, dot));
            if (!c) return error("call: no " + w[2].substr(0, dot) + " on '" + go->name() + "'");
            // A component without type information ends up in the same error as one that lacks the
            // named operation.
            const OperationInfo* op = c->typeInfo() ? c->typeInfo()->operation(w[2].substr(dot + 1)) : nullptr;
            if (!op) return error("call: " + w[2].substr(0, dot) + " has no operation '" + w[2].substr(dot + 1) + "'");
            Value arg;
            // The operation's declared kind decides how the fourth word is read, not the look of
            // the word: "1" becomes an int, a float or a text accordingly.
            if (op->arg != ArgKind::None) {
                if (w.size() != 4) return error("call: " + w[2] + " takes an argument (" + argKindName(op->arg) + ")");
                long long i = 0;
                float f = 0;
                bool b = false;
                switch (op->arg) {
                    case ArgKind::Int:
                        if (!parseInt(w[3], i) || i < INT32_MIN || i > INT32_MAX)
                            return error("call: '" + w[3] + "' is not a 32-bit int");
                        arg = static_cast<int>(i);
                        break;
                    case ArgKind::Float:
                        if (!parseFloat(w[3], f)) return error("call: '" + w[3] + "' is not a number");
                        arg = f;
                        break;
                    case ArgKind::Bool:
                        if (!wordsToBool(w[3], b)) return error("call: '" + w[3] + "' is not true or false");
                        arg = b;
                        break;
                    // The remaining kinds receive the word unchanged, as text.
                    default: arg = w[3];
                }
            } else if (w.size() == 4) {
                // A surplus argument is refused instead of ignored, so a script cannot seem to
                // pass a value that has no effect.
                return error("call: " + w[2] + " takes no argument");
            }
            // For an operation without an argument, arg is still the default-constructed Value.
            op->call(*c, arg);
            return true;
        }
        if (s == "set") {
            if (!needArgs(w, 4, 4, "set PATH Component.field VALUE")) return false;
            GameObject* go = object(w[1], err);
            if (!go) return error("set: " + err);
            auto fp = parseFieldPath(w[2]);
            if (!fp) return error("set: bad field reference '" + w[2] + "'");
            FieldTarget t = resolveField(*go, *fp, err);
            if (!t.field) return error("set: " + err);
            // A returned text is the reason the value could not be written; an empty result means
            // success.
            if (auto e = writeField(world(), t, w[3])) return error("set " + w[2] + ": " + *e);
            return true;
        }
        if (s == "input") {
            // This step runs no frame itself, so the game can react only once a later step such as
            // frames, seconds or until does. A wrong number of words or a bad count gives the
            // usage message; an unknown name gets a message of its own.
            ScriptedInput& in = game_->input().scripted();
            long long frames = 0;
            float v = 0;
            if (w.size() == 3 && w[1] == "tap") {
                if (!in.tap(w[2])) return error("input tap: unknown action '" + w[2] + "'");
            } else if (w.size() == 4 && w[1] == "hold" && parseInt(w[3], frames) && frames >= 0 &&
                       frames <= maxFrames()) {
                // The check against maxFrames() also keeps this cast in range for steps longer
                // than about 0.00004 s.
                if (!in.hold(w[2], static_cast<int>(frames)))
                    return error("input hold: unknown action '" + w[2] + "'");
            } else if (w.size() == 5 && w[1] == "axis" && parseFloat(w[3], v) &&
                       parseInt(w[4], frames) && frames >= 0 && frames <= maxFrames()) {
                if (!in.axis(w[2], v, static_cast<int>(frames)))
                    return error("input axis: unknown axis '" + w[2] + "'");
            } else {
                return error(
                    "usage: input tap ACTION | input hold ACTION FRAMES | input axis NAME VALUE "
                    "FRAMES");
            }
            return true;
        }
        if (s == "loading") {
            long long n = 0;
            if (w.size() != 3 || w[1] != "frames" || !parseInt(w[2], n) || n < 0 || n > maxFrames())
                return error("usage: loading frames N (at most a day's frames)");
            game_->scenes().setMinimumLoadFrames(static_cast<int>(n));
            return true;
        }
        if (s == "print") {
            if (!needArgs(w, 2, 3, "print PATH [Component.field]")) return false;
            GameObject* go = object(w[1], err);
            if (!go) return error("print: " + err);
            out_ << file_ << ":" << line_ << ": " << w[1];
            if (w.size() == 3) {
                auto fp = parseFieldPath(w[2]);
                if (!fp) return error("print: bad field reference '" + w[2] + "'");
                FieldTarget t = resolveField(*go, *fp, err);
                if (!t.field) return error("print: " + err);
                out_ << " " << w[2] << " = " << formatField(t) << "\n";
            } else {
                out_ << " '" << go->name() << "' " << (go->activeInHierarchy() ? "active" : "inactive")
                     << " at " << fmtVec(go->transform().position()) << ", components:";
                // A component that has no type information is listed as "Transform".
                for (const auto& comp : go->components())
                    out_ << " " << (comp->typeInfo() ? comp->typeInfo()->name : std::string("Transform"));
                out_ << "\n";
            }
            return true;
        }
        // Tried last, so the built-in steps win over hooks of the same name. A hook answers with
        // an error text, or with an empty one when it succeeded, and never with a failed
        // expectation.
        if (auto it = hooks_.steps.find(s); it != hooks_.steps.end()) {
            const std::string e = it->second(*game_, std::vector<std::string>(w.begin() + 1, w.end()));
            if (!e.empty()) return error(e);
            return true;
        }
        return error("unknown step '" + s + "'");
    }

    // Held by reference: the stream must outlive the session.
    std::ostream& out_;
    GameOptions options_;
    std::string file_;
    // The folder that relative load-file paths start from.
    std::filesystem::path baseDir_;
    std::unique_ptr<Game> game_;
    // Where in the captured log this session's counting begins.
    std::size_t logMark_ = 0;
    ScenarioHooks hooks_;
    int line_ = 0;
    ScenarioResult result_;
};

// A fresh data directory under the system's temporary directory, removed afterwards.
class TempDir {
public:
    // mkdtemp creates the directory and overwrites the X characters in place with the name it
    // chose, so it needs a writable string. If it fails, the path stays empty, which runText
    // reports when it needs the directory.
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "sortie-scenario-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TempDir() {
        // The overload with an error code is used because a destructor must not throw. A directory
        // that cannot be removed is left behind without a message.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

// The base options are copied for each run, so what one run changes in them, such as its data
// directory, does not reach the next. The game's steps are registered here, before any Session
// fetches its hooks.
ScenarioRunner::ScenarioRunner(std::ostream& out, GameOptions base) : out_(out), base_(std::move(base)) {
    registerGameScenarioSteps();
}

ScenarioResult ScenarioRunner::runFile(const std::filesystem::path& file) {
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(file, ec)) in.open(file, std::ios::binary);
    if (!in) {
        out_ << file.string() << ": error: cannot read the file\n";
        return {0, 1, true};
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // The file's own folder goes along as the base for its relative load-file paths.
    return runText(ss.str(), file.string(), file.parent_path());
}

ScenarioResult ScenarioRunner::runText(const std::string& text, const std::string& name,
                                       const std::filesystem::path& baseDir) {
    // Words first: a syntax error anywhere stops the file before it runs.
    std::vector<Line> lines;
    // Editors on some systems start a UTF-8 file with a byte-order mark: it is no part of a step.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    std::istringstream in(text.starts_with(kBom) ? text.substr(kBom.size()) : text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Blank lines are counted too, so the numbers in messages agree with a text editor's.
        ++number;
        Line l{number, {}};
        if (auto e = splitWords(raw, l.words)) {
            out_ << name << ":" << number << ": error: " << shortened(*e) << "\n";
            // Reported as one failure and aborted, with no expectation checked. The Game has not
            // been built at this point.
            return {0, 1, true};
        }
        // Lines without words are dropped here, which is what lets step() read the first word
        // unchecked.
        if (!l.words.empty()) lines.push_back(std::move(l));
    }
    GameOptions options = base_;
    // Declared before the session so that it is destroyed after it: the Game is gone by the time
    // its data directory is removed.
    TempDir temp;
    // A directory given in the base options is used as it is and not removed, so what one scenario
    // stores there is still present for the next. Without one, each run starts from an empty
    // directory.
    if (options.dataDir.empty()) {
        if (temp.path().empty()) {
            out_ << name << ": error: cannot make a temporary data directory\n";
            return {0, 1, true};
        }
        options.dataDir = temp.path();
    }
    // Seeded before the Game is built, so that random draws made during its construction repeat
    // from run to run too.
    Random::seed(options.seed);
    Session session(out_, options, name, baseDir);
    return session.run(lines);
}

}  // namespace sortie
