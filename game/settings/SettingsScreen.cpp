/*
 * Builds the settings panel from code and keeps its texts in step with PlayerSettings. Awake()
 * makes the widgets once. Each button carries an operation name that leads back to a method here,
 * and that method changes the model and calls refresh(). A slider writes to the model directly,
 * and Update() notices the new revision. Rebinding is a small state: Rebind() stores the action in
 * waiting_, and the next press, from takeKey(), takeMouseButton() or pollDevices(), ends it
 * through offerControl(). The static entry points find their screen through one shared reference
 * that Open() sets and Close() and OnDestroy() clear.
 */
#include "game/settings/SettingsScreen.h"

#include <algorithm>
#include <array>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/settings/CaptionsHud.h"
#include "game/settings/PauseToggleStates.h"

namespace game {

using namespace engine;

namespace {

// Used both as the registered type name and as the target type in every button's binding, so the
// two cannot drift apart.
constexpr const char* kType = "SettingsScreen";

const Color kBackdrop{0.063f, 0.094f, 0.125f, 1.0f};
const Color kButton{0.173f, 0.227f, 0.282f, 1.0f};
const Color kTrack{0.043f, 0.067f, 0.094f, 1.0f};
const Color kGold{0.949f, 0.663f, 0.0f, 1.0f};
const Color kLight{0.816f, 0.839f, 0.863f, 1.0f};

// The column a setting sits in on the general page: look and sound left, display right.
bool inRightColumn(Setting id) {
    // A setting not listed here falls to the left column, so a new display setting needs its own
    // case to appear on the right.
    switch (id) {
        case Setting::Fullscreen:
        case Setting::Resolution:
        case Setting::VSync:
        case Setting::FrameCap:
        case Setting::FrameRate:
        case Setting::ColourBlindMarkers:
            return true;
        default:
            return false;
    }
}

// Every screen is the main thread's; one is open at a time.
Ref<SettingsScreen>& openScreen() {
    static Ref<SettingsScreen> screen;
    return screen;
}

}  // namespace

namespace {

// Widget makers, in canvas units from the parent's centre.
GameObject& node(World& world, Transform& parent, const std::string& name, Vec2 at, Vec2 size) {
    GameObject& go = world.createObject(name, &parent);
    Rect& r = go.addComponent<Rect>();
    r.setAnchoredPosition(at);
    r.setSizeDelta(size);
    return go;
}

// Anchors at the parent's two corners with a zero size delta make the rectangle exactly as large
// as the parent, whatever that size is.
GameObject& stretched(World& world, Transform& parent, const std::string& name) {
    GameObject& go = world.createObject(name, &parent);
    Rect& r = go.addComponent<Rect>();
    r.setAnchorMin({0.0f, 0.0f});
    r.setAnchorMax({1.0f, 1.0f});
    r.setSizeDelta({0.0f, 0.0f});
    return go;
}

Text& label(World& world, Transform& parent, const std::string& name, const std::string& words,
            int size, Vec2 at, Vec2 box, const Color& color = kLight,
            TextAlignment align = TextAlignment::MiddleCenter) {
    GameObject& go = node(world, parent, name, at, box);
    Text& t = go.addComponent<Text>();
    t.setText(words);
    t.setFontSize(size);
    t.setColor(color);
    t.setAlignment(align);
    return t;
}

// A button that calls one of the screen's operations; its caption is its "Label" child.
Text& button(World& world, Transform& parent, GameObject& screen, const std::string& name,
             const std::string& caption, Vec2 at, Vec2 size, const std::string& operation,
             Value argument = {}, int fontSize = 22) {
    GameObject& go = node(world, parent, name, at, size);
    go.addComponent<Image>().setColor(kButton);
    Button& b = go.addComponent<Button>();
    // The operation is found by its string, so it must match a name given to op() in
    // registerSettingsTypes(). The compiler does not check a misspelt one.
    b.onClick().bindings.push_back(
        OperationBinding{Ref<GameObject>(&screen), kType, operation, std::move(argument)});
    GameObject& l = stretched(world, go.transform(), "Label");
    Text& t = l.addComponent<Text>();
    t.setText(caption);
    t.setFontSize(fontSize);
    t.setColor(kLight);
    t.setAlignment(TextAlignment::MiddleCenter);
    return t;
}

}  // namespace

PlayerSettings& SettingsScreen::settings() {
    return PlayerSettings::of(world());
}

void SettingsScreen::Awake() {
    build();
}

// The comparison keeps a closed screen that is destroyed from clearing the reference to another
// one that is open.
void SettingsScreen::OnDestroy() {
    if (openScreen().get() == this) openScreen() = nullptr;
}

void SettingsScreen::build() {
    World& w = world();
    GameObject& me = gameObject();
    GameObject& panel = stretched(w, transform(), "Panel");
    panel.addComponent<Image>().setColor(kBackdrop);
    panel_ = &panel;
    Transform& p = panel.transform();

    label(w, p, "Title", "SETTINGS", 44, {0, 310}, {600, 56}, kGold);
    button(w, p, me, "GeneralTab", "GENERAL", {-120, 255}, {220, 48}, "ShowGeneral");
    button(w, p, me, "ControlsTab", "CONTROLS", {120, 255}, {220, 48}, "ShowControls");

    // General: a row per setting, two columns.
    GameObject& general = stretched(w, p, "General");
    general_ = &general;
    int left = 0, right = 0;
    // Made column by column, so Tab and the arrows walk down the left column, then the right.
    std::vector<const SettingInfo*> order;
    // False comes first, so the left column's rows are created before the right's. Within a column
    // the order of settingInfos() is kept.
    for (const bool right : {false, true})
        for (const SettingInfo& s : settingInfos())
            if (inRightColumn(s.id) == right) order.push_back(&s);
    for (const SettingInfo* info : order) {
        const SettingInfo& s = *info;
        const bool second = inRightColumn(s.id);
        const float x = second ? 320.0f : -320.0f;
        // Each column has its own counter, raised after use: its rows sit at 185, 123, 61 and so
        // on, 62 units apart, so a 56-unit row leaves a gap of 6.
        const float y = 185.0f - 62.0f * static_cast<float>(second ? right++ : left++);
        const std::string name(s.name);
        GameObject& row = node(w, general.transform(), name, {x, y}, {600, 56});
        Transform& r = row.transform();
        label(w, r, "Caption", std::string(s.label), 20, {-160, 0}, {260, 48}, kLight,
              TextAlignment::MiddleLeft);
        // The slider reference stays null for toggles and choices, and refresh() checks for that.
        Row entry{s.id, nullptr, nullptr};
        if (s.kind == SettingKind::Toggle) {
            // A toggle has one button, bound to Increase, so a press steps the setting by +1. The
            // button's own caption serves as the value text.
            entry.value = &button(w, r, me, "Toggle", "", {110, 0}, {200, 48}, "Increase", name);
        } else {
            const bool range = s.kind == SettingKind::Range;
            button(w, r, me, "Decrease", range ? "-" : "<", {-10, 0}, {48, 48}, "Decrease", name,
                   28);
            button(w, r, me, "Increase", range ? "+" : ">", {230, 0}, {48, 48}, "Increase", name,
                   28);
            if (range) {
                GameObject& track = node(w, r, "Slider", {110, -12}, {170, 14});
                track.addComponent<Image>().setColor(kTrack);
                Slider& slider = track.addComponent<Slider>();
                slider.setMaxValue(s.max);
                slider.setMinValue(s.min);
                slider.setValueWithoutNotify(settings().value(s.id));
                PlayerSettings* model = &settings();
                const Setting id = s.id;
                // The listener goes on after the limits and the starting value, so building the
                // slider cannot write to the settings. It keeps a plain pointer to the model,
                // which must outlive the slider, and copies the id because the loop's locals are
                // gone when it runs. A value that is not a float is ignored.
                slider.onValueChanged().addListener([model, id](const Value& v) {
                    if (const float* f = std::get_if<float>(&v)) model->set(id, *f);
                });
                entry.slider = &slider;
                entry.value = &label(w, r, "Value", "", 20, {110, 12}, {170, 26}, kGold);
            } else {
                entry.value = &label(w, r, "Value", "", 20, {110, 0}, {170, 48}, kGold);
            }
        }
        rows_.push_back(entry);
    }
    button(w, general.transform(), me, "ResetButton", "DEFAULTS", {320, -245}, {220, 48},
           "ResetValues");

    // Controls: a button per action, two columns of fourteen.
    GameObject& controls = stretched(w, p, "Controls");
    controls_ = &controls;
    const auto& actions = PlayerSettings::bindableActions();
    const int perColumn = static_cast<int>((actions.size() + 1) / 2);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const int column = static_cast<int>(i) / perColumn;
        const int line = static_cast<int>(i) % perColumn;
        const float x = column == 0 ? -320.0f : 320.0f;
        const float y = 200.0f - 34.0f * static_cast<float>(line);
        GameObject& row = node(w, controls.transform(), actions[i], {x, y}, {600, 32});
        label(w, row.transform(), "Caption", PlayerSettings::bindingLabel(actions[i]), 18,
              {-150, 0}, {280, 30}, kLight, TextAlignment::MiddleLeft);
        Text& t = button(w, row.transform(), me, "Button", "", {130, 0}, {240, 30}, "Rebind",
                         actions[i], 18);
        actions_.push_back({actions[i], &t});
    }
    label(w, controls.transform(), "Hint",
          "Choose an action, then press a key or mouse button for it. Esc cancels.", 18,
          {-150, -290}, {760, 30});
    button(w, controls.transform(), me, "ResetButton", "RESET CONTROLS", {320, -290}, {260, 44},
           "ResetBindings");

    button(w, p, me, "BackButton", "BACK", {0, -330}, {220, 48}, "Close");
    // General stays active, so it is the first page shown. Close() leaves the pages as they are,
    // so a later Open() returns to the page last used.
    controls.setActive(false);
    panel.setActive(false);
    refresh();
}

bool SettingsScreen::isOpen() const {
    return panel_ && panel_->activeSelf();
}

// The shared reference may belong to a different world, so the world is compared too before the
// screen is handed out.
SettingsScreen* SettingsScreen::openIn(World& world) {
    SettingsScreen* s = openScreen().get();
    return s && &s->world() == &world && s->isOpen() ? s : nullptr;
}

void SettingsScreen::click() {
    if (ClickSound) instantiate(*ClickSound);
}

// Refreshes at once because Update() does nothing while the panel is hidden, so the texts may be
// behind the model.
void SettingsScreen::Open() {
    if (!panel_) return;
    click();
    panel_->setActive(true);
    openScreen() = this;
    refresh();
}

// Drops a pending wait as well, so that reopening the screen does not leave it ready to capture
// the next key.
void SettingsScreen::Close() {
    if (!panel_) return;
    click();
    waiting_.clear();
    panel_->setActive(false);
    if (openScreen().get() == this) openScreen() = nullptr;
    shown_ = 0;
}

// Leaving the controls page ends a wait, since the row that shows the prompt is about to be
// hidden.
void SettingsScreen::ShowGeneral() {
    click();
    CancelRebind();
    if (general_) general_->setActive(true);
    if (controls_) controls_->setActive(false);
}

void SettingsScreen::ShowControls() {
    click();
    if (general_) general_->setActive(false);
    if (controls_) controls_->setActive(true);
}

void SettingsScreen::Increase(const std::string& name) {
    click();
    if (const std::optional<Setting> id = settingNamed(name)) settings().step(*id, +1);
    refresh();
}

void SettingsScreen::Decrease(const std::string& name) {
    click();
    if (const std::optional<Setting> id = settingNamed(name)) settings().step(*id, -1);
    refresh();
}

// An unknown action is ignored after the click sound. Choosing a second action during a wait moves
// the wait to it, and the first row gets its controls text back in refresh().
void SettingsScreen::Rebind(const std::string& action) {
    click();
    const auto& actions = PlayerSettings::bindableActions();
    if (std::find(actions.begin(), actions.end(), action) == actions.end()) return;
    waiting_ = action;
    const InputSystem* input = world().service<InputSystem>();
    waitingSince_ = input ? input->frame() : 0;
    shown_ = 0;
    refresh();
}

void SettingsScreen::CancelRebind() {
    if (waiting_.empty()) return;
    waiting_.clear();
    shown_ = 0;
    refresh();
}

void SettingsScreen::ResetBindings() {
    click();
    waiting_.clear();
    settings().resetBindings();
    refresh();
}

void SettingsScreen::ResetValues() {
    click();
    settings().resetValues();
    refresh();
}

// The action is copied and the wait cleared before binding, so refresh() shows the row's controls
// instead of the prompt. Escape skips the binding but still returns true, so the caller counts the
// press as used.
bool SettingsScreen::offerControl(const ActionControl& control) {
    if (waiting_.empty()) return false;
    const std::string action = waiting_;
    waiting_.clear();
    if (!(control.type == ActionControl::Type::Key && control.key == Key::Escape))
        settings().bind(action, control);
    shown_ = 0;
    refresh();
    return true;
}

bool SettingsScreen::takeKey(World& world, Key key, bool down) {
    SettingsScreen* s = openIn(world);
    // The wait is tested before the Escape rule below. The first Escape therefore cancels a rebind
    // and leaves the screen open, and a second one closes it.
    if (!s) return false;
    // Releases go on: a key held when the wait began must not stay held in play.
    if (!s->waiting_.empty() && down) return s->offerControl(ActionControl::ofKey(key));
    if (down && key == Key::Escape) {
        s->Close();
        return true;
    }
    return false;
}

bool SettingsScreen::takeMouseButton(World& world, MouseButton button, bool down) {
    SettingsScreen* s = openIn(world);
    if (!s || s->waiting_.empty() || !down) return false;
    return s->offerControl(ActionControl::ofButton(button));
}

void SettingsScreen::pollDevices() {
    // Headless runs and tests press keys on the input system itself; a window hands them over
    // through takeKey first. Presses of the frame the wait began are the press that began it.
    const InputSystem* input = world().service<InputSystem>();
    // If the wait began in frame 120, presses seen in frame 120 are skipped and frame 121 is the
    // first that counts. Otherwise the key that pressed the button would bind itself.
    if (!input || input->frame() <= waitingSince_) return;
    // Starts at 1, so key value 0 is not tried. When several keys go down in one frame, the lowest
    // value wins, because the first offer ends the wait.
    for (std::size_t k = 1; k < kKeyCount; ++k)
        if (input->keyPressed(static_cast<Key>(k))) {
            offerControl(ActionControl::ofKey(static_cast<Key>(k)));
            return;
        }
}

void SettingsScreen::Update() {
    if (!isOpen()) return;
    if (!waiting_.empty()) pollDevices();
    // Catches changes that did not come through this screen's operations, such as a dragged
    // slider.
    if (settings().revision() != shown_) refresh();
}

void SettingsScreen::refresh() {
    PlayerSettings& model = settings();
    shown_ = model.revision();
    for (Row& r : rows_) {
        if (r.value) r.value->setText(model.display(r.id));
        // Setting the slider without notifying keeps a refresh from running the listener and
        // writing the value back to the model.
        if (r.slider) r.slider->setValueWithoutNotify(model.value(r.id));
    }
    for (ActionRow& a : actions_)
        if (a.label)
            a.label->setText(a.action == waiting_ ? kWaitingText : model.controlsText(a.action));
}

// These strings are what the bindings made in build() refer to, so a renamed operation must change
// in both places. The captions and pause toggle components are registered by the same call.
void registerSettingsTypes() {
    TypeRegistry::instance().add<SettingsScreen>(kType, [](TypeBuilder<SettingsScreen>& b) {
        b.field("ClickSound", &SettingsScreen::ClickSound)
            .op("Open", &SettingsScreen::Open)
            .op("Close", &SettingsScreen::Close)
            .op("ShowGeneral", &SettingsScreen::ShowGeneral)
            .op("ShowControls", &SettingsScreen::ShowControls)
            .op("Increase", &SettingsScreen::Increase)
            .op("Decrease", &SettingsScreen::Decrease)
            .op("Rebind", &SettingsScreen::Rebind)
            .op("CancelRebind", &SettingsScreen::CancelRebind)
            .op("ResetBindings", &SettingsScreen::ResetBindings)
            .op("ResetValues", &SettingsScreen::ResetValues);
    });
    registerCaptionsHud();
    registerPauseToggleStates();
}

}  // namespace game
