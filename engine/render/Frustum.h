#pragma once
// The six planes of a view-projection (clip depth -1..1), for culling boxes and spheres.
// Conservative: a box near a corner may pass although it is outside, never the reverse.

#include <cmath>

#include "engine/math/Types.h"
#include "engine/render/Model.h"

namespace engine {

class Frustum {
public:
    explicit Frustum(const Mat4& viewProj) {
        // Gribb and Hartmann: each plane is a sum or difference of the matrix's rows.
        const Vec4 r0(viewProj[0][0], viewProj[1][0], viewProj[2][0], viewProj[3][0]);
        const Vec4 r1(viewProj[0][1], viewProj[1][1], viewProj[2][1], viewProj[3][1]);
        const Vec4 r2(viewProj[0][2], viewProj[1][2], viewProj[2][2], viewProj[3][2]);
        const Vec4 r3(viewProj[0][3], viewProj[1][3], viewProj[2][3], viewProj[3][3]);
        const Vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
        for (int i = 0; i < 6; ++i) {
            const float len = glm::length(Vec3(p[i]));
            planes_[i] = len > 0.0f ? p[i] / len : p[i];
        }
    }

    bool intersectsBox(const Aabb& b) const {
        const Vec3 c = b.centre(), e = b.extents();
        for (const Vec4& p : planes_) {
            const float r = e.x * std::fabs(p.x) + e.y * std::fabs(p.y) + e.z * std::fabs(p.z);
            if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -r) return false;
        }
        return true;
    }

    bool intersectsSphere(Vec3 c, float radius) const {
        for (const Vec4& p : planes_)
            if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -radius) return false;
        return true;
    }

private:
    Vec4 planes_[6];
};

}  // namespace engine
