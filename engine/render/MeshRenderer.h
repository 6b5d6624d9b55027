#pragma once
// What the window draws of an object, apart from what collides with it.
//
// MeshRenderer, fields in registry order:
//   mesh            a glTF binary under the assets root ("models/crate.glb")
//   color           tint multiplied into every material's base colour (linear RGBA)
//   castShadows     drawn into the sun's shadow map
//   receiveShadows  darkened by the sun's shadow map
//   uvScale         0: the model's own texture coordinates; > 0: textures laid in world space,
//                   this many repeats a metre (walls and floors of any size keep their grain)
//   spinSpeed       degrees a second about the object's up axis, drawn only (pickups turn)
//   glow            strength of a slow emissive pulse in the tint's colour (pickups glow)
//
// SkinnedMeshRenderer adds, in order:
//   animator        the animator whose current state and time pose the skeleton; when unset,
//                   the first animator on the object or above it
//   clip            the clip played when no animator drives the model ("death" on remains)
//   loopClip        whether that clip loops (false: it holds its last pose)
//
// A state drives the clip of the same name (case aside): idle, walk, run, attack, hit, death.
// Headless runs keep the model only: nothing is loaded or posed without a window.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"

namespace engine {

class AnimatorComponent;
struct Model;
struct ModelAnimation;

class MeshRenderer : public Behaviour {
public:
    // ---- fields
    std::string mesh;
    Color color{1.0f};
    bool castShadows = true;
    bool receiveShadows = true;
    float uvScale = 0.0f;
    float spinSpeed = 0.0f;
    float glow = 0.0f;

    ~MeshRenderer() override;
    void OnEnable() override;
    void OnDisable() override;

    // The pose drawn: the object's pose with the visual spin (`time` in seconds) applied.
    Mat4 drawMatrix(const Mat4& localToWorld, double time) const;
};

class SkinnedMeshRenderer final : public MeshRenderer {
public:
    // ---- fields
    Ref<AnimatorComponent> animator;
    std::string clip;
    bool loopClip = true;

    ~SkinnedMeshRenderer() override;
    void OnEnable() override;
    void OnDisable() override;

    // The animator that drives this model, if any (the field, else found once).
    const AnimatorComponent* drivingAnimator() const;
    // The clip and the seconds into it that pose `model` at `time` (world seconds): the
    // animator's state at its normalised time when the model has a clip of that name, else
    // `clip` since the renderer was enabled. Null clip: the rest pose.
    struct ClipTime {
        const ModelAnimation* clip = nullptr;
        float seconds = 0.0f;
    };
    ClipTime clipAt(const Model& model, double time) const;

private:
    mutable Ref<AnimatorComponent> found_;
    mutable bool searched_ = false;
    double enabledAt_ = 0.0;
};

// Registers the render components (MeshRenderer, SkinnedMeshRenderer, Light, RenderSettings,
// ParticleEmitter, Decal). Idempotent; registerRenderTypes() calls it.
void registerRenderComponents();

}  // namespace engine
