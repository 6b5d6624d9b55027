#pragma once
// Lights of the 3D view.
//
// Light, fields in registry order:
//   type        Directional (the sun: shines along the object's forward axis) or Point
//   color       linear RGB (alpha unused)
//   intensity   multiplier of the colour
//   range       metres a point light reaches (its light falls to 0 there)
//   shadows     the sun casts shadows (one shadow map: the first enabled sun that asks)
//
// RenderSettings (one per scene; the first enabled wins), fields in registry order:
//   skyColor, horizonColor, groundColor   the sky gradient, also the ambient light: a surface
//                                         facing up gets the sky, facing down the ground
//   ambientIntensity                      strength of that ambient light
//   fogColor, fogDensity                  exponential fog (density per metre; 0: none)
//   exposure                              scales light before tone mapping

#include "engine/core/Component.h"
#include "engine/math/Types.h"

namespace engine {

enum class LightType { Directional, Point };

class Light final : public Behaviour {
public:
    // ---- fields
    LightType type = LightType::Point;
    Color color{1.0f};
    float intensity = 1.0f;
    float range = 10.0f;
    bool shadows = false;

    ~Light() override;
    void OnEnable() override;
    void OnDisable() override;
};

class RenderSettings final : public Behaviour {
public:
    // ---- fields
    Color skyColor{0.32f, 0.48f, 0.78f, 1.0f};
    Color horizonColor{0.78f, 0.80f, 0.82f, 1.0f};
    Color groundColor{0.25f, 0.22f, 0.18f, 1.0f};
    float ambientIntensity = 0.6f;
    Color fogColor{0.70f, 0.74f, 0.78f, 1.0f};
    float fogDensity = 0.004f;
    float exposure = 1.0f;

    ~RenderSettings() override;
    void OnEnable() override;
    void OnDisable() override;

    // The first enabled settings of the current world; null when the scene has none.
    static const RenderSettings* active();
};

}  // namespace engine
