/*
 * Keeps one process-wide list of enabled cameras, maintained by the enable and disable callbacks,
 * and answers lookups by filtering it to the current world. Matrices are computed from the fields
 * and transform at each call, so nothing cached can go stale.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <mutex>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {

// Enabled cameras of every world, in enable order. Main-thread only, like the worlds.
std::vector<Camera*>& enabledCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}

}  // namespace

Camera::~Camera() {
    // Covers destruction without a prior OnDisable, which would leave a dangling pointer; erasing
    // an absent one does nothing.
    std::erase(enabledCameras(), this);
}

void Camera::OnEnable() {
    std::vector<Camera*>& all = enabledCameras();
    // A repeated enable keeps its place, while disabling and enabling again moves the camera to
    // the end, which can change what main() picks.
    if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

void Camera::OnDisable() {
    std::erase(enabledCameras(), this);
}

Camera* Camera::main() {
    const World* w = World::current();
    if (!w) return nullptr;
    for (Camera* c : enabledCameras())
        if (&c->world() == w && c->gameObject().activeInHierarchy() &&
            c->gameObject().compareTag("MainCamera"))
            return c;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    const World* w = World::current();
    for (Camera* c : enabledCameras())
        if (&c->world() == w) out.push_back(c);
    return out;
}

Mat4 Camera::projection(float aspect) const {
    // With nearClip 0, every visible point would get depth 1.
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

Mat4 Camera::view() const {
    const Transform& t = transform();
    // Unit scale stops a scaled object from resizing the scene.
    return glm::inverse(math::trs(t.position(), t.rotation(), kVecOne));
}

void registerRenderTypes() {
    registerRenderComponents();
    static std::once_flag once;
    std::call_once(once, [] {
        TypeRegistry::instance().add<Camera>("Camera", [](TypeBuilder<Camera>& b) {
            b.field("fieldOfView", &Camera::fieldOfView)
                .field("nearClip", &Camera::nearClip)
                .field("farClip", &Camera::farClip)
                .field("depth", &Camera::depth);
        });
    });
}

}  // namespace engine
