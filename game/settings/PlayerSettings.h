#pragma once
// The settings a desktop player expects: look, sound, display, captions, markers and the controls.
// One model per world (PlayerSettings::of(world)), read from the settings store when it is made
// and written back on every change, so a change holds at once and survives a restart.
//
// Every value lives under a key of its own that starts with "Settings." and holds text: a key
// never written reads "", which means the setting's default, so a fresh store needs no first-run
// writes. Look sensitivity is the one exception: it is the menu's and the pause panel's slider
// setting, kept where those sliders always kept it, and they change it through this model. A value
// that cannot be read (hand-edited, or from a later build) is logged once with its key and the
// default is used; the stored text is left as it is.
//
//   key                            text                          default
//   Sensitivity                    int: degrees per look unit    the mouse look's own
//                                  in tenths, 0 = never chosen   (0.5 .. 10, steps of 0.5)
//   Settings.InvertY               0 / 1                         0
//   Settings.FieldOfView           vertical degrees              65 (50 .. 110, steps of 5)
//   Settings.MasterVolume          percent                       100 (0 .. 100, steps of 10)
//   Settings.MusicVolume           percent                       100
//   Settings.EffectsVolume         percent                       100
//   Settings.Fullscreen            0 / 1                         0
//   Settings.Resolution            WIDTHxHEIGHT, of the list     1280x720
//   Settings.VSync                 0 / 1                         1
//   Settings.FrameCap              frames per second, 0 none     0
//   Settings.FrameRate             0 / 1 (the frame-rate display) 0
//   Settings.Captions              0 / 1                         0
//   Settings.ColourBlindMarkers    0 / 1                         0
//   Settings.Bind.ACTION           controls, space-separated     the default bindings
//                                  ("R", "T MouseMiddle", "none")
//
// Bindable actions are the default set's actions in its order, then the four movement directions
// (MoveForward, MoveBack, MoveLeft, MoveRight: the first key pair of "Vertical" and
// "Horizontal"; the arrow keys stay as they are). Binding a control to one action takes it from
// any other action that had it.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/InputBindings.h"

namespace engine {
class World;
}

namespace game {

enum class Setting : int {
    LookSensitivity,
    InvertY,
    FieldOfView,
    MasterVolume,
    MusicVolume,
    EffectsVolume,
    Fullscreen,
    Resolution,
    VSync,
    FrameCap,
    FrameRate,
    Captions,
    ColourBlindMarkers,
    Count
};
inline constexpr std::size_t kSettingCount = static_cast<std::size_t>(Setting::Count);

enum class SettingKind : std::uint8_t {
    Toggle,  // 0 or 1
    Range,   // min .. max in steps
    Choice,  // an index into the setting's choices
};

struct SettingChoice {
    std::string_view stored;   // the text in the store
    std::string_view display;  // what the screen shows
};

struct SettingInfo {
    Setting id;
    std::string_view name;  // the key's last part and the screen's operation argument
    std::string_view label;
    SettingKind kind;
    float min = 0.0f;
    float fallback = 0.0f;  // the default
    float max = 1.0f;
    float step = 1.0f;
    std::string_view unit;  // after a Range value on screen ("%", "°")
};

const std::array<SettingInfo, kSettingCount>& settingInfos();
const SettingInfo& infoOf(Setting id);
std::optional<Setting> settingNamed(std::string_view name);
// Choices of a Choice setting (empty for the others).
const std::vector<SettingChoice>& settingChoices(Setting id);

// A resolution of the Resolution choices.
struct Resolution {
    int width = 1280;
    int height = 720;
};

class PlayerSettings {
public:
    static constexpr std::string_view kKeyPrefix = "Settings.";
    static constexpr std::string_view kBindPrefix = "Settings.Bind.";
    static constexpr int kMaxControlsPerAction = 4;

    PlayerSettings();  // reads the store in use now

    // The world's model, made (and read from the store) on first use.
    static PlayerSettings& of(engine::World& world);

    // Reads everything again, e.g. after the store was cleared or written behind our back.
    void reload();
    // Counts changes; readers that apply settings compare it with what they applied.
    std::uint64_t revision() const { return revision_; }

    // ---- values
    float value(Setting id) const { return values_[index(id)]; }
    bool isOn(Setting id) const { return value(id) != 0.0f; }
    // Written by the player at some time; else the value is the default, and for sensitivity and
    // field of view the scene's own settings stand.
    bool chosen(Setting id) const { return chosen_[index(id)]; }
    // Holds the value to the setting's range, steps and choices, stores it and counts a change
    // (when it differs).
    void set(Setting id, float value);
    // One step up (+1) or down (-1): toggles flip, ranges move a step, choices cycle.
    void step(Setting id, int direction);
    // What the screen shows: "ON", "2.5", "80%", "1920 x 1080", "UNCAPPED".
    std::string display(Setting id) const;
    // Every value back to its default (the bindings stay).
    void resetValues();

    // Shortcuts for the readers.
    float lookSensitivity() const { return value(Setting::LookSensitivity); }
    float fieldOfView() const { return value(Setting::FieldOfView); }
    float volume(Setting id) const { return value(id) / 100.0f; }
    Resolution resolution() const;
    int frameCap() const;

    // ---- controls
    // The bindable actions, in screen order.
    static const std::vector<std::string>& bindableActions();
    static std::string bindingLabel(std::string_view action);  // "Move forward", "Lean left"
    // The controls of an action now, in order.
    std::vector<engine::ActionControl> controls(std::string_view action) const;
    // "R", "Mouse left", "T / Mouse middle", "—".
    std::string controlsText(std::string_view action) const;
    // Makes `control` the one control of `action` and takes it from every other action. False
    // (nothing changes) for an unknown action or a control the action cannot use (a mouse button
    // for a movement direction).
    bool bind(std::string_view action, const engine::ActionControl& control);
    // Every action back to its default controls.
    void resetBindings();
    bool bindingsAreDefault() const { return bound_.empty(); }
    // The default set with the player's controls and invert Y: what the input system runs on.
    engine::InputBindings inputBindings() const;

    // The text a control is stored as ("R", "MouseLeft") and read back from.
    static std::string storedControl(const engine::ActionControl& control);
    static std::optional<engine::ActionControl> parseControl(std::string_view text);

private:
    static std::size_t index(Setting id) { return static_cast<std::size_t>(id); }
    float held(Setting id, float value) const;
    void readValue(Setting id);
    void writeValue(Setting id);
    void readBindings();
    void writeBinding(const std::string& action);
    std::vector<engine::ActionControl> defaultControls(std::string_view action) const;
    void changed() { ++revision_; }

    std::array<float, kSettingCount> values_{};
    std::array<bool, kSettingCount> chosen_{};
    // Actions the player bound, with their controls (possibly none); the rest are the defaults.
    std::map<std::string, std::vector<engine::ActionControl>, std::less<>> bound_;
    engine::InputBindings defaults_;
    std::uint64_t revision_ = 1;
};

}  // namespace game
