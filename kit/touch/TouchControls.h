#pragma once
// Routes touches to the on-screen controls. Put one on the touch controls' canvas (see
// assets/prefabs/kit/TouchControls.prefab.json); every touch widget on screen takes part,
// whichever canvas it is under.
//
// Each finger is assigned once, when it lands: to the touch widget (stick, look area, button)
// on or above the top-most UI object under it (UiSystem::pick). It keeps that owner until it
// lifts, whatever it moves over. A finger that lands on an ordinary UI widget (a pause menu's
// Button, Slider or Toggle) operates it through the UiSystem's pointer functions, as the mouse
// would, so menus work by touch; one that lands on nothing, or on a widget that refuses it (a
// stick already held), is ignored until it lifts.
//
// Points are screen pixels, origin bottom-left, y up, as UiSystem's pointers. What a finger
// does before frame N's Update reaches the input system's queries from frame N+1 (the widgets
// feed virtual input in their Update).
//
// Windowed play: hand every finger event to routeTouch (screen pixels) or routeFingerEvent
// (SDL's fractions of the window), which find the scene's TouchControls. Mouse events that SDL
// makes up from touches (`which` is SDL_TOUCH_MOUSEID) must be dropped, or a tap on a menu
// button clicks it twice.

#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/Types.h"

namespace engine {
class World;
class UiSystem;
}  // namespace engine

namespace kit {

class TouchWidget;

enum class FingerPhase : int { Down, Move, Up };

class TouchControls final : public engine::Behaviour {
public:
    bool forwardToUi = true;  // fingers that land on no touch widget operate ordinary UI widgets
    // Keeps the Canvas on this object disabled (nothing drawn, nothing in the way of the mouse)
    // until the first touch, which shows it and then acts as usual: players with a mouse and
    // keyboard never see the controls.
    bool showOnFirstTouch = false;

    // Scripted touches (tests) and the runner, in screen pixels. A second touchDown for a
    // finger that is still down lifts it first (a lost release). Ignored while this component
    // is not active and enabled.
    void touchDown(std::int64_t finger, engine::Vec2 point);
    void touchMove(std::int64_t finger, engine::Vec2 point);
    void touchUp(std::int64_t finger, engine::Vec2 point);
    void touchUp(std::int64_t finger);  // at the finger's last point
    void touch(FingerPhase phase, std::int64_t finger, engine::Vec2 point);

    // A window system's finger event: x and y are fractions of the window (0..1), origin at the
    // top-left, y down (as SDL reports them), scaled to the UI's screen size.
    void fingerEvent(FingerPhase phase, std::int64_t finger, float x, float y);

    // Lets go of every finger without acting: widgets release, UI presses are dropped without a
    // click. Called when this component is disabled (scene change, pause).
    void releaseAll();

    int fingerCount() const { return static_cast<int>(fingers_.size()); }
    // The widget that owns `finger`, or null (not down, on UI, ignored, or the widget is gone).
    TouchWidget* ownerOf(std::int64_t finger) const;

    void Awake() override;
    void OnDisable() override { releaseAll(); }

    static void describe(engine::TypeBuilder<TouchControls>& b);

private:
    struct Finger {
        std::int64_t id;
        engine::Vec2 point;
        engine::Ref<TouchWidget> widget;
        bool onUi = false;  // pressed through the UiSystem
    };
    std::vector<Finger>::iterator findFinger(std::int64_t finger);
    void lift(std::vector<Finger>::iterator it, engine::Vec2 point);

    std::vector<Finger> fingers_;
};

// Window-system finger coordinates (fractions, top-left origin) to screen pixels.
engine::Vec2 fingerToScreen(float x, float y, engine::Vec2 screenSize);

// The UiSystem pointer id used for a finger (never 0, which is the mouse's).
int uiPointerIdForFinger(std::int64_t finger);

// For the windowed runner: hands a finger event to the world's first active, enabled
// TouchControls; in a scene without one (the menus), fingers operate the UI widgets directly.
// `point` is in screen pixels (origin bottom-left); routeFingerEvent takes fractions of the
// window from the top-left, as SDL reports them.
void routeTouch(engine::World& world, FingerPhase phase, std::int64_t finger, engine::Vec2 point);
void routeFingerEvent(engine::World& world, FingerPhase phase, std::int64_t finger, float x, float y);

}  // namespace kit
