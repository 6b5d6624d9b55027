#pragma once
// A model as the renderer needs it, read from a glTF 2.0 binary (.glb): one vertex and index
// array for the whole file, primitives grouped by material, materials with their decoded
// textures, and for rigged models the skeleton and its animation clips.
//
// glTF is right-handed; our world is left-handed with the same up and forward axes, so the
// loader mirrors x (positions, normals, joint poses); the winding stays, as a left-handed
// projection of mirrored data keeps glTF's counter-clockwise front faces. A model's front
// faces +z and its right hand is at +x, as everywhere else in the engine.
//
// Static meshes are flattened into model space (node transforms are baked into the vertices).
// Skinned vertices stay in bind space, as glTF defines them.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Types.h"

namespace engine {

struct ModelVertex {
    Vec3 position{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    Vec2 uv{0.0f};
    std::uint8_t joints[4] = {0, 0, 0, 0};
    Vec4 weights{0.0f};
};

// RGBA8, top row first, as stored in the file (base colour maps are sRGB, normal maps linear).
struct ModelTexture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

struct ModelMaterial {
    std::string name;
    Color baseColor{1.0f};
    Vec3 emissive{0.0f};
    float metallic = 0.0f;
    float roughness = 0.8f;
    float normalScale = 1.0f;
    int baseColorTexture = -1;  // index into Model::textures, -1 for none
    int normalTexture = -1;
    bool doubleSided = false;
    bool blend = false;  // alpha blended
};

// A run of indices drawn with one material.
struct ModelPrimitive {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    int material = 0;
};

struct Aabb {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
    Vec3 centre() const { return (min + max) * 0.5f; }
    Vec3 extents() const { return (max - min) * 0.5f; }
    // The box around this one moved by `m` (Arvo's method).
    Aabb transformed(const Mat4& m) const;
};

struct ModelJoint {
    std::string name;
    int parent = -1;  // earlier in the list than the joint itself
    Vec3 translation{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
    Mat4 inverseBind{1.0f};
};

enum class ChannelPath { Translation, Rotation, Scale };

struct AnimationChannel {
    int joint = 0;
    ChannelPath path = ChannelPath::Rotation;
    bool step = false;         // STEP interpolation; otherwise LINEAR
    std::vector<float> times;  // seconds, increasing
    std::vector<Vec4> values;  // xyz for translation and scale, xyzw for rotation
};

struct ModelAnimation {
    std::string name;
    float duration = 0.0f;
    std::vector<AnimationChannel> channels;
};

struct Model {
    std::vector<ModelVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<ModelPrimitive> primitives;  // sorted by material
    std::vector<ModelMaterial> materials;    // at least one
    std::vector<ModelTexture> textures;
    Aabb bounds;
    // Rigging (empty for a static model). At most kMaxJoints joints.
    std::vector<ModelJoint> joints;
    Mat4 skeletonRoot{1.0f};  // the pose of the root joint's parent node
    std::vector<ModelAnimation> animations;

    static constexpr int kMaxJoints = 32;

    bool skinned() const { return !joints.empty(); }
    // The clip of that name, compared without case; null when there is none.
    const ModelAnimation* animation(std::string_view name) const;
    // Skinning matrices (joint pose × inverse bind) of `clip` at `seconds` (clamped to the
    // clip), or of the rest pose for a null clip. `out` holds at least joints.size() entries.
    void pose(const ModelAnimation* clip, float seconds, std::span<Mat4> out) const;
};

// Reads a .glb file. On failure returns null and sets `error` to one line naming the file and
// what is wrong with it.
std::shared_ptr<const Model> loadModel(const std::filesystem::path& file, std::string& error);

// Models by asset path (relative to the assets root, never outside it), loaded once. Failures
// are remembered, so a broken file costs one log line, not one a frame.
class ModelCache {
public:
    explicit ModelCache(std::filesystem::path assetsRoot) : root_(std::move(assetsRoot)) {}
    std::shared_ptr<const Model> get(const std::string& assetPath);
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    std::unordered_map<std::string, std::shared_ptr<const Model>> models_;
};

}  // namespace engine
