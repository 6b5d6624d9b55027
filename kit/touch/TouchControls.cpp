/*
 * Assigns each finger an owner when it lands and sends its later moves and lift there. touchDown
 * picks the object under the point and records a Finger holding a touch widget, a UI press or
 * neither; touchMove and lift then look only at that record. Window events arrive as fractions,
 * are turned into screen pixels and join the same path through touch. routeTouch hands an event to
 * the first enabled TouchControls it finds, or straight to the UiSystem when there is none.
 */
#include "kit/touch/TouchControls.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "kit/touch/TouchWidget.h"

namespace kit {

namespace {

// Where a cancelled UI press is released: over nothing, so it clicks nothing.
constexpr engine::Vec2 kNowhere{-1.0e6f, -1.0e6f};

// What a finger landing on `picked` goes to: walking up from the picked object, the first
// enabled UI widget or active touch widget wins (a widget's own decorations, such as a label
// or a stick's knob, pass the touch to it).
struct Target {
    TouchWidget* widget = nullptr;
    bool ui = false;
};

Target targetOf(engine::GameObject* picked) {
    for (engine::Transform* t = picked ? &picked->transform() : nullptr; t; t = t->parent()) {
        engine::GameObject& go = t->gameObject();
        // On the same object an enabled Selectable beats a touch widget; disabled ones of either
        // kind are passed over and the walk goes on to the parent.
        for (engine::Selectable* s : go.getComponents<engine::Selectable>())
            if (s->enabled()) return Target{nullptr, true};
        for (TouchWidget* w : go.getComponents<TouchWidget>())
            if (w->isActiveAndEnabled()) return Target{w, false};
    }
    return Target{};
}

}  // namespace

engine::Vec2 fingerToScreen(float x, float y, engine::Vec2 screenSize) {
    // x and y are fractions from the top-left: (0.25, 0.25) on a 1000 by 800 screen is 250 across
    // and 200 down, so the result is (250, 600) with y up.
    return engine::UiSystem::fromTopLeft({x * screenSize.x, y * screenSize.y}, screenSize);
}

int uiPointerIdForFinger(std::int64_t finger) {
    // The remainder is 0 to 0x7FFFFFFD, so adding 1 gives a positive int that never takes the
    // mouse's 0. The unsigned cast comes first because a negative id would otherwise leave a
    // negative remainder.
    return 1 + static_cast<int>(static_cast<std::uint64_t>(finger) % 0x7FFFFFFEu);
}

std::vector<TouchControls::Finger>::iterator TouchControls::findFinger(std::int64_t finger) {
    return std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == finger; });
}

void TouchControls::Awake() {
    if (!showOnFirstTouch) return;
    if (engine::Canvas* canvas = getComponent<engine::Canvas>()) canvas->setEnabled(false);
}

void TouchControls::touchDown(std::int64_t finger, engine::Vec2 point) {
    if (!isActiveAndEnabled()) return;
    // The canvas has to be on before the pick below, so that the first touch can already land on a
    // control.
    if (showOnFirstTouch)
        if (engine::Canvas* canvas = getComponent<engine::Canvas>()) canvas->setEnabled(true);
    if (auto it = findFinger(finger); it != fingers_.end()) lift(it, it->point);

    engine::UiSystem& ui = engine::UiSystem::of(world());
    engine::GameObject* picked = ui.pick(point);  // lays out first: this moment's rects
    const Target target = targetOf(picked);
    Finger f{finger, point, nullptr, false};
    if (target.widget) {
        const engine::UiElement* e = ui.elementOf(target.widget->gameObject());
        // A widget that refuses leaves the finger with no owner, yet it is still recorded below,
        // so its moves and lift reach nothing, not even the UI.
        if (target.widget->fingerDown(finger, point, e ? e->scale : 1.0f)) f.widget = target.widget;
    } else if (forwardToUi) {
        ui.pointerDown(point, uiPointerIdForFinger(finger));
        f.onUi = true;
    }
    fingers_.push_back(std::move(f));
}

void TouchControls::touchMove(std::int64_t finger, engine::Vec2 point) {
    if (!isActiveAndEnabled()) return;
    auto it = findFinger(finger);
    if (it == fingers_.end()) return;
    it->point = point;
    // Null once the widget is gone; onUi is false for such a finger, so the move is then dropped.
    if (TouchWidget* w = it->widget.get()) {
        w->fingerMove(finger, point);
    } else if (it->onUi) {
        engine::UiSystem::of(world()).pointerMove(point, uiPointerIdForFinger(finger));
    }
}

void TouchControls::touchUp(std::int64_t finger, engine::Vec2 point) {
    if (!isActiveAndEnabled()) return;
    if (auto it = findFinger(finger); it != fingers_.end()) lift(it, point);
}

void TouchControls::touchUp(std::int64_t finger) {
    if (!isActiveAndEnabled()) return;
    if (auto it = findFinger(finger); it != fingers_.end()) lift(it, it->point);
}

void TouchControls::lift(std::vector<Finger>::iterator it, engine::Vec2 point) {
    // Taken out and erased first, so the calls below run with fingers_ already settled and do not
    // use the erased iterator.
    const Finger f = std::move(*it);
    fingers_.erase(it);
    if (TouchWidget* w = f.widget.get()) {
        w->fingerUp(f.id);
    } else if (f.onUi) {
        engine::UiSystem::of(world()).pointerUp(point, uiPointerIdForFinger(f.id));
    }
}

void TouchControls::touch(FingerPhase phase, std::int64_t finger, engine::Vec2 point) {
    switch (phase) {
        case FingerPhase::Down:
            touchDown(finger, point);
            break;
        case FingerPhase::Move:
            touchMove(finger, point);
            break;
        case FingerPhase::Up:
            touchUp(finger, point);
            break;
    }
}

void TouchControls::fingerEvent(FingerPhase phase, std::int64_t finger, float x, float y) {
    if (!isActiveAndEnabled()) return;
    touch(phase, finger, fingerToScreen(x, y, engine::UiSystem::of(world()).screenSize()));
}

void TouchControls::releaseAll() {
    // The list is emptied first, so anything called from the loop already sees no fingers down. A
    // widget owning two fingers gets releaseFingers twice, so that call must be repeatable.
    std::vector<Finger> fingers = std::move(fingers_);
    fingers_.clear();
    engine::UiSystem* ui = world().service<engine::UiSystem>();
    for (const Finger& f : fingers) {
        if (TouchWidget* w = f.widget.get()) w->releaseFingers();
        else if (f.onUi && ui) ui->pointerUp(kNowhere, uiPointerIdForFinger(f.id));
    }
}

TouchWidget* TouchControls::ownerOf(std::int64_t finger) const {
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == finger; });
    return it == fingers_.end() ? nullptr : it->widget.get();
}

void TouchControls::describe(engine::TypeBuilder<TouchControls>& b) {
    b.field("forwardToUi", &TouchControls::forwardToUi)
        .field("showOnFirstTouch", &TouchControls::showOnFirstTouch)
        .op("ReleaseAll", &TouchControls::releaseAll);
}

void routeTouch(engine::World& world, FingerPhase phase, std::int64_t finger, engine::Vec2 point) {
    for (TouchControls* controls : world.findObjectsOfType<TouchControls>()) {
        // Only the first enabled one gets the event; the direct UI path below runs when no enabled
        // TouchControls is found.
        if (!controls->enabled()) continue;
        controls->touch(phase, finger, point);
        return;
    }
    engine::UiSystem& ui = engine::UiSystem::of(world);
    const int pointer = uiPointerIdForFinger(finger);
    switch (phase) {
        case FingerPhase::Down:
            ui.pointerDown(point, pointer);
            break;
        case FingerPhase::Move:
            ui.pointerMove(point, pointer);
            break;
        case FingerPhase::Up:
            ui.pointerUp(point, pointer);
            break;
    }
}

void routeFingerEvent(engine::World& world, FingerPhase phase, std::int64_t finger, float x, float y) {
    routeTouch(world, phase, finger, fingerToScreen(x, y, engine::UiSystem::of(world).screenSize()));
}

}  // namespace kit
