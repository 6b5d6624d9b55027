#pragma once
// Poses between two fixed simulation steps, for drawing. The windowed game steps the world at a
// fixed rate and draws at the display's rate; drawing the last step as it stands would make
// movement judder whenever the two rates beat against each other. Before the last step of a
// displayed frame the view remembers the poses of what it draws; the draw then blends each one
// from its remembered pose to its current pose by the clock's alpha.
//
// Objects are known by their instance id (never reused), so an object made after the last
// remember simply draws where it is, and one destroyed since costs nothing.

#include <cstdint>
#include <unordered_map>

#include "engine/core/Transform.h"
#include "engine/math/Types.h"

namespace engine {

class PoseInterpolator {
public:
    // Forgets every remembered pose (the next remember starts a new set).
    void clear() { poses_.clear(); }
    // Remembers `t`'s current world pose as the pose of the previous step.
    void remember(const Transform& t);

    // `t`'s world matrix `alpha` of the way (0..1) from its remembered pose to its current one;
    // its current matrix when nothing was remembered for it. Scale comes from the present.
    Mat4 localToWorld(const Transform& t, float alpha) const;
    // The blended position and rotation alone (a camera's view, a listener).
    Vec3 position(const Transform& t, float alpha) const;
    Quat rotation(const Transform& t, float alpha) const;

    std::size_t size() const { return poses_.size(); }

private:
    struct Pose {
        Vec3 position;
        Quat rotation;
    };
    const Pose* find(const Transform& t) const;
    std::unordered_map<std::uint64_t, Pose> poses_;
};

}  // namespace engine
