/*
 * Builds the picture of a displayed frame in layers: the 3D world, then collider shapes if asked
 * for, then debug lines, then the UI. drawWorld begins the frame and leaves ending it to the
 * caller, so drawAdverts can follow and paint over the rest. Without a main camera only the
 * backdrop and the UI are drawn. rememberDrawnPoses runs earlier, before a simulation step, and
 * fills the PoseInterpolator that drawWorld later blends from. Both go through the same collider
 * filter, so the shapes drawn and the poses remembered follow one rule.
 */
#include "apps/sortie/SceneView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/platform/DebugDraw.h"
#include "engine/render/Camera.h"
#include "kit/KitLayers.h"
#include "engine/render/PoseInterpolator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace sortie {

using namespace engine;

namespace {

// Reads only the column of the alignment, as vertical() reads only the row: LowerRight becomes
// Right here and Bottom there. Values not listed fall to Left.
TextAlign horizontal(TextAlignment a) {
    switch (a) {
        case TextAlignment::UpperCenter:
        case TextAlignment::MiddleCenter:
        case TextAlignment::LowerCenter: return TextAlign::Center;
        case TextAlignment::UpperRight:
        case TextAlignment::MiddleRight:
        case TextAlignment::LowerRight: return TextAlign::Right;
        default: return TextAlign::Left;
    }
}

TextVAlign vertical(TextAlignment a) {
    switch (a) {
        case TextAlignment::MiddleLeft:
        case TextAlignment::MiddleCenter:
        case TextAlignment::MiddleRight: return TextVAlign::Middle;
        case TextAlignment::LowerLeft:
        case TextAlignment::LowerCenter:
        case TextAlignment::LowerRight: return TextVAlign::Bottom;
        default: return TextVAlign::Top;
    }
}

// The part of an image that its fill amount shows.
ScreenRect filled(const Image& image, ScreenRect r) {
    // The min corner stays put and only the size shrinks, so a 200 wide horizontal image at 0.25
    // keeps its left 50.
    const float f = image.fillAmount();
    switch (image.fillMethod()) {
        case FillMethod::Horizontal:
        case FillMethod::Radial: r.size.x *= f; break;  // radial fills draw as a bar for now
        case FillMethod::Vertical: r.size.y *= f; break;
        // Without a fill method the whole image shows, whatever its fill amount says.
        case FillMethod::None: break;
    }
    return r;
}

// The debug view draws the world's colliders, coloured by layer.
Color layerColor(int layer) {
    switch (layer) {
        case kit::layers::kTerrain: return {0.36f, 0.42f, 0.30f, 1.0f};
        case kit::layers::kObstacle: return {0.55f, 0.45f, 0.33f, 1.0f};
        case kit::layers::kNpcBody: return {0.42f, 0.45f, 0.25f, 1.0f};
        case kit::layers::kHitBox: return {0.70f, 0.25f, 0.20f, 1.0f};
        case kit::layers::kWater: return {0.20f, 0.35f, 0.60f, 0.8f};
        default: return {0.62f, 0.64f, 0.66f, 1.0f};
    }
}

// The colliders the view draws: solid, enabled, and not the player's own rig (the camera's
// body and hit collider stay out of its view).
template <class Fn>
void forEachDrawnCollider(World& world, const Camera& camera, Fn&& fn) {
    // The camera may sit deep inside the rig, so climb to the topmost transform. Testing against
    // the camera alone would miss colliders on its parents and siblings.
    const Transform* rig = &camera.transform();
    while (rig->parent()) rig = rig->parent();
    for (Collider* c : world.findObjectsOfType<Collider>()) {
        const GameObject& go = c->gameObject();
        if (!c->enabled() || c->isTrigger() || go.layer() == kit::layers::kPlayer) continue;
        // The tag and the layer above also catch player objects that do not hang under the
        // camera's root.
        if (go.transform().isChildOf(*rig) || go.compareTag("Player")) continue;
        fn(*c);
    }
}

// The camera of the debug shapes (colliders, debug lines): the main camera's drawn pose.
void setDebugCamera(Renderer& renderer, const Camera& camera, const PoseInterpolator* poses, float alpha) {
    const Transform& ct = camera.transform();
    const Vec3 eye = poses ? poses->position(ct, alpha) : ct.position();
    const Quat look = poses ? poses->rotation(ct, alpha) : ct.rotation();
    // The view matrix is the inverse of the camera's pose. The scale is fixed at one so that a
    // scaled parent cannot stretch the view.
    renderer.setCamera(glm::inverse(math::trs(eye, look, Vec3(1.0f))), camera.fieldOfView,
                       camera.nearClip, camera.farClip);
}

// Call after setDebugCamera.
void drawColliders(Renderer& renderer, World& world, const PoseInterpolator* poses, float alpha) {
    Camera* camera = Camera::main();
    if (!camera) return;
    forEachDrawnCollider(world, *camera, [&](Collider& c) {
        const Transform& t = c.transform();
        const Mat4 pose = poses ? poses->localToWorld(t, alpha) : t.localToWorld();
        const Color color = layerColor(c.gameObject().layer());
        // The kind of collider picks the shape; a kind not tested for here is skipped without
        // being drawn.
        if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
            renderer.drawShape(Shape::Box, pose * math::trs(box->center(), kQuatIdentity, box->size()), color);
        } else if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
            // The shape is scaled by the diameter: a radius of 2 gives a scale of 4.
            const Mat4 m = pose * math::trs(sphere->center(), kQuatIdentity, Vec3(sphere->radius() * 2.0f));
            renderer.drawShape(Shape::Sphere, m, color);
        } else if (auto* cap = dynamic_cast<CapsuleCollider*>(&c)) {
            // The unit capsule is 2 high (radius 0.5) along y: scale to the collider's size.
            static const Quat kToAxis[3] = {math::angleAxis(90.0f, kVecForward), kQuatIdentity,
                                            math::angleAxis(90.0f, kVecRight)};
            const float d = cap->radius() * 2.0f;
            // A capsule is never shorter than its diameter. With radius 0.5, a height of 3 gives a
            // scale of 1.5, while a height of 0.4 is raised to 1 and gives 0.5.
            const float h = std::max(cap->height(), d) / 2.0f;
            // Scale applies before rotation, so d and h are measured along the capsule's own axes
            // and then turned to x, y or z. The clamp keeps an odd direction from reading outside
            // the table.
            const Mat4 m =
                pose * math::trs(cap->center(), kToAxis[std::clamp(cap->direction(), 0, 2)], Vec3(d, h, d));
            renderer.drawShape(Shape::Capsule, m, color);
        }
    });
}

// The four bars lie inside the rectangle, so the outline never spills past it. They overlap at the
// corners, which an opaque colour hides.
void outline(Renderer& renderer, ScreenRect r, float width, Color color) {
    renderer.drawRect({r.min, {r.size.x, width}}, color);
    renderer.drawRect({{r.min.x, r.min.y + r.size.y - width}, {r.size.x, width}}, color);
    renderer.drawRect({r.min, {width, r.size.y}}, color);
    renderer.drawRect({{r.min.x + r.size.x - width, r.min.y}, {width, r.size.y}}, color);
}

// A slider over its own track: the filled part up to its value and a handle at the value.
void drawSlider(Renderer& renderer, const Slider& slider, ScreenRect r, float scale) {
    // Clamping keeps the fill within the track and the handle's centre on it.
    const float t = std::clamp(slider.normalizedValue(), 0.0f, 1.0f);
    const bool vertical = slider.direction() == SliderDirection::BottomToTop ||
                          slider.direction() == SliderDirection::TopToBottom;
    const bool reversed = slider.direction() == SliderDirection::RightToLeft ||
                          slider.direction() == SliderDirection::TopToBottom;
    const Color fill = slider.usable() ? Color(0.95f, 0.66f, 0.0f, 1.0f) : Color(0.5f, 0.5f, 0.5f, 1.0f);
    ScreenRect filled = r;
    // Indexing x as 0 and y as 1 lets one set of formulas serve both orientations; 1 - axis is the
    // direction across the track.
    const int axis = vertical ? 1 : 0;
    filled.size[axis] = r.size[axis] * t;
    // A reversed slider fills from the far end. For a track from 100 to 300 at t 0.25 the fill is
    // 50 long and starts at 250.
    if (reversed) filled.min[axis] = r.min[axis] + r.size[axis] - filled.size[axis];
    renderer.drawRect(filled, fill);
    // The handle stands out of the track on both sides, so a thin track can still be grabbed.
    const float across = r.size[1 - axis] + std::max(8.0f, 8.0f * scale);
    const float along = std::max(10.0f, 12.0f * scale);
    ScreenRect handle;
    // This is the moving edge of the fill, so handle and fill agree: the same reversed track gives
    // 100 + 200 * 0.75 = 250.
    const float at = reversed ? r.min[axis] + r.size[axis] * (1.0f - t) : r.min[axis] + r.size[axis] * t;
    handle.min[axis] = at - along * 0.5f;
    // Centred across the track: at scale 1 a track 10 thick gets a handle 18 thick, 4 beyond each
    // side.
    handle.min[1 - axis] = r.min[1 - axis] + r.size[1 - axis] * 0.5f - across * 0.5f;
    handle.size[axis] = along;
    handle.size[1 - axis] = across;
    renderer.drawRect(handle, slider.isPressed() ? Color(1.0f) : Color(0.82f, 0.84f, 0.86f, 1.0f));
}

void drawUi(Renderer& renderer, World& world, Vec2 screen, const ViewOptions& view) {
    UiSystem& ui = UiSystem::of(world);
    // Layout must come first, since the loop reads the rectangles and scales it works out for this
    // screen size.
    ui.layout(screen);
    const UiElement* focused = nullptr;
    for (const UiElement& e : ui.elements()) {
        GameObject& go = *e.object;
        if (!go.activeInHierarchy()) continue;
        if (view.hidden && (&go == view.hidden || go.transform().isChildOf(view.hidden->transform())))
            continue;
        // Noted only after the checks above, so an inactive or hidden object gets no outline even
        // when it has the focus.
        if (&go == view.focused) focused = &e;
        if (const Image* img = go.getComponent<Image>(); img && img->enabled()) {
            Color c = img->color();
            // The tint multiplies the image's colour, so the state of a control shows without
            // changing the image itself.
            if (const Selectable* s = go.getComponent<Selectable>()) c *= s->tint();
            renderer.drawRect(filled(*img, e.rect), c);
        }
        if (const Slider* s = go.getComponent<Slider>(); s && s->enabled()) drawSlider(renderer, *s, e.rect, e.scale);
        // Text comes last among an object's own parts, so a label sits on top of its image.
        if (const Text* t = go.getComponent<Text>(); t && t->enabled())
            renderer.drawText(t->text(), e.rect, static_cast<float>(t->fontSize()) * e.scale, t->color(),
                              horizontal(t->alignment()), vertical(t->alignment()));
    }
    // Drawn after the loop so that no later element can cover it.
    if (focused) outline(renderer, focused->rect, std::max(2.0f, 3.0f * focused->scale), Color(1.0f, 0.8f, 0.2f, 1.0f));
}

}  // namespace

// The debug lines game code recorded this frame (the NPC agents' markers, with their
// drawDebugGizmos on), each as a thin box along its segment.
void drawDebugLines(Renderer& renderer) {
    constexpr float kThickness = 0.025f;
    for (const DebugLine& line : DebugDraw::lines()) {
        const Vec3 d = line.to - line.from;
        const float length = math::magnitude(d);
        // A segment this short has no usable direction, and dividing by a zero length would spoil
        // the rotation.
        if (length < 1e-4f) continue;
        const Quat along = math::fromToRotation(kVecForward, d / length);
        // The box is centred on the midpoint and its z side is stretched to the length, which is
        // why the rotation starts from the forward axis.
        renderer.drawShape(Shape::Box,
                           math::trs((line.from + line.to) * 0.5f, along, Vec3(kThickness, kThickness, length)),
                           line.color);
    }
}

void drawWorld(Renderer& renderer, World& world, Vec2 screen, const ViewOptions& view) {
    // Menus without a camera keep the dark backdrop; the 3D view draws its own sky.
    const Camera* camera = Camera::main();
    renderer.beginFrame(screen, Color(0.06f, 0.07f, 0.09f, 1.0f));
    if (camera) {
        WorldRenderer& scene = renderer.world();
        scene.setPoses(view.poses, view.alpha);
        scene.draw(world, camera, screen);
        // Set even when colliders are off, because the debug lines need it too.
        setDebugCamera(renderer, *camera, view.poses, view.alpha);
        if (view.colliders) drawColliders(renderer, world, view.poses, view.alpha);
        drawDebugLines(renderer);
    }
    drawUi(renderer, world, screen, view);
}

void rememberDrawnPoses(PoseInterpolator& poses, World& world) {
    // Cleared before the camera check, so poses from an earlier scene do not linger when there is
    // no camera.
    poses.clear();
    Camera* camera = Camera::main();
    if (!camera) return;
    // The camera needs its own entry, or the view would not be blended along with the things it
    // looks at.
    poses.remember(camera->transform());
    // What moves on screen: the render components (the colliders for the debug view).
    WorldRenderer::rememberPoses(poses, world);
    forEachDrawnCollider(world, *camera, [&](Collider& c) { poses.remember(c.transform()); });
}

void drawAdverts(Renderer& renderer, const std::vector<sdk::ads::AdView>& views) {
    for (const sdk::ads::AdView& v : views) {
        const sdk::ads::HouseAdvert& a = v.advert;
        renderer.drawRect(v.rect, a.background);
        // Any format but a banner takes the full layout, with a button, a close box and larger
        // margins.
        const bool full = v.format != sdk::ads::AdFormat::Banner;
        const float title = full ? v.rect.size.y * 0.08f : v.rect.size.y * 0.32f;
        ScreenRect top = v.rect;
        top.size.y = v.rect.size.y * (full ? 0.35f : 0.55f);
        // Screen y grows upwards, so the title box is measured down from the top edge. A banner
        // 100 high puts it from 45 to 100, just above the body's 0 to 45; a full advert also
        // leaves 12% free above.
        top.min.y = v.rect.min.y + v.rect.size.y - top.size.y - (full ? 0.12f * v.rect.size.y : 0.0f);
        renderer.drawText(a.title, top, title, a.accent, TextAlign::Center, TextVAlign::Middle);
        ScreenRect body = v.rect;
        body.size.y = v.rect.size.y * (full ? 0.25f : 0.45f);
        body.min.y = v.rect.min.y + (full ? 0.32f * v.rect.size.y : 0.0f);
        renderer.drawText(a.body, body, title * 0.5f, a.foreground, TextAlign::Center, TextVAlign::Middle);
        // A banner ends here, so the button, the close box and the test label belong to full
        // adverts alone.
        if (!full) continue;
        // The call to action: the only place a click takes the player away.
        renderer.drawRect(v.actionButton, a.accent);
        renderer.drawText(a.action.empty() ? "Open" : a.action, v.actionButton, v.actionButton.size.y * 0.45f,
                          a.background, TextAlign::Center, TextVAlign::Middle);
        const ScreenRect& close = v.closeButton;
        if (v.closable) {
            renderer.drawRect(close, Color(0.0f, 0.0f, 0.0f, 0.55f));
            renderer.drawText("X", close, close.size.y * 0.6f, Color(1.0f), TextAlign::Center, TextVAlign::Middle);
        } else {
            // Not yet closable (a video before its skip point): say how long is left.
            const std::string left =
                v.secondsLeft >= 0.0f ? std::to_string(static_cast<int>(std::ceil(v.secondsLeft))) : "";
            // Rounding up makes 4.2 seconds read 5, and a negative time leaves the text empty.
            renderer.drawText(left, close, close.size.y * 0.5f, a.foreground, TextAlign::Center, TextVAlign::Middle);
        }
        if (v.testMode) {
            // Sits 20 in from the left, between 60 and 20 below the top edge.
            ScreenRect label{{v.rect.min.x + 20.0f, v.rect.min.y + v.rect.size.y - 60.0f}, {300.0f, 40.0f}};
            renderer.drawText("Test advert", label, 24.0f, a.foreground, TextAlign::Left, TextVAlign::Middle);
        }
    }
}

}  // namespace sortie
