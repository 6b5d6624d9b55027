/*
 * Turns the canvases' object trees into a flat list of screen rectangles in draw order, and from
 * that list works out which widget a pointer operates. layout() fills elements_ and indexOf_
 * together; hit testing reads the list backwards, then climbs from the hit image to a widget.
 * presses_ ties a held pointer to its widget from pointerDown() to pointerUp(), while worldPress_
 * keeps a press that met no UI. The static click(), slide() and toggle() use neither the layout
 * nor the presses.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <memory>

#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

namespace engine {

UiSystem::UiSystem(World& world) : world_(world) {}

UiSystem& UiSystem::of(World& world) {
    if (UiSystem* ui = world.service<UiSystem>()) return *ui;
    return world.setService(std::make_shared<UiSystem>(world));
}

// ---- layout

void UiSystem::layout(Vec2 screenSize, float density) {
    screenSize_ = screenSize;
    density_ = density;
    elements_.clear();
    indexOf_.clear();

    std::vector<Canvas*> roots;
    for (Canvas* c : world_.findObjectsOfType<Canvas>()) {
        if (!c->enabled()) continue;
        // The search starts at the parent, so a canvas does not find itself; one below another
        // canvas is laid out by that canvas's visit().
        const Transform* parent = c->transform().parent();
        if (parent && parent->gameObject().getComponentInParent<Canvas>()) continue;  // nested
        roots.push_back(c);
    }
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder() < b->sortingOrder();
    });

    const ScreenRect screen{Vec2{0.0f}, screenSize};
    for (Canvas* c : roots) visit(c->gameObject(), screen, *c, c->scaleFor(screenSize, density), 0);
}

// Adds the object before its children, which gives the draw order and lets children use its
// finished rect. An inactive object, or one below the root with a disabled canvas, drops out with
// its whole subtree.
void UiSystem::visit(GameObject& object, const ScreenRect& parentRect, const Canvas& canvas,
                     float scale, int depth) {
    if (!object.activeInHierarchy()) return;
    if (depth > 0)
        for (const Canvas* nested : object.getComponents<Canvas>())
            if (!nested->enabled()) return;

    ScreenRect rect = parentRect;  // the canvas object covers the screen, Rect or not
    if (Rect* r = object.getComponent<Rect>()) {
        if (depth > 0) rect = r->computeIn(parentRect, scale);
        r->screenRect_ = rect;
    }
    indexOf_[&object] = elements_.size();
    elements_.push_back(UiElement{&object, rect, &canvas, scale, depth});
    for (Transform* child : object.transform().children())
        visit(child->gameObject(), rect, canvas, scale, depth + 1);
}

// The result points into elements_, so the next layout(), also one made by pick() or
// selectableAt(), invalidates it.
const UiElement* UiSystem::elementOf(const GameObject& object) const {
    auto it = indexOf_.find(&object);
    return it == indexOf_.end() ? nullptr : &elements_[it->second];
}

// ---- hit testing

GameObject* UiSystem::pickLaidOut(Vec2 point) const {
    // Later elements are drawn on top, so the search runs from the end and the first match is the
    // top-most.
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        const Image* image = it->object->getComponent<Image>();
        if (image && image->enabled() && image->raycastTarget() && it->rect.contains(point))
            return it->object;
    }
    return nullptr;
}

Selectable* UiSystem::selectableOver(Vec2 point) const {
    GameObject* hit = pickLaidOut(point);
    if (!hit) return nullptr;
    // The hit came from elements_, so its entry exists; this is the root canvas, where the climb
    // stops.
    const GameObject& canvasObject = elementOf(*hit)->canvas->gameObject();
    for (const Transform* t = &hit->transform(); t; t = t->parent()) {
        for (Selectable* s : t->gameObject().getComponents<Selectable>())
            if (s->enabled()) return s;
        if (&t->gameObject() == &canvasObject) break;
    }
    return nullptr;
}

GameObject* UiSystem::pick(Vec2 point) {
    relayout();
    return pickLaidOut(point);
}

Selectable* UiSystem::selectableAt(Vec2 point) {
    relayout();
    return selectableOver(point);
}

// Clamps the position along the rect to 0..1 and maps it onto the range. With RightToLeft, a rect
// starting at x 100 and 200 wide and a pointer at 150, the fraction is 50 / 200 = 0.25, so t is
// 0.75 and a 0 to 10 range gives 7.5. A rect without length counts as fraction 0.
float UiSystem::sliderValueAt(const Slider& slider, const ScreenRect& rect, Vec2 point) {
    const Vec2 local = point - rect.min;
    const auto fraction = [](float offset, float length) {
        return length > 0.0f ? math::clamp01(offset / length) : 0.0f;
    };
    float t = 0.0f;
    switch (slider.direction()) {
        case SliderDirection::LeftToRight:
            t = fraction(local.x, rect.size.x);
            break;
        case SliderDirection::RightToLeft:
            t = 1.0f - fraction(local.x, rect.size.x);
            break;
        case SliderDirection::BottomToTop:
            t = fraction(local.y, rect.size.y);
            break;
        case SliderDirection::TopToBottom:
            t = 1.0f - fraction(local.y, rect.size.y);
            break;
    }
    return math::lerpUnclamped(slider.minValue(), slider.maxValue(), t);
}

// ---- pointers

void UiSystem::release(std::vector<Press>::iterator it) {
    // Copied, since the erase destroys the press that `it` refers to.
    const Ref<Selectable> target = it->target;
    presses_.erase(it);
    if (Selectable* s = target.get()) {
        // Two pointers may hold one widget; it stays pressed until the last of them lets go.
        const bool heldElsewhere = std::any_of(presses_.begin(), presses_.end(),
                                               [&](const Press& p) { return p.target == target; });
        if (!heldElsewhere) s->pressed_ = false;
    }
}

void UiSystem::pointerDown(Vec2 point, int pointerId) {
    auto held = std::find_if(presses_.begin(), presses_.end(),
                             [&](const Press& p) { return p.pointerId == pointerId; });
    if (held != presses_.end()) release(held);  // a lost release: drop it
    if (worldPress_ && worldPress_->pointerId == pointerId) worldPress_.reset();

    if (!pick(point)) {
        worldPress_ = WorldPress{point, pointerId, ++worldPressSerial_};
        return;
    }
    // From here the UI has taken the press: over an image with no usable widget it does nothing,
    // and the world does not get it.
    Selectable* s = selectableAt(point);
    if (!s || !s->usable()) return;
    // The press is recorded before the value changes, so onValueChanged listeners already find the
    // slider pressed.
    s->pressed_ = true;
    presses_.push_back(Press{pointerId, Ref<Selectable>(s)});
    if (auto* slider = dynamic_cast<Slider*>(s))
        slider->setValue(sliderValueAt(*slider, elementOf(slider->gameObject())->rect, point));
}

void UiSystem::pointerMove(Vec2 point, int pointerId) {
    auto held = std::find_if(presses_.begin(), presses_.end(),
                             [&](const Press& p) { return p.pointerId == pointerId; });
    if (held == presses_.end()) return;
    auto* slider = dynamic_cast<Slider*>(held->target.get());
    if (!slider || !slider->usable()) return;
    relayout();
    // A drag keeps going outside the slider's rect; the value just stops at an end.
    if (const UiElement* e = elementOf(slider->gameObject()))
        slider->setValue(sliderValueAt(*slider, e->rect, point));
}

void UiSystem::pointerUp(Vec2 point, int pointerId) {
    if (worldPress_ && worldPress_->pointerId == pointerId) worldPress_.reset();
    auto held = std::find_if(presses_.begin(), presses_.end(),
                             [&](const Press& p) { return p.pointerId == pointerId; });
    if (held == presses_.end()) return;
    // The press ends before the widget acts, so listeners run with the pressed flag already
    // updated; `held` is invalid after release().
    const Ref<Selectable> target = held->target;
    release(held);
    Selectable* s = target.get();
    if (!s || selectableAt(point) != s || !s->usable()) return;
    if (auto* button = dynamic_cast<Button*>(s)) {
        button->onClick().invoke();
    } else if (auto* toggle = dynamic_cast<Toggle*>(s)) {
        toggle->flip();
    }
}

// Goes through release(), so the pressed flag of a held widget is cleared with its press.
void UiSystem::cancelPointers() {
    worldPress_.reset();
    while (!presses_.empty()) release(presses_.begin());
}

// ---- headless operation

bool UiSystem::click(GameObject& object) {
    // A Button decides alone: if it is not usable, a Toggle on the same object is not tried.
    if (Button* button = object.getComponent<Button>()) {
        if (!button->usable()) return false;
        button->onClick().invoke();
        return true;
    }
    if (object.getComponent<Toggle>()) return toggle(object);
    return false;
}

bool UiSystem::slide(GameObject& object, float value) {
    Slider* slider = object.getComponent<Slider>();
    if (!slider || !slider->usable()) return false;
    slider->setValue(value);
    return true;
}

bool UiSystem::toggle(GameObject& object) {
    Toggle* toggle = object.getComponent<Toggle>();
    if (!toggle || !toggle->usable()) return false;
    toggle->flip();
    return true;
}

}  // namespace engine
