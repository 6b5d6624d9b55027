#include "engine/render/PoseInterpolator.h"

#include <algorithm>

#include "engine/math/Math.h"

namespace engine {

void PoseInterpolator::remember(const Transform& t) {
    poses_[t.instanceId()] = Pose{t.position(), t.rotation()};
}

const PoseInterpolator::Pose* PoseInterpolator::find(const Transform& t) const {
    auto it = poses_.find(t.instanceId());
    return it == poses_.end() ? nullptr : &it->second;
}

Vec3 PoseInterpolator::position(const Transform& t, float alpha) const {
    const Pose* p = find(t);
    if (!p) return t.position();
    return glm::mix(p->position, t.position(), std::clamp(alpha, 0.0f, 1.0f));
}

Quat PoseInterpolator::rotation(const Transform& t, float alpha) const {
    const Pose* p = find(t);
    if (!p) return t.rotation();
    return math::slerp(p->rotation, t.rotation(), std::clamp(alpha, 0.0f, 1.0f));
}

Mat4 PoseInterpolator::localToWorld(const Transform& t, float alpha) const {
    if (!find(t)) return t.localToWorld();
    // Move the exact present matrix (scale and any shear of the parents included) by the rigid
    // step from the present pose back to the blended one.
    const Mat4 blended = math::trs(position(t, alpha), rotation(t, alpha), Vec3(1.0f));
    const Mat4 present = math::trs(t.position(), t.rotation(), Vec3(1.0f));
    return blended * glm::inverse(present) * t.localToWorld();
}

}  // namespace engine
