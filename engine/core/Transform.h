#pragma once
// Position, rotation and scale in a parent/child hierarchy. World values are cached and
// recomputed lazily after any change above them.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Types.h"

namespace engine {

enum class Space { World, Self };

// Told when a transform's world pose changes (its own move or a parent's) and when the transform
// goes away. Services that mirror poses (physics) listen instead of polling every object.
class TransformListener {
public:
    virtual void transformChanged() = 0;
    virtual void transformDestroyed() = 0;

protected:
    ~TransformListener() = default;
};

class Transform final : public Component {
public:
    ~Transform() override;

    // Hierarchy
    Transform* parent() const { return parent_; }
    // Keeps the world pose by default, as a detach or re-parent in an editor does.
    void setParent(Transform* parent, bool worldPositionStays = true);
    void detachChildren();
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* child(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    Transform* root();
    bool isChildOf(const Transform& other) const;
    // Finds a descendant by a slash-separated path of names ("Arm/Hand"), inactive ones included.
    Transform* find(std::string_view path) const;

    // Local pose
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& q);
    void setLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const;
    void setLocalEulerAngles(const Vec3& degrees);

    // World pose
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    Vec3 eulerAngles() const;  // each in [0, 360)
    void setEulerAngles(const Vec3& degrees);
    void setPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;
    void setForward(const Vec3& direction);

    const Mat4& localToWorld() const;
    Mat4 worldToLocal() const;
    Vec3 transformPoint(const Vec3& p) const;
    Vec3 inverseTransformPoint(const Vec3& p) const;
    Vec3 transformDirection(const Vec3& d) const;
    Vec3 inverseTransformDirection(const Vec3& d) const;

    void translate(const Vec3& delta, Space space = Space::Self);
    void rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    void rotateAround(const Vec3& point, const Vec3& axis, float degrees);
    void lookAt(const Vec3& target, const Vec3& up = kVecUp);

    // Bumped on every change of this transform's world pose (parents included).
    std::uint64_t version() const { return version_; }

    // Listeners hear every change of the world pose until removed or told of the destruction.
    void addListener(TransformListener& listener);
    void removeListener(TransformListener& listener);

private:
    friend class GameObject;
    friend class World;
    void markDirty();
    void updateCache() const;

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    std::vector<TransformListener*> listeners_;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 localScale_{1.0f};

    mutable bool dirty_ = true;
    mutable Mat4 localToWorld_{1.0f};
    mutable Quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable std::uint64_t version_ = 0;
};

}  // namespace engine
