/*
 * Holds the player's settings as an array of floats and a map of rebound controls, and writes
 * their changes to the Prefs store. A value change goes through set(), which limits it, stores it
 * and raises the revision; step() and resetValues() end there too. Controls change through bind()
 * or resetBindings(), and writeBinding() drops an entry that is back at its defaults, so the map
 * holds overrides only. reload() fills both from the store, and inputBindings() lays the overrides
 * over the default bindings each time it is called.
 */
#include "game/settings/PlayerSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "game/mission/SaveKeys.h"

namespace game {

using engine::ActionControl;
using engine::Key;
using engine::MouseButton;

namespace {

using K = SettingKind;

// clang-format off
const std::array<SettingInfo, kSettingCount> kSettings = {{
    {Setting::LookSensitivity,    "LookSensitivity",    "MOUSE SENSITIVITY", K::Range,  0.5f, 2.0f,  10.0f,  0.5f, ""},
    {Setting::InvertY,            "InvertY",            "INVERT Y",          K::Toggle, 0.0f, 0.0f,  1.0f,   1.0f, ""},
    {Setting::FieldOfView,        "FieldOfView",        "FIELD OF VIEW",     K::Range,  50.0f, 65.0f, 110.0f, 5.0f, "\xC2\xB0"},
    {Setting::MasterVolume,       "MasterVolume",       "MASTER VOLUME",     K::Range,  0.0f, 100.0f, 100.0f, 10.0f, "%"},
    {Setting::MusicVolume,        "MusicVolume",        "MUSIC VOLUME",      K::Range,  0.0f, 100.0f, 100.0f, 10.0f, "%"},
    {Setting::EffectsVolume,      "EffectsVolume",      "EFFECTS VOLUME",    K::Range,  0.0f, 100.0f, 100.0f, 10.0f, "%"},
    {Setting::Fullscreen,         "Fullscreen",         "FULLSCREEN",        K::Toggle, 0.0f, 0.0f,  1.0f,   1.0f, ""},
    {Setting::Resolution,         "Resolution",         "RESOLUTION",        K::Choice, 0.0f, 0.0f,  0.0f,   1.0f, ""},
    {Setting::VSync,              "VSync",              "VERTICAL SYNC",     K::Toggle, 0.0f, 1.0f,  1.0f,   1.0f, ""},
    {Setting::FrameCap,           "FrameCap",           "FRAME CAP",         K::Choice, 0.0f, 0.0f,  0.0f,   1.0f, ""},
    {Setting::FrameRate,          "FrameRate",          "SHOW FRAME RATE",   K::Toggle, 0.0f, 0.0f,  1.0f,   1.0f, ""},
    {Setting::Captions,           "Captions",           "CAPTIONS",          K::Toggle, 0.0f, 0.0f,  1.0f,   1.0f, ""},
    {Setting::ColourBlindMarkers, "ColourBlindMarkers", "COLOUR-BLIND MARKERS", K::Toggle, 0.0f, 0.0f, 1.0f, 1.0f, ""},
}};
// clang-format on

const std::vector<SettingChoice> kResolutions = {
    {"1280x720", "1280 x 720"},   {"1366x768", "1366 x 768"},   {"1600x900", "1600 x 900"},
    {"1920x1080", "1920 x 1080"}, {"2560x1440", "2560 x 1440"}, {"3840x2160", "3840 x 2160"},
};
// In memory a choice is its index in this list, while the store keeps the `stored` text, so a
// saved cap survives a reordering. Entry 0 is the default, because FrameCap's fallback is 0. The
// text must be a plain whole number, since frameCap() parses it.
const std::vector<SettingChoice> kFrameCaps = {
    {"0", "UNCAPPED"},  {"30", "30 FPS"},   {"60", "60 FPS"},
    {"120", "120 FPS"}, {"144", "144 FPS"}, {"240", "240 FPS"},
};
const std::vector<SettingChoice> kNoChoices;

// The movement directions: a half of a key axis each.
struct Direction {
    std::string_view action;
    std::string_view axis;
    bool positive;
};
// Each axis is listed twice, once per half: rebinding MoveLeft replaces the negative key of
// "Horizontal" and leaves the positive one alone. bindableActions() appends the actions in this
// order.
constexpr std::array<Direction, 4> kDirections = {{
    {"MoveForward", "Vertical", true},
    {"MoveBack", "Vertical", false},
    {"MoveLeft", "Horizontal", false},
    {"MoveRight", "Horizontal", true},
}};

const Direction* directionOf(std::string_view action) {
    for (const Direction& d : kDirections)
        if (d.action == action) return &d;
    return nullptr;
}

// The first key pair of an axis: the one the player rebinds.
engine::AxisBinding* primaryKeys(engine::InputBindings& b, std::string_view axis) {
    // The pointer goes into b.axes, so it holds only until that vector is resized or destroyed.
    for (engine::AxisBinding& a : b.axes)
        if (a.axis == axis && a.source == engine::AxisSource::Keys) return &a;
    return nullptr;
}

// Whole numbers without a fraction, others with up to `digits` decimals.
std::string numberText(float v, int digits) {
    // Near-whole values leave here, so the trimming below sees text with a decimal point. `digits`
    // must be at least 1: without a point the loop would eat zeros of the number itself.
    const float whole = std::round(v);
    if (std::abs(v - whole) < 1e-4f) return std::to_string(static_cast<int>(whole));
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
    std::string out(buf, r.ptr);
    while (out.back() == '0') out.pop_back();
    // The point is left over when rounding ends in zeros: 2.96 with one digit gives "3.0", then
    // "3.", then "3".
    if (out.back() == '.') out.pop_back();
    return out;
}

std::optional<float> parseNumber(std::string_view text) {
    float v = 0.0f;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    // The whole text must be a number, so "80%" fails because parsing stops before the end. The
    // finite check is needed because from_chars also accepts "inf" and "nan".
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string buttonLabel(MouseButton b) {
    switch (b) {
        case MouseButton::Left:
            return "Mouse left";
        case MouseButton::Middle:
            return "Mouse middle";
        case MouseButton::Right:
            return "Mouse right";
        case MouseButton::X1:
            return "Mouse 4";
        case MouseButton::X2:
            return "Mouse 5";
        default:
            return "Mouse";
    }
}

// Only logs. The message holds because the callers leave the default in place: readValue() keeps
// the fallback it started with, and readBindings() adds no entry for the action.
void warnUnreadable(std::string_view key, std::string_view text, std::string_view why) {
    engine::Log::warning("settings: " + std::string(key) + " holds \"" + std::string(text) +
                         "\", " + std::string(why) + "; using the default");
}

}  // namespace

const std::array<SettingInfo, kSettingCount>& settingInfos() {
    return kSettings;
}

const SettingInfo& infoOf(Setting id) {
    // Indexes by the enum value, so the rows of kSettings must stay in the order of Setting.
    // Setting::Count is past the end; set(), step() and display() return before they get here with
    // it.
    return kSettings[static_cast<std::size_t>(id)];
}

std::optional<Setting> settingNamed(std::string_view name) {
    for (const SettingInfo& s : kSettings)
        if (s.name == name) return s.id;
    return std::nullopt;
}

const std::vector<SettingChoice>& settingChoices(Setting id) {
    switch (id) {
        case Setting::Resolution:
            return kResolutions;
        case Setting::FrameCap:
            return kFrameCaps;
        default:
            return kNoChoices;
    }
}

// ---- the model

PlayerSettings::PlayerSettings() : defaults_(engine::defaultInputBindings()) {
    // defaults_ is already filled by the initializer list, which reload() relies on: reading the
    // bindings compares them with the defaults.
    reload();
}

PlayerSettings& PlayerSettings::of(engine::World& world) {
    if (PlayerSettings* s = world.service<PlayerSettings>()) return *s;
    return world.setService(std::make_shared<PlayerSettings>());
}

void PlayerSettings::reload() {
    // Values and bindings are read in full before the single changed(), so a reload counts as one
    // change however much differs.
    for (const SettingInfo& s : kSettings) readValue(s.id);
    readBindings();
    changed();
}

// Turns any finite number into one the setting can hold. A toggle takes every non-zero value as 1,
// a choice is rounded and clamped to its list (9 becomes 5 for the six resolutions), and a range
// is clamped but not moved to a step mark.
float PlayerSettings::held(Setting id, float v) const {
    const SettingInfo& s = infoOf(id);
    switch (s.kind) {
        case SettingKind::Toggle:
            return v != 0.0f ? 1.0f : 0.0f;
        case SettingKind::Choice: {
            const int last = static_cast<int>(settingChoices(id).size()) - 1;
            return static_cast<float>(std::clamp(static_cast<int>(std::lround(v)), 0, last));
        }
        case SettingKind::Range: {
            // A slider sets any value in the range; stored text keeps three decimals.
            return std::round(std::clamp(v, s.min, s.max) * 1000.0f) / 1000.0f;
        }
    }
    return s.fallback;
}

void PlayerSettings::readValue(Setting id) {
    const SettingInfo& s = infoOf(id);
    float v = s.fallback;
    if (id == Setting::LookSensitivity) {
        // The sliders of the menu and the pause panel keep it in tenths; never written (0) or
        // unreadable: the mouse look's own.
        const int tenths = engine::Prefs::GetInt(keys::kSensitivity);
        // Zero and negative numbers both count as never chosen. A stored 25 becomes 2.5, and 200
        // becomes 20, which held() clamps to 10.
        chosen_[index(id)] = tenths > 0;
        values_[index(id)] = tenths > 0 ? held(id, static_cast<float>(tenths) / 10.0f) : v;
        return;
    }
    const std::string key = std::string(kKeyPrefix) + std::string(s.name);
    const std::string text = engine::Prefs::GetString(key);
    // Any stored text marks the setting as chosen, even text that turns out unreadable below and
    // leaves the fallback in use.
    chosen_[index(id)] = !text.empty();
    if (!text.empty()) {
        if (s.kind == SettingKind::Choice) {
            const auto& choices = settingChoices(id);
            const auto it = std::find_if(choices.begin(), choices.end(),
                                         [&](const SettingChoice& c) { return c.stored == text; });
            if (it == choices.end())
                warnUnreadable(key, text, "which is not one of its choices");
            else
                v = static_cast<float>(it - choices.begin());
        } else if (const std::optional<float> n = parseNumber(text)) {
            // A readable number outside the range is clamped without a warning: a field of view
            // stored as "200" is used as 110.
            v = held(id, *n);
        } else {
            warnUnreadable(key, text, "which is not a number");
        }
    }
    values_[index(id)] = v;
}

// Stores what values_ holds, so the caller must assign the new value first. It does not raise the
// revision; set() does that afterwards.
void PlayerSettings::writeValue(Setting id) {
    const SettingInfo& s = infoOf(id);
    const float v = value(id);
    chosen_[index(id)] = true;
    if (id == Setting::LookSensitivity) {
        // The store keeps whole tenths, so 3.37 is written as 34. The lower bound of 1 keeps a
        // written value apart from 0, which readValue() takes as never chosen.
        engine::Prefs::SetInt(keys::kSensitivity,
                              std::max(1, static_cast<int>(std::lround(v * 10.0f))));
        return;
    }
    const std::string key = std::string(kKeyPrefix) + std::string(s.name);
    if (s.kind == SettingKind::Choice)
        engine::Prefs::SetString(key, settingChoices(id)[static_cast<std::size_t>(v)].stored);
    else
        engine::Prefs::SetString(key, numberText(v, 3));
}

void PlayerSettings::set(Setting id, float v) {
    if (id == Setting::Count || !std::isfinite(v)) return;
    const float h = held(id, v);
    // The comparison uses the limited value, so pushing a volume of 100 to 120 neither writes to
    // the store nor raises the revision.
    if (h == value(id)) return;
    values_[index(id)] = h;
    writeValue(id);
    changed();
}

void PlayerSettings::step(Setting id, int direction) {
    if (id == Setting::Count || direction == 0) return;
    const SettingInfo& s = infoOf(id);
    const float v = value(id);
    switch (s.kind) {
        case SettingKind::Toggle:
            set(id, v != 0.0f ? 0.0f : 1.0f);
            break;
        case SettingKind::Range: {
            // To the next mark of the step's grid, so a slider's 3.37 goes to 3.5 or 3.
            const float at = (v - s.min) / s.step;
            // The small tolerance keeps a value on a mark from being stopped by float error. With
            // minimum 0.5 and step 0.5, 3.37 lies at 5.74, so up gives mark 6 (3.5) and down gives
            // mark 5 (3.0). From 2.0, exactly at 3, up gives mark 4 (2.5). A mark beyond either
            // end is clamped by set().
            const float mark =
                direction > 0 ? std::floor(at + 1e-3f) + 1.0f : std::ceil(at - 1e-3f) - 1.0f;
            set(id, s.min + mark * s.step);
            break;
        }
        case SettingKind::Choice: {
            const int n = static_cast<int>(settingChoices(id).size());
            // Adding n before the second remainder keeps the index from going negative: with six
            // choices, down from 0 gives -1, then 5, and up from 5 gives 0.
            const int next = ((static_cast<int>(v) + (direction > 0 ? 1 : -1)) % n + n) % n;
            set(id, static_cast<float>(next));
            break;
        }
    }
}

std::string PlayerSettings::display(Setting id) const {
    if (id == Setting::Count) return {};
    const SettingInfo& s = infoOf(id);
    const float v = value(id);
    switch (s.kind) {
        case SettingKind::Toggle:
            return v != 0.0f ? "ON" : "OFF";
        case SettingKind::Choice:
            return std::string(settingChoices(id)[static_cast<std::size_t>(v)].display);
        case SettingKind::Range:
            // The screen shows one decimal while the store keeps up to three, so a slider's 3.37
            // reads "3.4" here.
            return numberText(v, 1) + std::string(s.unit);
    }
    return {};
}

void PlayerSettings::resetValues() {
    // The batch spans all the writes, but the revision still rises once for each value that
    // differs from its default.
    engine::Prefs::Batch batch;
    for (const SettingInfo& s : kSettings) set(s.id, s.fallback);
}

Resolution PlayerSettings::resolution() const {
    const std::string_view text =
        kResolutions[static_cast<std::size_t>(value(Setting::Resolution))].stored;
    Resolution r;
    // Each stored resolution must contain an 'x', as the position is used unchecked. For
    // "1920x1080" it is 4: the width is parsed from the four characters before it and the height
    // from what follows.
    const std::size_t x = text.find('x');
    std::from_chars(text.data(), text.data() + x, r.width);
    std::from_chars(text.data() + x + 1, text.data() + text.size(), r.height);
    return r;
}

int PlayerSettings::frameCap() const {
    const std::string_view text =
        kFrameCaps[static_cast<std::size_t>(value(Setting::FrameCap))].stored;
    int fps = 0;
    std::from_chars(text.data(), text.data() + text.size(), fps);
    return fps;
}

// ---- controls

const std::vector<std::string>& PlayerSettings::bindableActions() {
    // Built once, on first use. An action with several default controls appears in the default set
    // several times but is listed here once, at its first place.
    static const std::vector<std::string> actions = [] {
        std::vector<std::string> out;
        for (const engine::ActionBinding& b : engine::defaultInputBindings().actions)
            if (std::find(out.begin(), out.end(), b.action) == out.end()) out.push_back(b.action);
        for (const Direction& d : kDirections) out.emplace_back(d.action);
        return out;
    }();
    return actions;
}

std::string PlayerSettings::bindingLabel(std::string_view action) {
    // "MoveForward" -> "Move forward", "Weapon3" -> "Weapon 3".
    std::string out;
    for (std::size_t i = 0; i < action.size(); ++i) {
        const char c = action[i];
        const bool upper = c >= 'A' && c <= 'Z';
        const bool digit = c >= '0' && c <= '9';
        // A digit gets a space only when it starts a number, so "Weapon12" becomes "Weapon 12" and
        // not "Weapon 1 2".
        if (i > 0 && (upper || (digit && !(action[i - 1] >= '0' && action[i - 1] <= '9'))))
            out += ' ';
        out += (upper && i > 0) ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

std::vector<ActionControl> PlayerSettings::defaultControls(std::string_view action) const {
    std::vector<ActionControl> out;
    if (const Direction* d = directionOf(action)) {
        // primaryKeys() needs bindings it may modify, which defaults_ is not in a const method,
        // hence the copy.
        engine::InputBindings copy = defaults_;
        if (const engine::AxisBinding* a = primaryKeys(copy, d->axis))
            out.push_back(ActionControl::ofKey(d->positive ? a->positive : a->negative));
        return out;
    }
    for (const engine::ActionBinding& b : defaults_.actions)
        if (b.action == action) out.push_back(b.control);
    return out;
}

std::vector<ActionControl> PlayerSettings::controls(std::string_view action) const {
    // An entry with an empty list is returned as it is: it means the player left the action with
    // no control, which differs from having no entry.
    if (const auto it = bound_.find(action); it != bound_.end()) return it->second;
    return defaultControls(action);
}

std::string PlayerSettings::controlsText(std::string_view action) const {
    std::string out;
    for (const ActionControl& c : controls(action)) {
        if (!out.empty()) out += " / ";
        out += c.type == ActionControl::Type::MouseButton ? buttonLabel(c.button)
                                                          : std::string(engine::keyName(c.key));
    }
    return out.empty() ? "\xE2\x80\x94" : out;  // an em dash: nothing bound
}

bool PlayerSettings::bind(std::string_view action, const ActionControl& control) {
    const auto& actions = bindableActions();
    if (std::find(actions.begin(), actions.end(), action) == actions.end()) return false;
    if (control.type == ActionControl::Type::Key &&
        (control.key == Key::Unknown || control.key == Key::Count))
        return false;
    if (directionOf(action) && control.type != ActionControl::Type::Key) return false;
    const std::vector<ActionControl> now = controls(action);
    // Already the action's only control, so nothing is stored and the revision stays, yet the call
    // counts as a success.
    if (now.size() == 1 && now.front() == control) return true;

    engine::Prefs::Batch batch;  // the new control and every action it leaves, together
    for (const std::string& other : actions) {
        if (other == action) continue;
        // Works on a copy that may come from the defaults. An action that still had its default R
        // and T and loses R thus gets an entry of its own holding T, which then overrides the
        // default.
        std::vector<ActionControl> theirs = controls(other);
        const auto taken = std::remove(theirs.begin(), theirs.end(), control);
        if (taken == theirs.end()) continue;
        theirs.erase(taken, theirs.end());
        bound_[other] = std::move(theirs);
        writeBinding(other);
    }
    // Replaces the whole list, so an action that had two controls keeps just the new one. If that
    // equals the default, writeBinding() removes the entry again.
    bound_[std::string(action)] = {control};
    writeBinding(std::string(action));
    changed();
    return true;
}

void PlayerSettings::resetBindings() {
    if (bound_.empty()) return;
    engine::Prefs::Batch batch;
    // The map supplies the names of the keys to blank, so it must be cleared after this loop, not
    // before.
    for (const auto& [action, controls] : bound_)
        engine::Prefs::SetString(std::string(kBindPrefix) + action, "");
    bound_.clear();
    changed();
}

void PlayerSettings::writeBinding(const std::string& action) {
    // The key is built before the entry can be erased, and `action` is not used after that.
    const std::string key = std::string(kBindPrefix) + action;
    const auto it = bound_.find(action);
    if (it == bound_.end()) {
        engine::Prefs::SetString(key, "");
        return;
    }
    // Back at the defaults: the key goes back to reading "".
    if (it->second == defaultControls(action)) {
        bound_.erase(it);
        engine::Prefs::SetString(key, "");
        return;
    }
    std::string text;
    for (const ActionControl& c : it->second) {
        if (!text.empty()) text += ' ';
        text += storedControl(c);
    }
    // An empty list is stored as "none", because an empty text would read back as the default
    // controls.
    engine::Prefs::SetString(key, text.empty() ? "none" : text);
}

void PlayerSettings::readBindings() {
    bound_.clear();
    for (const std::string& action : bindableActions()) {
        const std::string key = std::string(kBindPrefix) + action;
        const std::string text = engine::Prefs::GetString(key);
        if (text.empty()) continue;
        std::vector<ActionControl> controls;
        bool ok = true;
        if (text != "none") {
            std::size_t at = 0;
            while (ok && at < text.size()) {
                // Without another space, find() gives npos and min() turns it into the end of the
                // text. For "T MouseMiddle" the first piece ends at 1, the next starts at 2 and
                // runs to the end.
                const std::size_t end = std::min(text.find(' ', at), text.size());
                const std::optional<ActionControl> c =
                    parseControl(std::string_view(text).substr(at, end - at));
                // One bad piece rejects the whole text, so an action never ends up with part of
                // its stored list. A mouse button counts as bad for a movement direction, as it
                // does in bind().
                ok = c.has_value() && (!directionOf(action) || c->type == ActionControl::Type::Key);
                if (ok) controls.push_back(*c);
                at = end + 1;
            }
            ok = ok && !controls.empty() &&
                 controls.size() <= static_cast<std::size_t>(kMaxControlsPerAction);
        }
        if (!ok) {
            warnUnreadable(key, text, "which is not a list of keys and mouse buttons");
            continue;
        }
        bound_[action] = std::move(controls);
    }
    // A control stored for two actions (a hand edit) stays with the first; later ones lose it.
    std::set<std::pair<int, int>> seen;
    // The walk includes actions that still use their defaults. If an earlier action stores a key
    // that is a later one's default, the later one gets an entry without that key. Nothing is
    // written to the store here.
    for (const std::string& action : bindableActions()) {
        auto it = bound_.find(action);
        std::vector<ActionControl> mine = controls(action);
        std::vector<ActionControl> kept;
        for (const ActionControl& c : mine) {
            // The type is part of the identity, because a key and a mouse button may share the
            // same number.
            const std::pair<int, int> id{static_cast<int>(c.type),
                                         c.type == ActionControl::Type::Key
                                             ? static_cast<int>(c.key)
                                             : static_cast<int>(c.button)};
            if (seen.insert(id).second) kept.push_back(c);
        }
        // An untouched default action gets no entry; one that lost a control, or already had an
        // entry, takes the filtered list.
        if (kept.size() != mine.size() || it != bound_.end()) bound_[action] = std::move(kept);
    }
    // Entries equal to their defaults are no override.
    for (auto it = bound_.begin(); it != bound_.end();)
        it = it->second == defaultControls(it->first) ? bound_.erase(it) : std::next(it);
}

engine::InputBindings PlayerSettings::inputBindings() const {
    engine::InputBindings out;
    // Actions: the defaults in order, each bound action's controls where its first default was.
    std::set<std::string, std::less<>> placed;
    for (const engine::ActionBinding& b : defaults_.actions) {
        const auto it = bound_.find(b.action);
        if (it == bound_.end()) {
            out.actions.push_back(b);
            continue;
        }
        // The first default of a bound action emits its whole new list, and its further defaults
        // are skipped, or the controls would be added again for each of them. An empty list emits
        // nothing.
        if (!placed.insert(b.action).second) continue;
        for (const ActionControl& c : it->second) out.actions.push_back({b.action, c});
    }
    out.axes = defaults_.axes;
    for (const Direction& d : kDirections) {
        const auto it = bound_.find(d.action);
        if (it == bound_.end()) continue;
        engine::AxisBinding* a = primaryKeys(out, d.axis);
        if (!a) continue;
        // An emptied direction gets Key::Unknown in its half of the axis, replacing the default
        // key copied above.
        const Key k = it->second.empty() ? Key::Unknown : it->second.front().key;
        (d.positive ? a->positive : a->negative) = k;
    }
    // The sign is flipped on the copy in `out`, so defaults_ stays as it was and repeated calls
    // give the same result.
    if (isOn(Setting::InvertY))
        for (engine::AxisBinding& a : out.axes)
            if (a.source == engine::AxisSource::MouseY) a.scale = -a.scale;
    return out;
}

std::string PlayerSettings::storedControl(const ActionControl& control) {
    // These names must be ones parseControl() can read back, so the screen wording of
    // buttonLabel() cannot be used here.
    return control.type == ActionControl::Type::MouseButton
               ? std::string(engine::mouseButtonName(control.button))
               : std::string(engine::keyName(control.key));
}

std::optional<ActionControl> PlayerSettings::parseControl(std::string_view text) {
    // Button names are tried before key names, so a text that matched both would be read as a
    // mouse button.
    if (const std::optional<MouseButton> b = engine::mouseButtonFromName(text))
        return ActionControl::ofButton(*b);
    if (const std::optional<Key> k = engine::keyFromName(text)) return ActionControl::ofKey(*k);
    return std::nullopt;
}

}  // namespace game
