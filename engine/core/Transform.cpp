/*
 * Keeps the local pose as the stored truth and derives the world pose from it through the parent
 * chain. Setters given world values first convert them into the parent's space, then write the
 * local fields. Pose changes end in markDirty, which goes down the subtree flagging caches and
 * telling listeners; a later read goes the other way, with updateCache pulling fresh values from
 * the parents. Parent and child links are plain pointers kept in step by setParent, which reports
 * to the world once both sides agree.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"

namespace engine {

Transform::~Transform() {
    // Iterates over a copy, so a listener may call removeListener from transformDestroyed without
    // invalidating the loop.
    for (TransformListener* l : std::vector<TransformListener*>(listeners_))
        l->transformDestroyed();
}

void Transform::addListener(TransformListener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end())
        listeners_.push_back(&listener);
}

void Transform::removeListener(TransformListener& listener) {
    std::erase(listeners_, &listener);
}

void Transform::markDirty() {
    // Walks the whole subtree every time: every descendant's version must move.
    ++version_;
    // Set before the listeners run, so one that reads this pose at once gets the new values.
    dirty_ = true;
    // The list is walked in place here, so transformChanged must not add or remove listeners on
    // this transform.
    for (TransformListener* l : listeners_) l->transformChanged();
    for (Transform* c : children_) c->markDirty();
}

void Transform::updateCache() const {
    if (!dirty_) return;
    const Mat4 local = math::trs(localPosition_, localRotation_, localScale_);
    if (parent_) {
        localToWorld_ = parent_->localToWorld() * local;
        // Rotation is composed separately from the matrix, whose axes also carry scale.
        // Normalizing stops rounding error from building up down a deep chain.
        worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
    } else {
        localToWorld_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
}

Transform* Transform::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    const auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    // Clamped after the removal, so index is the final position: in [A, B, C], moving A to 2 gives
    // [B, C, A], and 9 gives the same. No pose depends on sibling order, so nothing is marked
    // dirty.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

// Each segment takes the first child with that name and does not backtrack: with two children
// called "Arm", "Arm/Hand" looks only under the first. An empty path returns this transform.
Transform* Transform::find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const Transform* c : t->children_)
            if (c->gameObject().name() == segment) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // isChildOf counts a transform as its own child, so parenting to itself is refused here too.
    if (newParent && newParent->isChildOf(*this)) return;  // would make a cycle
    // Read before parent_ changes, because these getters compute through the current parent.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();
    Transform* old = parent_;
    if (old) old->children_.erase(std::find(old->children_.begin(), old->children_.end(), this));
    parent_ = newParent;
    if (newParent) newParent->children_.push_back(this);
    if (worldPositionStays) {
        if (parent_) {
            localPosition_ = Vec3(glm::inverse(parent_->localToWorld()) * Vec4(worldPos, 1.0f));
            localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * worldRot);
            const Vec3 ps = parent_->lossyScale();
            // Divides out the parent's scale per axis: world 6 under a parent of 2 stores 3. An
            // axis the parent flattens to 0 stores 0 rather than dividing by it.
            localScale_ = Vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                               ps.z != 0 ? worldScale.z / ps.z : 0);
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
    }
    // Needed even when the world pose is kept, since the cache must be rebuilt from the new
    // parent.
    markDirty();
    gameObject().world().onParentChanged(gameObject(), old);
}

// setParent removes the child from children_, which is what ends the loop; taking the last one
// leaves no elements to shift.
void Transform::detachChildren() {
    while (!children_.empty()) children_.back()->setParent(nullptr, true);
}

void Transform::setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    markDirty();
}
void Transform::setLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    markDirty();
}
void Transform::setLocalScale(const Vec3& s) {
    localScale_ = s;
    markDirty();
}
Vec3 Transform::localEulerAngles() const { return math::toEuler(localRotation_); }
void Transform::setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(math::fromEuler(degrees)); }

const Mat4& Transform::localToWorld() const {
    updateCache();
    return localToWorld_;
}
Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 Transform::position() const { return Vec3(localToWorld()[3]); }
Quat Transform::rotation() const {
    updateCache();
    return worldRotation_;
}
Vec3 Transform::lossyScale() const {
    // Multiplies scales axis by axis up to the root, ignoring rotations between levels, so it is
    // approximate when a rotated child sits under a non-uniform scale. It is not cached.
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::setPosition(const Vec3& p) {
    localPosition_ = parent_ ? Vec3(glm::inverse(parent_->localToWorld()) * Vec4(p, 1.0f)) : p;
    markDirty();
}
void Transform::setRotation(const Quat& q) {
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    markDirty();
}
// Notifies listeners twice, and the first call still shows the old rotation.
void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
    setPosition(p);
    setRotation(q);
}
Vec3 Transform::eulerAngles() const { return math::toEuler(rotation()); }
void Transform::setEulerAngles(const Vec3& degrees) { setRotation(math::fromEuler(degrees)); }

Vec3 Transform::forward() const { return rotation() * kVecForward; }
Vec3 Transform::right() const { return rotation() * kVecRight; }
Vec3 Transform::up() const { return rotation() * kVecUp; }
void Transform::setForward(const Vec3& direction) { setRotation(math::lookRotation(direction, kVecUp)); }

Vec3 Transform::transformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1.0f)); }
Vec3 Transform::inverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocal() * Vec4(p, 1.0f)); }
// Applies rotation only, so length is kept; transformPoint also applies scale and position.
Vec3 Transform::transformDirection(const Vec3& d) const { return rotation() * d; }
Vec3 Transform::inverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

void Transform::translate(const Vec3& delta, Space space) {
    setPosition(position() + (space == Space::Self ? transformDirection(delta) : delta));
}

void Transform::rotate(const Vec3& eulerDegrees, Space space) {
    const Quat r = math::fromEuler(eulerDegrees);
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's.
    if (space == Space::Self)
        setLocalRotation(localRotation_ * r);
    else
        setRotation(r * rotation());
}

void Transform::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    const Quat r = math::angleAxis(degrees, axis);
    // Swings the offset from the pivot: at x = 3 around x = 1, 180 degrees about y turns offset 2
    // into -2, landing at x = -1.
    setPosition(point + r * (position() - point));
    setRotation(r * rotation());
}

void Transform::lookAt(const Vec3& target, const Vec3& up) {
    const Vec3 dir = target - position();
    // Compares squared length, so a target within about 1e-6 units gives no usable direction and
    // the rotation stays.
    if (glm::dot(dir, dir) < 1e-12f) return;
    setRotation(math::lookRotation(dir, up));
}

}  // namespace engine
