#pragma once
// Lays out the world's canvases, finds what a pointer is over and operates the widgets the way
// a pointer would. One per world (a service: UiSystem::of(world)).
//
// Draw order: root canvases by sortingOrder (ties in scene order), then each canvas's objects
// depth first, parents before children, siblings in order; later is on top. Only active
// objects under an active, enabled canvas take part.
//
// Screen space is pixels, origin bottom-left, y up (ScreenRect.h). Pointer positions from a
// window system (origin top-left) go through fromTopLeft first.

#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Types.h"
#include "engine/ui/ScreenRect.h"

namespace engine {

class World;
class GameObject;
class Canvas;
class Selectable;
class Slider;

// One laid-out object. Pointers stay valid until objects are destroyed (end of frame); lay out
// again each frame before reading.
struct UiElement {
    GameObject* object = nullptr;
    ScreenRect rect;                 // pixels
    const Canvas* canvas = nullptr;  // the root canvas it belongs to
    float scale = 1.0f;              // the canvas's pixels per canvas unit (font sizes, offsets)
    int depth = 0;                   // 0 for the canvas object itself
};

class UiSystem {
public:
    explicit UiSystem(World& world);

    // The world's UI service, installed on first use.
    static UiSystem& of(World& world);

    // ---- layout
    // Computes every rect for a screen of `screenSize` pixels at `density` pixels per point
    // (used by ConstantPixelSize canvases) and rebuilds elements().
    void layout(Vec2 screenSize, float density = 1.0f);
    // Again with the last screen size and density (1280×720 at 1 before the first layout).
    void relayout() { layout(screenSize_, density_); }
    Vec2 screenSize() const { return screenSize_; }
    float density() const { return density_; }
    // In draw order (see above): what a renderer reads.
    const std::vector<UiElement>& elements() const { return elements_; }
    // Null when the object was not laid out (inactive, or not under a canvas).
    const UiElement* elementOf(const GameObject& object) const;

    // ---- hit testing (each lays out again first, so it sees this moment's objects)
    // The top-most object whose enabled Image is a raycast target and contains `point`.
    GameObject* pick(Vec2 point);
    // The widget that a press at `point` goes to: the first enabled Button, Slider or Toggle on
    // the picked object or its parents (up to the canvas). May be non-interactable: it still
    // takes the press, which then does nothing.
    Selectable* selectableAt(Vec2 point);
    bool isPointerOverUi(Vec2 point) { return pick(point) != nullptr; }

    // ---- pointers (mouse is pointer 0; touches use their own ids)
    // A press on a usable widget holds it; a slider takes the value under the pointer at once.
    void pointerDown(Vec2 point, int pointerId = 0);
    // A held slider follows the pointer along its rect.
    void pointerMove(Vec2 point, int pointerId = 0);
    // Release over the same usable widget: a button invokes onClick, a toggle flips.
    void pointerUp(Vec2 point, int pointerId = 0);
    // Drops every press without acting (focus lost, scene changed).
    void cancelPointers();

    // A press that no UI object took went through to the world behind the UI (a 3D preview
    // turned by dragging). Present from the press until its pointer is released; `serial` grows
    // with every such press, so a reader can tell a new one from the one it already saw.
    struct WorldPress {
        Vec2 point{0.0f, 0.0f};
        int pointerId = 0;
        unsigned serial = 0;
    };
    const std::optional<WorldPress>& worldPress() const { return worldPress_; }

    // ---- headless operation (tests, the scenario runner): the same rules as a pointer, with
    // no layout and no hit test. Each acts only when the widget is usable() and returns whether
    // it did.
    // Presses the Button on `object` (or, lacking one, flips its Toggle).
    static bool click(GameObject& object);
    // Sets the Slider on `object` to `value` (held to its range).
    static bool slide(GameObject& object, float value);
    // Flips the Toggle on `object`.
    static bool toggle(GameObject& object);

    // Window-system coordinates (origin top-left, y down) to screen space.
    static Vec2 fromTopLeft(Vec2 point, Vec2 screenSize) {
        return {point.x, screenSize.y - point.y};
    }
    // The slider value for a pointer at `point` along `rect`.
    static float sliderValueAt(const Slider& slider, const ScreenRect& rect, Vec2 point);

private:
    struct Press {
        int pointerId;
        Ref<Selectable> target;
    };
    void visit(GameObject& object, const ScreenRect& parentRect, const Canvas& canvas, float scale,
               int depth);
    GameObject* pickLaidOut(Vec2 point) const;
    Selectable* selectableOver(Vec2 point) const;
    void release(std::vector<Press>::iterator it);

    World& world_;
    Vec2 screenSize_{1280.0f, 720.0f};
    float density_ = 1.0f;
    std::vector<UiElement> elements_;
    std::unordered_map<const GameObject*, std::size_t> indexOf_;
    std::vector<Press> presses_;
    std::optional<WorldPress> worldPress_;
    unsigned worldPressSerial_ = 0;
};

}  // namespace engine
