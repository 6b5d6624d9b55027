#pragma once
// The settings screen: every setting of PlayerSettings on a "GENERAL" page and a control for each
// bindable action on a "CONTROLS" page, over whatever is behind it (the menu, the pause panel).
// It builds its widgets under its own object when it wakes, hidden until Open().
//
// Everything is a button, so keys and a gamepad walk it like any panel: a toggle's button shows
// its state and flips it, a range has − and + around a slider (drawn with its fill and handle,
// and dragged with the mouse), a choice has < and >. An action's button waits for the next key
// or mouse button and binds it; Esc cancels the wait, and Esc or BACK closes the screen.
//
// Objects, for scenarios: Panel/General/NAME/{Toggle,Decrease,Slider,Increase,Value} per setting
// (NAME as in PlayerSettings: Captions, FieldOfView ...), Panel/Controls/ACTION/Button per action,
// Panel/Controls/ResetButton, Panel/GeneralTab, Panel/ControlsTab, Panel/BackButton.
//
// Operations: Open, Close, ShowGeneral, ShowControls, Increase(name), Decrease(name),
// Rebind(action), CancelRebind, ResetBindings, ResetValues. Field: ClickSound (a template copied
// for each press, optional).

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/input/InputBindings.h"
#include "game/settings/PlayerSettings.h"

namespace engine {
class Slider;
class Text;
class World;
}  // namespace engine

namespace game {

class SettingsScreen final : public engine::Behaviour {
public:
    static constexpr const char* kWaitingText = "PRESS A KEY";

    // ---- fields
    engine::Ref<engine::GameObject> ClickSound;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void Open();
    void Close();
    void ShowGeneral();
    void ShowControls();
    void Increase(const std::string& name);
    void Decrease(const std::string& name);
    void Rebind(const std::string& action);
    void CancelRebind();
    void ResetBindings();
    void ResetValues();

    bool isOpen() const;
    // The action waiting for a control, or "".
    const std::string& waitingFor() const { return waiting_; }
    // Binds the control to the waiting action (Esc cancels). False when nothing waits.
    bool offerControl(const engine::ActionControl& control);

    // The window's keys and buttons reach the open screen of `world` first: a waiting action
    // takes the next press, and Esc closes the screen. True when the screen used the event;
    // releases always go on to the game.
    static bool takeKey(engine::World& world, engine::Key key, bool down);
    static bool takeMouseButton(engine::World& world, engine::MouseButton button, bool down);
    // The open screen of the world, or null.
    static SettingsScreen* openIn(engine::World& world);

private:
    struct Row {
        Setting id;
        engine::Ref<engine::Text> value;
        engine::Ref<engine::Slider> slider;
    };
    struct ActionRow {
        std::string action;
        engine::Ref<engine::Text> label;
    };

    void build();
    void refresh();
    void click();
    void pollDevices();
    PlayerSettings& settings();

    engine::Ref<engine::GameObject> panel_;
    engine::Ref<engine::GameObject> general_;
    engine::Ref<engine::GameObject> controls_;
    std::vector<Row> rows_;
    std::vector<ActionRow> actions_;
    std::uint64_t shown_ = 0;  // the settings' revision the texts show
    std::string waiting_;
    std::uint64_t waitingSince_ = 0;  // input frame the wait began
};

void registerSettingsTypes();

}  // namespace game
