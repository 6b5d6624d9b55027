#include "apps/sortie/SceneView.h"

#include <algorithm>

#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace sortie {

using namespace engine;

namespace {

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
    const float f = image.fillAmount();
    switch (image.fillMethod()) {
        case FillMethod::Horizontal:
        case FillMethod::Radial: r.size.x *= f; break;  // radial fills draw as a bar for now
        case FillMethod::Vertical: r.size.y *= f; break;
        case FillMethod::None: break;
    }
    return r;
}

// The debug view draws the world's colliders, coloured by layer.
Color layerColor(int layer) {
    switch (layer) {
        case layers::kTerrain: return {0.36f, 0.42f, 0.30f, 1.0f};
        case layers::kObstacle: return {0.55f, 0.45f, 0.33f, 1.0f};
        case layers::kNpcBody: return {0.42f, 0.45f, 0.25f, 1.0f};
        case layers::kHitBox: return {0.70f, 0.25f, 0.20f, 1.0f};
        case layers::kWater: return {0.20f, 0.35f, 0.60f, 0.8f};
        default: return {0.62f, 0.64f, 0.66f, 1.0f};
    }
}

void drawColliders(Renderer& renderer, World& world) {
    Camera* camera = Camera::main();
    if (!camera) return;
    Transform& ct = camera->transform();
    const Mat4 view = glm::inverse(math::trs(ct.position(), ct.rotation(), Vec3(1.0f)));
    renderer.setCamera(view, camera->fieldOfView, camera->nearClip, camera->farClip);
    // The camera's own rig (the player's body and hit collider) stays out of its view.
    Transform* rig = &camera->transform();
    while (rig->parent()) rig = rig->parent();
    for (Collider* c : world.findObjectsOfType<Collider>()) {
        const GameObject& go = c->gameObject();
        if (!c->enabled() || c->isTrigger() || go.layer() == layers::kPlayer) continue;
        if (go.transform().isChildOf(*rig) || go.compareTag("Player")) continue;
        const Transform& t = go.transform();
        const Color color = layerColor(go.layer());
        if (auto* box = dynamic_cast<BoxCollider*>(c)) {
            const Mat4 m = t.localToWorld() * math::trs(box->center(), kQuatIdentity, box->size());
            renderer.drawShape(Shape::Box, m, color);
        } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
            const Mat4 m = t.localToWorld() * math::trs(sphere->center(), kQuatIdentity,
                                                        Vec3(sphere->radius() * 2.0f));
            renderer.drawShape(Shape::Sphere, m, color);
        } else if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) {
            // The unit capsule is 2 high (radius 0.5) along y: scale to the collider's size.
            static const Quat kToAxis[3] = {math::angleAxis(90.0f, kVecForward), kQuatIdentity,
                                            math::angleAxis(90.0f, kVecRight)};
            const float d = cap->radius() * 2.0f;
            const float h = std::max(cap->height(), d) / 2.0f;
            const Mat4 m = t.localToWorld() * math::trs(cap->center(),
                                                        kToAxis[std::clamp(cap->direction(), 0, 2)],
                                                        Vec3(d, h, d));
            renderer.drawShape(Shape::Capsule, m, color);
        }
    }
}

void drawUi(Renderer& renderer, World& world, Vec2 screen) {
    UiSystem& ui = UiSystem::of(world);
    ui.layout(screen);
    for (const UiElement& e : ui.elements()) {
        GameObject& go = *e.object;
        if (!go.activeInHierarchy()) continue;
        if (const Image* img = go.getComponent<Image>(); img && img->enabled()) {
            Color c = img->color();
            if (const Selectable* s = go.getComponent<Selectable>()) c *= s->tint();
            renderer.drawRect(filled(*img, e.rect), c);
        }
        if (const Text* t = go.getComponent<Text>(); t && t->enabled())
            renderer.drawText(t->text(), e.rect, static_cast<float>(t->fontSize()) * e.scale, t->color(),
                              horizontal(t->alignment()), vertical(t->alignment()));
    }
}

}  // namespace

void drawWorld(Renderer& renderer, World& world, Vec2 screen, const SceneViewOptions& options) {
    // Menus without a camera keep the dark backdrop; the 3D view draws its own sky.
    const Camera* camera = Camera::main();
    renderer.beginFrame(screen, Color(0.06f, 0.07f, 0.09f, 1.0f));
    if (camera) {
        renderer.world().draw(world, camera, screen);
        if (options.colliders) drawColliders(renderer, world);
    }
    drawUi(renderer, world, screen);
}

void drawAdverts(Renderer& renderer, const std::vector<sdk::ads::AdView>& views) {
    for (const sdk::ads::AdView& v : views) {
        const sdk::ads::HouseAdvert& a = v.advert;
        renderer.drawRect(v.rect, a.background);
        ScreenRect inner = v.rect;
        const bool full = v.format != sdk::ads::AdFormat::Banner;
        const float title = full ? v.rect.size.y * 0.08f : v.rect.size.y * 0.32f;
        ScreenRect top = inner;
        top.size.y = inner.size.y * (full ? 0.6f : 0.55f);
        top.min.y = inner.min.y + inner.size.y - top.size.y;
        renderer.drawText(a.title, top, title, a.accent, TextAlign::Center, TextVAlign::Middle);
        ScreenRect body = inner;
        body.size.y = inner.size.y * 0.45f;
        renderer.drawText(a.body, body, title * 0.5f, a.foreground, TextAlign::Center, TextVAlign::Middle);
        if (full) {
            ScreenRect corner{{v.rect.min.x + v.rect.size.x - 260.0f, v.rect.min.y + v.rect.size.y - 60.0f}, {240.0f, 40.0f}};
            renderer.drawText(v.closable ? "Close (Esc)" : "Advert", corner, 24.0f, a.foreground, TextAlign::Right,
                              TextVAlign::Middle);
        }
    }
}

}  // namespace sortie
