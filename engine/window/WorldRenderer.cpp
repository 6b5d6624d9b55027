/*
 * Draws one world with OpenGL 3.3: instanced meshes, a sun with a shadow map, up to eight point
 * lights, a sky, and decals and particles as quads. The constructor builds the programs, uniform
 * locations and shared buffers; a model goes to the GPU when a renderer first names it. draw culls
 * into lists kept in Impl, sorts them, uploads the instances in one go, then renders shadows,
 * opaque meshes, sky and sprites in that order, since the sky and sprites test against the depth
 * the meshes wrote. The GL context has to be current for construction, draw and destruction alike.
 */
#include "engine/window/WorldRenderer.h"

// Must precede the GL headers; without it they leave the buffer, shader and framebuffer functions
// undeclared.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Frustum.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/PoseInterpolator.h"
#include "engine/render/RenderList.h"
#include "engine/window/GlProgram.h"

namespace engine {

namespace {

// ---- shaders

const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aJoints;
layout(location = 4) in vec4 aWeights;
layout(location = 5) in vec4 iModel0;
layout(location = 6) in vec4 iModel1;
layout(location = 7) in vec4 iModel2;
layout(location = 8) in vec4 iModel3;
layout(location = 9) in vec4 iTint;
layout(location = 10) in vec4 iParams;   // uv scale, glow, receives shadows, -
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform int uSkinned;
uniform mat4 uBones[32];
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vTint;
out vec4 vParams;
out vec4 vShadow;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 p = vec4(aPos, 1.0);
    vec3 n = aNormal;
    if (uSkinned == 1) {
        mat4 skin = uBones[int(aJoints.x)] * aWeights.x + uBones[int(aJoints.y)] * aWeights.y +
                    uBones[int(aJoints.z)] * aWeights.z + uBones[int(aJoints.w)] * aWeights.w;
        p = skin * p;
        n = mat3(skin) * n;
    }
    vec4 w = model * p;
    vWorld = w.xyz;
    // Uniform scales are the common case; the inverse transpose keeps stretched boxes right.
    vNormal = transpose(inverse(mat3(model))) * n;
    vUv = aUv;
    vTint = iTint;
    vParams = iParams;
    vShadow = uShadowMatrix * w;
    gl_Position = uViewProj * w;
})";

// Shared by the meshes and the sky: the scene's light, fog, tone mapping and output encoding.
const char* kLightingCommon = R"(
uniform vec3 uSkyColor;
uniform vec3 uHorizonColor;
uniform vec3 uGroundColor;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uExposure;
vec3 skyGradient(vec3 dir) {
    float y = dir.y;
    if (y >= 0.0) return mix(uHorizonColor, uSkyColor, pow(clamp(y, 0.0, 1.0), 0.6));
    return mix(uHorizonColor, uGroundColor, clamp(-y * 3.0, 0.0, 1.0));
}
vec3 toneMap(vec3 c) {
    // Narkowicz's fit of the ACES filmic curve, then the sRGB transfer curve.
    c *= uExposure;
    c = clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
)";

// Has no #version line because fragment() puts one in front, together with the lighting code.
// Ambient light comes from the sky gradient along the normal, then sun and point lights add
// diffuse and specular, then glow, fog and tone mapping follow. A point light fades as (1 - dist /
// range) squared, so at half its range a quarter is left. The arrays of eight lights set the limit
// that the constructor clamps maxPointLights to.
const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vTint;
in vec4 vParams;
in vec4 vShadow;
uniform sampler2D uAlbedo;
uniform sampler2D uNormalMap;
uniform sampler2DShadow uShadowMap;
uniform int uHasNormalMap;
uniform int uShadows;
uniform float uShadowTexel;
uniform vec4 uBaseColor;
uniform vec3 uEmissive;
uniform float uRoughness;
uniform float uMetallic;
uniform float uNormalScale;
uniform vec3 uEye;
uniform vec3 uSunDir;      // towards the sun
uniform vec3 uSunColor;
uniform float uAmbient;
uniform float uTime;
uniform int uPointCount;
uniform vec4 uPointPos[8];    // xyz, range
uniform vec3 uPointColor[8];
out vec4 fragColor;

float sunShadow(vec3 n) {
    if (uShadows == 0 || vParams.z < 0.5) return 1.0;
    vec3 s = vShadow.xyz / vShadow.w;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    // Slope-scaled bias; four bilinear compares (16 texels) soften the edge.
    float bias = uShadowTexel * (1.0 + 2.0 * (1.0 - clamp(dot(n, uSunDir), 0.0, 1.0)));
    float z = s.z - bias;
    float o = uShadowTexel * 0.75;
    float sum = texture(uShadowMap, vec3(s.xy + vec2(-o, -o), z)) +
                texture(uShadowMap, vec3(s.xy + vec2(o, -o), z)) +
                texture(uShadowMap, vec3(s.xy + vec2(-o, o), z)) +
                texture(uShadowMap, vec3(s.xy + vec2(o, o), z));
    return sum * 0.25;
}

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec2 uv = vUv;
    if (vParams.x > 0.0) {
        // World-space coordinates on the face's main plane: walls and floors of any size.
        vec3 a = abs(n);
        uv = (a.y > a.x && a.y > a.z ? vWorld.xz : (a.x > a.z ? vWorld.zy : vWorld.xy)) * vParams.x;
    }
    vec4 albedo = texture(uAlbedo, uv) * uBaseColor * vTint;
    if (uHasNormalMap == 1) {
        // A cotangent frame from the screen derivatives: no tangents in the vertex data.
        vec3 dp1 = dFdx(vWorld), dp2 = dFdy(vWorld);
        vec2 du1 = dFdx(uv), du2 = dFdy(uv);
        vec3 t = dp2 * du1.x - dp1 * du2.x;
        vec3 b = dp2 * du1.y - dp1 * du2.y;
        float invMax = inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-12));
        vec3 m = texture(uNormalMap, uv).xyz * 2.0 - 1.0;
        m.xy *= uNormalScale;
        // glTF normal maps are right-handed; the world's x is mirrored.
        vec3 mapped = normalize(mat3(t * invMax, b * invMax, n) * vec3(-m.x, m.y, m.z));
        if (dot(mapped, mapped) > 0.0) n = mapped;
    }
    vec3 v = normalize(uEye - vWorld);
    float rough = clamp(uRoughness, 0.05, 1.0);
    float shininess = mix(96.0, 6.0, rough);
    vec3 f0 = mix(vec3(0.04), albedo.rgb, uMetallic);
    vec3 diffuseColor = albedo.rgb * (1.0 - uMetallic);
    float specularScale = (1.0 - rough) * (shininess + 8.0) / 25.0;

    vec3 ambient = skyGradient(n) * uAmbient;
    vec3 color = diffuseColor * ambient + f0 * ambient * 0.25;
    float ndl = max(dot(n, uSunDir), 0.0);
    if (ndl > 0.0) {
        vec3 h = normalize(uSunDir + v);
        float specular = pow(max(dot(n, h), 0.0), shininess) * specularScale;
        color += (diffuseColor + f0 * specular) * uSunColor * ndl * sunShadow(n);
    }
    for (int i = 0; i < uPointCount; ++i) {
        vec3 d = uPointPos[i].xyz - vWorld;
        float dist = length(d);
        float range = uPointPos[i].w;
        if (dist >= range) continue;
        vec3 l = d / max(dist, 1e-4);
        float fall = 1.0 - dist / range;
        fall *= fall;
        float nl = max(dot(n, l), 0.0);
        vec3 h = normalize(l + v);
        float specular = pow(max(dot(n, h), 0.0), shininess) * specularScale;
        color += (diffuseColor + f0 * specular) * uPointColor[i] * nl * fall;
    }
    // Pickups pulse in their tint's colour.
    color += uEmissive + vTint.rgb * vParams.y * (0.6 + 0.4 * sin(uTime * 4.0));
    float fog = 1.0 - exp(-uFogDensity * length(uEye - vWorld));
    color = mix(color, uFogColor, clamp(fog, 0.0, 1.0));
    fragColor = vec4(toneMap(color), albedo.a);
})";

// Runs on the same vertex arrays as the mesh shader, so the attribute locations and the skinning
// sum have to stay the same in both, or shadows would part from their meshes. uViewProj is the
// sun's matrix here.
const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aJoints;
layout(location = 4) in vec4 aWeights;
layout(location = 5) in vec4 iModel0;
layout(location = 6) in vec4 iModel1;
layout(location = 7) in vec4 iModel2;
layout(location = 8) in vec4 iModel3;
uniform mat4 uViewProj;
uniform int uSkinned;
uniform mat4 uBones[32];
void main() {
    vec4 p = vec4(aPos, 1.0);
    if (uSkinned == 1)
        p = (uBones[int(aJoints.x)] * aWeights.x + uBones[int(aJoints.y)] * aWeights.y +
             uBones[int(aJoints.z)] * aWeights.z + uBones[int(aJoints.w)] * aWeights.w) * p;
    gl_Position = uViewProj * mat4(iModel0, iModel1, iModel2, iModel3) * p;
})";

// Empty because the pass has no colour target; the depth is written without any shader output.
const char* kShadowFragment = R"(#version 330 core
void main() {})";

// Needs no vertex data: gl_VertexID 0, 1 and 2 give the corners (-1,-1), (3,-1) and (-1,3), a
// triangle that covers the whole screen. Its depth is exactly 1, so it passes against a depth
// buffer cleared to 1 only with GL_LEQUAL. The direction runs from the near to the far point of
// each corner and is normalised per pixel.
const char* kSkyVertex = R"(#version 330 core
uniform mat4 uInvViewProj;
out vec3 vDir;
void main() {
    // One triangle over the screen, on the far plane.
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
    vec4 near = uInvViewProj * vec4(p, -1.0, 1.0);
    vDir = far.xyz / far.w - near.xyz / near.w;
    gl_Position = vec4(p, 1.0, 1.0);
})";

// The high power of the sun's cosine draws a small bright disc and the low power a wide faint halo
// around it. Fog is not applied to the sky.
const char* kSkyFragment = R"(
in vec3 vDir;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    vec3 d = normalize(vDir);
    vec3 c = skyGradient(d);
    float s = max(dot(d, uSunDir), 0.0);
    c += uSunColor * (pow(s, 900.0) * 6.0 + pow(s, 12.0) * 0.12);
    fragColor = vec4(toneMap(c), 1.0);
})";

// Particles and decals: camera-facing or surface quads with a soft round falloff.
const char* kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vUv = aUv;
    vColor = aColor;
    vWorld = aPos;
    gl_Position = uViewProj * vec4(aPos, 1.0);
})";

// The falloff is a smooth step from the centre to the rim: halfway out a is 0.5 and gives 0.25 *
// (3 - 1) = 0.5, and past the rim it is 0, which hides the quad's corners. Blended sprites mix
// towards the fog colour; additive ones only dim, since mixing would add the fog's own light to
// the picture.
const char* kSpriteFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
uniform int uAdditive;
uniform vec3 uEye;
out vec4 fragColor;
void main() {
    float r = length(vUv * 2.0 - 1.0);
    float a = clamp(1.0 - r, 0.0, 1.0);
    a = a * a * (3.0 - 2.0 * a);
    float fog = 1.0 - exp(-uFogDensity * length(uEye - vWorld));
    vec3 c = vColor.rgb;
    if (uAdditive == 0) c = mix(c, uFogColor, clamp(fog, 0.0, 1.0));
    else c *= 1.0 - clamp(fog, 0.0, 1.0);
    // Additive light goes through the curve too, so bright flashes roll off instead of clipping.
    fragColor = vec4(uAdditive == 1 ? toneMap(c * a * vColor.a) : toneMap(c), uAdditive == 1 ? 1.0 : a * vColor.a);
})";

// GLSL wants #version before anything else, so it goes first, then the shared lighting, then the
// body that uses it.
std::string fragment(const char* body) {
    return std::string("#version 330 core\n") + kLightingCommon + body;
}

// Per-instance data, as the vertex shader reads it (locations 5 to 10).
struct Instance {
    // Must stay the first member: pointInstances reads its four columns from the start of the
    // instance.
    Mat4 model;
    Vec4 tint;
    // uvScale, glow, 1 or 0 for receiving shadows, and an unused fourth value, in the order
    // iParams is read.
    Vec4 params;
};

// Positions are already in world space when they are stored. The layout is described to GL once,
// in the constructor's sprite vertex array, so a change here needs the shader's locations checked
// too.
struct SpriteVertex {
    Vec3 position;
    Vec2 uv;
    Vec4 color;
};

// Shadow casters and visible meshes share this limit; draw cuts its lists to fit.
constexpr int kMaxInstances = 4096;
constexpr int kMaxSprites = 4096;  // quads a frame: particles and decals together

// A model's material as draw needs it. The texture names are borrowed: GpuModel::textures or the
// renderer's white texture owns them. albedo always names a texture once loaded, while a normal of
// 0 means the model has no normal map.
struct GpuMaterial {
    GLuint albedo = 0;
    GLuint normal = 0;
    Color baseColor{1.0f};
    Vec3 emissive{0.0f};
    float roughness = 0.8f;
    float metallic = 0.0f;
    float normalScale = 1.0f;
    bool doubleSided = false;
};

// The GPU side of a model. It keeps the CPU model alive too, because draw still reads its
// primitives, index count, bounds and poses.
struct GpuModel {
    std::shared_ptr<const Model> model;
    GLuint vao = 0, vbo = 0, ebo = 0;
    // Indexed by ModelPrimitive::material, in the model's own order. It is not changed after
    // loading, so draw can tell materials apart by address.
    std::vector<GpuMaterial> materials;
    // Each texture made for this model once, however many materials share it, so that the
    // destructor deletes it once.
    std::vector<GLuint> textures;
    int id = 0;  // sort key part
};

// One mesh renderer or one skinned renderer in this frame.
struct DrawItem {
    // Bit 40 is also set for a uvScale above 0. Model 3 receiving shadows has the key 3 * 2 + 1 =
    // 7, and with a uvScale it has 2^40 + 7.
    std::uint64_t key = 0;  // model, then the receiver flag
    const GpuModel* gpu = nullptr;
    const SkinnedMeshRenderer* skinned = nullptr;
    Instance instance;
    bool castShadows = true;
    float distance = 0.0f;
    // An index and not a pointer, because the pool may move in memory while later renderers add to
    // it.
    std::uint32_t pose = 0;  // first of its skinning matrices in the frame's pose pool
};

// distance is measured to the eye and only decides which lights are kept; the shader gets the
// other two.
struct PointLightData {
    Vec4 position;  // xyz, range
    Vec3 color;
    float distance;
};

}  // namespace

// GL objects live as long as the renderer. The vectors are refilled by each draw and keep their
// capacity, so a steady scene stops allocating.
struct WorldRenderer::Impl {
    ModelCache cache;
    GLuint meshProgram = 0, shadowProgram = 0, skyProgram = 0, spriteProgram = 0;
    GLuint instanceVbo = 0;
    GLuint skyVao = 0;
    GLuint spriteVao = 0, spriteVbo = 0;
    GLuint shadowFbo = 0, shadowTexture = 0;
    GLuint whiteTexture = 0, flatNormalTexture = 0;
    // A path whose model failed to load keeps an empty pointer here, which stops it from being
    // loaded again every frame. The unique_ptr keeps a GpuModel at one address while the map
    // grows.
    std::unordered_map<std::string, std::unique_ptr<GpuModel>> models;
    struct Resolved {
        std::string mesh;
        const GpuModel* gpu = nullptr;
    };
    // Spares a path lookup per renderer and frame. The stored mesh name is compared on each use,
    // so changing a renderer's mesh, or a new renderer at an old address, is noticed.
    std::unordered_map<const MeshRenderer*, Resolved> resolved;
    std::vector<DrawItem> items;
    // Kept apart from items because something outside the view can still throw its shadow into it.
    std::vector<DrawItem> casters;
    std::vector<Instance> instances;
    std::vector<SpriteVertex> sprites;
    std::vector<PointLightData> points;
    std::vector<Mat4> poses;  // every skinned renderer's matrices this frame, kMaxJoints each
    int nextModelId = 1;

    // Uniform locations, looked up once.
    struct MeshUniforms {
        // The constructor fills these by position, so the order here and the order of its list
        // must change together. The same holds for the three structs below.
        GLint viewProj, shadowMatrix, skinned, bones, albedo, normalMap, shadowMap, hasNormalMap,
            shadows, shadowTexel, baseColor, emissive, roughness, metallic, normalScale, eye,
            sunDir, sunColor, ambient, time, pointCount, pointPos, pointColor, sky, horizon, ground,
            fogColor, fogDensity, exposure;
    } mu{};
    struct ShadowUniforms {
        GLint viewProj, skinned, bones;
    } su{};
    struct SkyUniforms {
        GLint invViewProj, sunDir, sunColor, sky, horizon, ground, fogColor, fogDensity, exposure;
    } ku{};
    struct SpriteUniforms {
        GLint viewProj, additive, eye, sky, horizon, ground, fogColor, fogDensity, exposure;
    } pu{};

    explicit Impl(std::filesystem::path root) : cache(std::move(root)) {}

    // With srgb set, GL turns the colour channels linear as they are sampled, which lighting
    // needs; normal maps hold directions and must come through unchanged. The new texture stays
    // bound to whichever unit is active.
    GLuint upload(const ModelTexture& t, bool srgb) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, t.width, t.height, 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        return id;
    }

    // One texel that reads the same at any coordinate. White leaves the product of base colour and
    // tint unchanged.
    GLuint solidTexture(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        ModelTexture t;
        t.width = t.height = 1;
        t.rgba = {r, g, b, 255};
        return upload(t, false);
    }

    // Returns the uploaded model, loading it on first request, or null when it cannot be loaded.
    // It changes the buffer, vertex array and texture bindings, so draw finishes its calls to it
    // before binding anything of its own.
    const GpuModel* gpuModel(const std::string& path) {
        if (auto it = models.find(path); it != models.end()) return it->second.get();
        // Creates the slot before loading, so a failure leaves its mark as well. References into
        // an unordered_map survive later growth.
        auto& slot = models[path];
        std::shared_ptr<const Model> m = cache.get(path);
        if (!m) return nullptr;  // logged once by the cache; the slot stays empty
        auto g = std::make_unique<GpuModel>();
        g->model = m;
        g->id = nextModelId++;
        // Base colour maps are sRGB, normal maps linear: a texture used as both is uploaded twice.
        std::vector<GLuint> srgb(m->textures.size(), 0), linear(m->textures.size(), 0);
        for (const ModelMaterial& mm : m->materials) {
            GpuMaterial gm;
            gm.baseColor = mm.baseColor;
            gm.emissive = mm.emissive;
            gm.roughness = mm.roughness;
            gm.metallic = mm.metallic;
            gm.normalScale = mm.normalScale;
            gm.doubleSided = mm.doubleSided;
            // Materials without a base colour map sample white, so the shader needs no separate
            // case for them.
            gm.albedo = whiteTexture;
            // A negative index means the material has no such map.
            if (mm.baseColorTexture >= 0) {
                auto i = static_cast<std::size_t>(mm.baseColorTexture);
                // 0 marks an index not uploaded yet; a second material using the same image takes
                // the name stored here.
                if (!srgb[i]) g->textures.push_back(srgb[i] = upload(m->textures[i], true));
                gm.albedo = srgb[i];
            }
            if (mm.normalTexture >= 0) {
                auto i = static_cast<std::size_t>(mm.normalTexture);
                if (!linear[i]) g->textures.push_back(linear[i] = upload(m->textures[i], false));
                gm.normal = linear[i];
            }
            g->materials.push_back(gm);
        }
        glGenVertexArrays(1, &g->vao);
        glGenBuffers(1, &g->vbo);
        glGenBuffers(1, &g->ebo);
        // The vertex array records the index buffer and attribute pointers set while it is bound,
        // so draw only has to bind it again.
        glBindVertexArray(g->vao);
        glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(m->vertices.size() * sizeof(ModelVertex)),
                     m->vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->indices.size() * 4),
                     m->indices.data(), GL_STATIC_DRAW);
        const auto stride = static_cast<GLsizei>(sizeof(ModelVertex));
        auto at = [](std::size_t o) { return reinterpret_cast<const void*>(o); };
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(ModelVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(ModelVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(ModelVertex, uv)));
        glEnableVertexAttribArray(3);
        // Passed unnormalised: joint 3 arrives as 3.0, which the shader turns back into an index.
        // Normalised, it would arrive as 3/255 and select joint 0.
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride,
                              at(offsetof(ModelVertex, joints)));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(ModelVertex, weights)));
        // An attribute pointer captures the buffer bound at that moment, so the switch from the
        // model's vertices to the shared instance buffer has to come before pointInstances.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        // A divisor of 1 moves these attributes on once per instance instead of once per vertex.
        for (GLuint l = 5; l <= 10; ++l) {
            glEnableVertexAttribArray(l);
            glVertexAttribDivisor(l, 1);
        }
        pointInstances(0);
        // Unbound so that later buffer setup cannot alter this model's vertex array.
        glBindVertexArray(0);
        slot = std::move(g);
        return slot.get();
    }

    // Points the bound VAO's instance attributes at instance `first` of the instance buffer.
    void pointInstances(int first) const {
        const auto stride = static_cast<GLsizei>(sizeof(Instance));
        // OpenGL 3.3 has no draw call that starts at a given instance, so the pointers themselves
        // move. An instance is 96 bytes, a matrix and two vectors, so first = 10 starts at byte
        // 960. The instance buffer must be bound to GL_ARRAY_BUFFER and the model's vertex array
        // must be bound.
        const std::size_t base = static_cast<std::size_t>(first) * sizeof(Instance);
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(5 + c, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(base + c * sizeof(Vec4)));
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + offsetof(Instance, tint)));
        glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + offsetof(Instance, params)));
    }

    // Gives the renderer's GPU model, or null for an empty mesh name or one that failed to load. A
    // failed path already has its slot in models, so it comes back null without another attempt.
    const GpuModel* resolve(const MeshRenderer& r) {
        Resolved& e = resolved[&r];
        if (e.mesh != r.mesh || (!e.gpu && !r.mesh.empty() && !models.count(r.mesh))) {
            e.mesh = r.mesh;
            e.gpu = r.mesh.empty() ? nullptr : gpuModel(r.mesh);
        }
        return e.gpu;
    }
};

WorldRenderer::WorldRenderer(std::filesystem::path assetsRoot, WorldRenderSettings settings)
    : impl_(std::make_unique<Impl>(std::move(assetsRoot))), settings_(settings) {
    Impl& d = *impl_;
    // The shader's light arrays and the local ones in draw have eight places, so a larger setting
    // would write past them.
    settings_.maxPointLights = std::clamp(settings_.maxPointLights, 0, 8);
    // The shadow fragment shader goes in as it stands because it carries its own #version; the
    // others pass through fragment().
    d.meshProgram = linkGlProgram(kMeshVertex, fragment(kMeshFragment));
    d.shadowProgram = linkGlProgram(kShadowVertex, kShadowFragment);
    d.skyProgram = linkGlProgram(kSkyVertex, fragment(kSkyFragment));
    d.spriteProgram = linkGlProgram(kSpriteVertex, fragment(kSpriteFragment));
    auto loc = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    const GLuint mp = d.meshProgram;
    // Must follow the member order of MeshUniforms exactly. The fields all have the same type, so
    // the compiler would not notice a swap.
    d.mu = {loc(mp, "uViewProj"),     loc(mp, "uShadowMatrix"), loc(mp, "uSkinned"),
            loc(mp, "uBones"),        loc(mp, "uAlbedo"),       loc(mp, "uNormalMap"),
            loc(mp, "uShadowMap"),    loc(mp, "uHasNormalMap"), loc(mp, "uShadows"),
            loc(mp, "uShadowTexel"),  loc(mp, "uBaseColor"),    loc(mp, "uEmissive"),
            loc(mp, "uRoughness"),    loc(mp, "uMetallic"),     loc(mp, "uNormalScale"),
            loc(mp, "uEye"),          loc(mp, "uSunDir"),       loc(mp, "uSunColor"),
            loc(mp, "uAmbient"),      loc(mp, "uTime"),         loc(mp, "uPointCount"),
            loc(mp, "uPointPos"),     loc(mp, "uPointColor"),   loc(mp, "uSkyColor"),
            loc(mp, "uHorizonColor"), loc(mp, "uGroundColor"),  loc(mp, "uFogColor"),
            loc(mp, "uFogDensity"),   loc(mp, "uExposure")};
    d.su = {loc(d.shadowProgram, "uViewProj"), loc(d.shadowProgram, "uSkinned"),
            loc(d.shadowProgram, "uBones")};
    const GLuint kp = d.skyProgram;
    d.ku = {loc(kp, "uInvViewProj"), loc(kp, "uSunDir"),       loc(kp, "uSunColor"),
            loc(kp, "uSkyColor"),    loc(kp, "uHorizonColor"), loc(kp, "uGroundColor"),
            loc(kp, "uFogColor"),    loc(kp, "uFogDensity"),   loc(kp, "uExposure")};
    const GLuint sp = d.spriteProgram;
    // The sprite shader never calls skyGradient, so its sky colours may have the location -1; GL
    // ignores writes to that.
    d.pu = {loc(sp, "uViewProj"), loc(sp, "uAdditive"),     loc(sp, "uEye"),
            loc(sp, "uSkyColor"), loc(sp, "uHorizonColor"), loc(sp, "uGroundColor"),
            loc(sp, "uFogColor"), loc(sp, "uFogDensity"),   loc(sp, "uExposure")};
    // glUniform acts on the program in use. The texture units never change afterwards: 0 for
    // albedo, 1 for the normal map, 2 for the shadow map.
    glUseProgram(mp);
    glUniform1i(d.mu.albedo, 0);
    glUniform1i(d.mu.normalMap, 1);
    glUniform1i(d.mu.shadowMap, 2);

    // Created before any model is loaded, since each model's vertex array points into it.
    glGenBuffers(1, &d.instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, d.instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, kMaxInstances * sizeof(Instance), nullptr, GL_STREAM_DRAW);
    // Stays empty: a core profile refuses to draw without a bound vertex array even when the
    // shader reads no attributes.
    glGenVertexArrays(1, &d.skyVao);

    glGenVertexArrays(1, &d.spriteVao);
    glGenBuffers(1, &d.spriteVbo);
    glBindVertexArray(d.spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.spriteVbo);
    // Six vertices a quad, as two separate triangles, so 4096 quads need room for 24576 vertices.
    glBufferData(GL_ARRAY_BUFFER, kMaxSprites * 6 * sizeof(SpriteVertex), nullptr, GL_STREAM_DRAW);
    const auto ss = static_cast<GLsizei>(sizeof(SpriteVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ss,
                          reinterpret_cast<const void*>(offsetof(SpriteVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ss,
                          reinterpret_cast<const void*>(offsetof(SpriteVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ss,
                          reinterpret_cast<const void*>(offsetof(SpriteVertex, color)));
    glBindVertexArray(0);

    d.whiteTexture = d.solidTexture(255, 255, 255);
    d.flatNormalTexture = d.solidTexture(128, 128, 255);

    // A size of 0 turns shadows off: no map is created, and draw skips the pass.
    if (settings_.shadowMapSize > 0) {
        glGenTextures(1, &d.shadowTexture);
        glBindTexture(GL_TEXTURE_2D, d.shadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, settings_.shadowMapSize,
                     settings_.shadowMapSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        // Together with the compare mode below, linear filtering blends the results of four depth
        // tests, which is what the shader's soft edge builds on.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Makes a lookup return how much of the point is lit, not the stored depth, as
        // sampler2DShadow expects.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &d.shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, d.shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, d.shadowTexture,
                               0);
        // The framebuffer has depth only; without these two calls a GL 3.3 driver would count it
        // as incomplete for lack of a colour attachment.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::warning("render: no shadow map on this GL; the sun casts no shadows");
            // draw checks this size, so clearing it here is enough to switch the shadow pass off
            // for good.
            settings_.shadowMapSize = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // Room for a typical frame up front; the lists still grow past it when a scene needs more.
    d.items.reserve(1024);
    d.casters.reserve(1024);
    d.instances.reserve(kMaxInstances);
    d.sprites.reserve(kMaxSprites * 6);
    d.points.reserve(64);
    d.poses.reserve(64 * Model::kMaxJoints);
}

// Runs while the GL context is still current, so a window has to outlive its renderer.
WorldRenderer::~WorldRenderer() {
    Impl& d = *impl_;
    for (auto& [path, g] : d.models) {
        // An empty slot is a model that never loaded.
        if (!g) continue;
        glDeleteVertexArrays(1, &g->vao);
        glDeleteBuffers(1, &g->vbo);
        glDeleteBuffers(1, &g->ebo);
        if (!g->textures.empty())
            glDeleteTextures(static_cast<GLsizei>(g->textures.size()), g->textures.data());
    }
    // GL ignores the name 0 when deleting, so objects that were never made, such as the shadow map
    // with shadows off, need no test.
    const GLuint textures[] = {d.whiteTexture, d.flatNormalTexture, d.shadowTexture};
    glDeleteTextures(3, textures);
    glDeleteFramebuffers(1, &d.shadowFbo);
    const GLuint buffers[] = {d.instanceVbo, d.spriteVbo};
    glDeleteBuffers(2, buffers);
    const GLuint arrays[] = {d.skyVao, d.spriteVao};
    glDeleteVertexArrays(2, arrays);
    for (GLuint p : {d.meshProgram, d.shadowProgram, d.skyProgram, d.spriteProgram})
        glDeleteProgram(p);
}

namespace {

// The scene's light and fog values in the form the shaders take, shared by the mesh, sky and
// sprite programs.
struct SceneLook {
    Vec3 sky, horizon, ground, fog;
    float ambient, fogDensity, exposure;
};

// Without active settings the defaults of RenderSettings apply. Negative intensities, densities
// and exposures become 0, since a negative fog density, for one, would make the fog term grow the
// wrong way.
SceneLook lookOf(const RenderSettings* s) {
    const RenderSettings fallback;
    const RenderSettings& r = s ? *s : fallback;
    return {Vec3(r.skyColor),
            Vec3(r.horizonColor),
            Vec3(r.groundColor),
            Vec3(r.fogColor),
            std::max(0.0f, r.ambientIntensity),
            std::max(0.0f, r.fogDensity),
            std::max(0.0f, r.exposure)};
}

// Sets uniforms on the program in use, so the caller must select the one these locations belong to
// first.
void setLook(GLint sky, GLint horizon, GLint ground, GLint fog, GLint density, GLint exposure,
             const SceneLook& l) {
    glUniform3fv(sky, 1, glm::value_ptr(l.sky));
    glUniform3fv(horizon, 1, glm::value_ptr(l.horizon));
    glUniform3fv(ground, 1, glm::value_ptr(l.ground));
    glUniform3fv(fog, 1, glm::value_ptr(l.fog));
    glUniform1f(density, l.fogDensity);
    glUniform1f(exposure, l.exposure);
}

// A light-space box that covers `radius` metres around `centre`, snapped to whole shadow
// texels so that the shadow's edges hold still while the camera moves.
Mat4 sunMatrix(Vec3 towardsSun, Vec3 centre, float radius, int texels) {
    // A sun almost straight overhead would be parallel to the usual up vector and leave lookAt
    // without a sideways axis, so z takes over. The 0.99 test counts on towardsSun having length
    // 1.
    const Vec3 up = std::fabs(towardsSun.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    // Looks from the world's origin, not from the camera, so the view only rotates and the texel
    // grid below stays fixed to the world.
    Mat4 view = glm::lookAtRH(Vec3(0.0f), -towardsSun, up);
    Vec4 c = view * Vec4(centre, 1.0f);
    // Metres per texel: a radius of 40 on a map of 2048 gives 80 / 2048, about 0.039.
    const float texel = 2.0f * radius / static_cast<float>(std::max(texels, 1));
    // Moves the box in whole texels only. With that texel size, 1.0 is 25.6 texels and snaps down
    // to 25, about 0.977.
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    // Depth reaches three radii each way, so tall things between the sun and the box still cast
    // into it. The signs turn because the view looks along its negative z.
    const Mat4 proj = glm::orthoRH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius,
                                      -c.z - radius * 3.0f, -c.z + radius * 3.0f);
    return proj * view;
}

}  // namespace

// Hands the transform of each mesh, skinned mesh, emitter and light of this world to the
// interpolator, the same kinds whose poses draw reads back through it. The render lists are shared
// between worlds, hence the test on the owner.
void WorldRenderer::rememberPoses(PoseInterpolator& poses, const World& world) {
    auto remember = [&](const auto& list) {
        for (const auto* c : list)
            if (&c->world() == &world) poses.remember(c->transform());
    };
    remember(RenderList<MeshRenderer>::all());
    remember(RenderList<SkinnedMeshRenderer>::all());
    remember(RenderList<ParticleEmitter>::all());
    remember(RenderList<Light>::all());
}

// Returns false with the counters reset and no GL call made when there is no camera. It neither
// clears the screen nor sets the main viewport, so the caller does both beforehand. The shadow
// pass ends on framebuffer 0, so that is where the picture goes.
bool WorldRenderer::draw(World& world, const Camera* camera, Vec2 screen) {
    Impl& d = *impl_;
    stats_ = {};
    if (!camera) return false;
    const double now = world.time().time;
    // The max keeps a window of zero height from dividing by zero.
    const float aspect = screen.x / std::max(1.0f, screen.y);
    // With an interpolator attached, the camera is placed between remembered poses by alpha_, in
    // step with the objects that pose() places below.
    const Mat4 cameraPose = poses_ ? poses_->localToWorld(camera->transform(), alpha_)
                                   : camera->transform().localToWorld();
    const Vec3 eye = Vec3(cameraPose[3]);
    // The axes are normalised first, so a scaled camera or parent turns the view but does not
    // stretch it.
    const Quat camRot = glm::quat_cast(glm::mat3(glm::normalize(Vec3(cameraPose[0])),
                                                 glm::normalize(Vec3(cameraPose[1])),
                                                 glm::normalize(Vec3(cameraPose[2]))));
    const Mat4 view = glm::inverse(glm::translate(Mat4(1.0f), eye) * glm::mat4_cast(camRot));
    const Mat4 viewProj = camera->projection(aspect) * view;
    const Frustum frustum(viewProj);
    const SceneLook look = lookOf(RenderSettings::active());
    auto pose = [&](const Transform& t) {
        return poses_ ? poses_->localToWorld(t, alpha_) : t.localToWorld();
    };

    // ---- the sun: the first enabled directional light of this world
    Vec3 sunDir = glm::normalize(Vec3(0.45f, 0.8f, -0.35f));
    // This sun lights a world that has no directional light of its own.
    Vec3 sunColor(2.6f, 2.45f, 2.2f);
    bool sunShadows = true;
    bool haveSun = false;
    d.points.clear();
    for (const Light* l : RenderList<Light>::all()) {
        if (&l->world() != &world) continue;
        if (l->type == LightType::Directional) {
            // Further directional lights are ignored: the shaders take one sun.
            if (haveSun) continue;
            haveSun = true;
            // A light shines along its local z axis, the third column, while the shaders want the
            // direction towards the sun.
            sunDir = -glm::normalize(Vec3(pose(l->transform())[2]));
            sunColor = Vec3(l->color) * l->intensity;
            sunShadows = l->shadows;
        } else if (l->range > 0.0f && l->intensity > 0.0f) {
            const Vec3 p = Vec3(pose(l->transform())[3]);
            // A light whose reach misses the view cannot touch a visible pixel, and here it would
            // only take a place from one that can.
            if (!frustum.intersectsSphere(p, l->range)) continue;
            d.points.push_back(
                {Vec4(p, l->range), Vec3(l->color) * l->intensity, glm::distance(p, eye)});
        }
    }
    // Emitters can give light too; they join the same list and compete with the real lights for
    // the few places.
    for (const ParticleEmitter* e : RenderList<ParticleEmitter>::all()) {
        if (&e->world() != &world || e->lightRange <= 0.0f) continue;
        const float i = e->lightAt(now);
        if (i <= 0.0f) continue;
        const Vec3 p = Vec3(pose(e->transform())[3]);
        if (!frustum.intersectsSphere(p, e->lightRange)) continue;
        d.points.push_back(
            {Vec4(p, e->lightRange), Vec3(e->lightColor) * i, glm::distance(p, eye)});
    }
    const auto pointCount =
        std::min<std::size_t>(d.points.size(), static_cast<std::size_t>(settings_.maxPointLights));
    // Only the front needs ordering: with 20 lights and a limit of 8, the eight nearest to the eye
    // come first and the rest stay in no particular order.
    std::partial_sort(d.points.begin(), d.points.begin() + static_cast<std::ptrdiff_t>(pointCount),
                      d.points.end(), [](const PointLightData& a, const PointLightData& b) {
                          return a.distance < b.distance;
                      });
    stats_.pointLights = static_cast<int>(pointCount);

    const bool shadows = sunShadows && settings_.shadowMapSize > 0;
    const Vec3 camForward = camRot * kVecForward;
    // Half the shadow distance, because the box reaches this far to each side of its centre. A
    // distance of 60 gives a radius of 30 centred 24 ahead of the eye, so along the view shadows
    // run from about 6 behind to 54 ahead.
    const float shadowRadius = settings_.shadowDistance * 0.5f;
    const Mat4 lightViewProj = sunMatrix(sunDir, eye + camForward * shadowRadius * 0.8f,
                                         shadowRadius, settings_.shadowMapSize);
    const Frustum lightFrustum(lightViewProj);

    // ---- gather and cull
    d.items.clear();
    d.casters.clear();
    d.poses.clear();
    // Takes one renderer through model lookup, matrix, bounds and two culling tests, one against
    // the sun's box and one against the view. What survives goes into casters, items or both.
    auto gather = [&](const MeshRenderer& r, const SkinnedMeshRenderer* skinned) {
        if (&r.world() != &world) return;
        const GpuModel* g = d.resolve(r);
        if (!g) return;
        DrawItem item;
        item.gpu = g;
        item.skinned = skinned;
        item.instance.model = r.drawMatrix(pose(r.transform()), now);
        item.instance.tint = r.color;
        item.instance.params = Vec4(r.uvScale, r.glow, r.receiveShadows ? 1.0f : 0.0f, 0.0f);
        item.castShadows = r.castShadows;
        // Skinned bounds grow: a pose may reach past the bind pose's box.
        Aabb box = g->model->bounds;
        if (skinned) {
            const Vec3 grow = box.extents() * 0.5f + Vec3(0.3f);
            box = {box.min - grow, box.max + grow};
        }
        // From here to the end of the lambda, world means this box and no longer the World.
        const Aabb world = box.transformed(item.instance.model);
        // Floors and walls (world-space textures) last: what stands on them hides their pixels
        // from the shading first.
        item.key = (r.uvScale > 0.0f ? 1ull << 40 : 0ull) |
                   (static_cast<std::uint64_t>(g->id) << 1) | (r.receiveShadows ? 1u : 0u);
        const bool caster = shadows && item.castShadows && lightFrustum.intersectsBox(world);
        const bool seen = frustum.intersectsBox(world);
        // Counts what the camera does not see, even when it still goes into the shadow map.
        if (!seen) ++stats_.culledMeshes;
        if (!caster && !seen) return;
        if (skinned) {
            // Posed once a frame, for the shadow and the view alike.
            item.pose = static_cast<std::uint32_t>(d.poses.size());
            // New matrices start as identity, so joints that the pose leaves alone do not collapse
            // their vertices. The span is made after the resize because growing may move the pool.
            d.poses.resize(d.poses.size() + Model::kMaxJoints, Mat4(1.0f));
            const SkinnedMeshRenderer::ClipTime ct = skinned->clipAt(*g->model, now);
            g->model->pose(ct.clip, ct.seconds,
                           std::span<Mat4>(d.poses.data() + item.pose, Model::kMaxJoints));
        }
        // Copied before distance is set, so casters sort by key alone; front-to-back order is kept
        // for the view.
        if (caster) d.casters.push_back(item);
        if (!seen) return;
        item.distance = glm::distance(world.centre(), eye);
        d.items.push_back(item);
    };
    for (const MeshRenderer* r : RenderList<MeshRenderer>::all()) gather(*r, nullptr);
    for (const SkinnedMeshRenderer* r : RenderList<SkinnedMeshRenderer>::all()) gather(*r, r);
    stats_.visibleMeshes = static_cast<int>(d.items.size());
    // Equal keys must end up side by side, because forEachRun only joins neighbours into one draw.
    auto byKey = [](const DrawItem& a, const DrawItem& b) {
        if (a.key != b.key) return a.key < b.key;
        return a.distance < b.distance;  // front to back inside a batch: early depth rejects more
    };
    std::sort(d.items.begin(), d.items.end(), byKey);
    std::sort(d.casters.begin(), d.casters.end(), byKey);

    // Every instance of the frame goes up in one upload, casters first, into a fresh buffer:
    // rewriting it between draws would make the driver wait for the draws that read it.
    if (d.casters.size() + d.items.size() > static_cast<std::size_t>(kMaxInstances)) {
        // Casters get their places first and visible meshes take what is left: with 3000 casters,
        // 1096 items remain and the tail of the sorted list is dropped.
        d.casters.resize(std::min<std::size_t>(d.casters.size(), kMaxInstances));
        d.items.resize(kMaxInstances - d.casters.size());
    }
    d.instances.clear();
    for (const DrawItem& item : d.casters) d.instances.push_back(item.instance);
    for (const DrawItem& item : d.items) d.instances.push_back(item.instance);
    // Stays bound until the sprites need their own buffer; pointInstances relies on that in both
    // mesh passes.
    glBindBuffer(GL_ARRAY_BUFFER, d.instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, kMaxInstances * sizeof(Instance), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    static_cast<GLsizeiptr>(d.instances.size() * sizeof(Instance)),
                    d.instances.data());
    // The visible meshes start here in the shared instance buffer, right after the casters.
    const int itemBase = static_cast<int>(d.casters.size());
    // The pointer holds because the pool no longer grows once gathering is done.
    auto bonesOf = [&](const DrawItem& item) { return glm::value_ptr(d.poses[item.pose]); };
    // Walks `list` in runs that can share one instanced draw: the same model, not skinned.
    auto forEachRun = [&](const std::vector<DrawItem>& list, auto&& drawRun) {
        // Bones are uniforms, one set per draw, so a skinned item always forms a run by itself.
        // Four unskinned items with the keys 7, 7, 7 and 9 give the runs 0 to 3 and 3 to 4, the
        // end not included.
        std::size_t i = 0;
        while (i < list.size()) {
            std::size_t j = i + 1;
            if (!list[i].skinned)
                while (j < list.size() && j - i < static_cast<std::size_t>(kMaxInstances) &&
                       !list[j].skinned && list[j].key == list[i].key)
                    ++j;
            drawRun(i, j);
            i = j;
        }
    };

    // ---- shadow pass
    GLint viewport[4];
    // The shadow pass sets a viewport of its own size, so the caller's is kept to be put back.
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (shadows) {
        glBindFramebuffer(GL_FRAMEBUFFER, d.shadowFbo);
        glViewport(0, 0, settings_.shadowMapSize, settings_.shadowMapSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);  // thin props (coins, sandbag ends) shadow from both sides
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes stored depths slightly away from the sun, so that lit surfaces do not shadow
        // themselves through rounding.
        glPolygonOffset(1.5f, 2.0f);
        glUseProgram(d.shadowProgram);
        glUniformMatrix4fv(d.su.viewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
        // -1 matches neither state, so the first run always sets the uniform.
        int skinnedState = -1;
        forEachRun(d.casters, [&](std::size_t from, std::size_t to) {
            const DrawItem& item = d.casters[from];
            const int s = item.skinned ? 1 : 0;
            if (s != skinnedState) glUniform1i(d.su.skinned, skinnedState = s);
            if (item.skinned)
                glUniformMatrix4fv(d.su.bones, Model::kMaxJoints, GL_FALSE, bonesOf(item));
            // Has to come before pointInstances, which writes into whichever vertex array is
            // bound.
            glBindVertexArray(item.gpu->vao);
            d.pointInstances(static_cast<int>(from));
            // Depth needs no materials, so the model's whole index buffer goes out in one call
            // instead of one per primitive.
            glDrawElementsInstanced(GL_TRIANGLES,
                                    static_cast<GLsizei>(item.gpu->model->indices.size()),
                                    GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(to - from));
            ++stats_.shadowDrawCalls;
        });
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }

    // ---- opaque meshes
    glEnable(GL_DEPTH_TEST);
    // State is set in full here because the shadow pass may have been skipped and the caller may
    // have left something else.
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glUseProgram(d.meshProgram);
    glUniformMatrix4fv(d.mu.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    // Light space to shadow-map texture space.
    const Mat4 bias = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
    // The bias maps the light's -1..1 range to the 0..1 of texture coordinates and depth: -1
    // becomes 0, 0 becomes 0.5 and 1 stays 1.
    glUniformMatrix4fv(d.mu.shadowMatrix, 1, GL_FALSE, glm::value_ptr(bias * lightViewProj));
    glUniform1i(d.mu.shadows, shadows ? 1 : 0);
    // Also the unit of the shader's depth bias and filter spread, so both shrink as the map grows.
    // The max covers a size of 0.
    glUniform1f(d.mu.shadowTexel, 1.0f / static_cast<float>(std::max(settings_.shadowMapSize, 1)));
    glUniform3fv(d.mu.eye, 1, glm::value_ptr(eye));
    glUniform3fv(d.mu.sunDir, 1, glm::value_ptr(sunDir));
    glUniform3fv(d.mu.sunColor, 1, glm::value_ptr(sunColor));
    glUniform1f(d.mu.ambient, look.ambient);
    // Wrapped every hour because a float loses fine steps as the time grows, and the pulsing glow
    // would start to stutter.
    glUniform1f(d.mu.time, static_cast<float>(std::fmod(now, 3600.0)));
    setLook(d.mu.sky, d.mu.horizon, d.mu.ground, d.mu.fogColor, d.mu.fogDensity, d.mu.exposure,
            look);
    {
        // Eight places are enough because the constructor clamps maxPointLights, which caps
        // pointCount.
        Vec4 pos[8];
        Vec3 col[8];
        for (std::size_t i = 0; i < pointCount; ++i) {
            pos[i] = d.points[i].position;
            col[i] = d.points[i].color;
        }
        glUniform1i(d.mu.pointCount, static_cast<GLint>(pointCount));
        if (pointCount) {
            glUniform4fv(d.mu.pointPos, static_cast<GLsizei>(pointCount), glm::value_ptr(pos[0]));
            glUniform3fv(d.mu.pointColor, static_cast<GLsizei>(pointCount), glm::value_ptr(col[0]));
        }
    }
    glActiveTexture(GL_TEXTURE2);
    // Without shadows the shader returns before sampling, so any valid texture will do on this
    // unit.
    glBindTexture(GL_TEXTURE_2D, shadows ? d.shadowTexture : d.whiteTexture);
    // These remember what is set in GL to skip repeated calls. They start at 0, a name no loaded
    // material uses for its albedo, so the first material always binds: uploads during gathering
    // may have changed the units.
    GLuint boundAlbedo = 0, boundNormal = 0;
    // cullState starts at 1 to match the glEnable above; if one changes, so must the other.
    int skinnedState = -1, hasNormalState = -1, cullState = 1;
    const GpuMaterial* lastMaterial = nullptr;
    forEachRun(d.items, [&](std::size_t from, std::size_t to) {
        const DrawItem& item = d.items[from];
        const int s = item.skinned ? 1 : 0;
        if (s != skinnedState) glUniform1i(d.mu.skinned, skinnedState = s);
        if (item.skinned)
            glUniformMatrix4fv(d.mu.bones, Model::kMaxJoints, GL_FALSE, bonesOf(item));
        glBindVertexArray(item.gpu->vao);
        // Items sit behind the casters in the buffer, so a run's position in the list needs that
        // offset added.
        d.pointInstances(itemBase + static_cast<int>(from));
        // The whole run of instances is drawn once per primitive, each with its own material.
        for (const ModelPrimitive& p : item.gpu->model->primitives) {
            const GpuMaterial& m = item.gpu->materials[static_cast<std::size_t>(p.material)];
            // Neighbouring runs of the same model often share a material, and comparing addresses
            // skips all its uniforms at once.
            if (&m != lastMaterial) {
                lastMaterial = &m;
                if (m.albedo != boundAlbedo) {
                    glActiveTexture(GL_TEXTURE0);
                    glBindTexture(GL_TEXTURE_2D, boundAlbedo = m.albedo);
                }
                // Without a normal map the old texture stays bound; the flag keeps the shader from
                // using it.
                const int hn = m.normal ? 1 : 0;
                if (hn != hasNormalState) glUniform1i(d.mu.hasNormalMap, hasNormalState = hn);
                if (m.normal && m.normal != boundNormal) {
                    glActiveTexture(GL_TEXTURE1);
                    glBindTexture(GL_TEXTURE_2D, boundNormal = m.normal);
                }
                const int cull = m.doubleSided ? 0 : 1;
                if (cull != cullState) {
                    cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
                    cullState = cull;
                }
                glUniform4fv(d.mu.baseColor, 1, glm::value_ptr(m.baseColor));
                glUniform3fv(d.mu.emissive, 1, glm::value_ptr(m.emissive));
                glUniform1f(d.mu.roughness, m.roughness);
                glUniform1f(d.mu.metallic, m.metallic);
                glUniform1f(d.mu.normalScale, m.normalScale);
            }
            // GL wants the start as a byte offset into the index buffer: firstIndex 300 is byte
            // 1200, at four bytes an index.
            glDrawElementsInstanced(
                GL_TRIANGLES, static_cast<GLsizei>(p.indexCount), GL_UNSIGNED_INT,
                reinterpret_cast<const void*>(static_cast<std::size_t>(p.firstIndex) * 4),
                static_cast<GLsizei>(to - from));
            ++stats_.drawCalls;
        }
    });
    // The last material may have been double-sided and left culling off.
    glEnable(GL_CULL_FACE);

    // ---- sky, behind everything drawn: only the pixels left uncovered are shaded
    glDepthFunc(GL_LEQUAL);
    // The sky only tests depth; its own is the farthest there is and is of no use to the sprites
    // that follow.
    glDepthMask(GL_FALSE);
    glUseProgram(d.skyProgram);
    // Takes the screen's corners back into the world, from which the shader derives the view
    // direction.
    const Mat4 invViewProj = glm::inverse(viewProj);
    glUniformMatrix4fv(d.ku.invViewProj, 1, GL_FALSE, glm::value_ptr(invViewProj));
    glUniform3fv(d.ku.sunDir, 1, glm::value_ptr(sunDir));
    glUniform3fv(d.ku.sunColor, 1, glm::value_ptr(sunColor));
    setLook(d.ku.sky, d.ku.horizon, d.ku.ground, d.ku.fogColor, d.ku.fogDensity, d.ku.exposure,
            look);
    glBindVertexArray(d.skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);  // a mask left off would also stop the next frame's depth clear

    // ---- decals and particles: quads built on the CPU into one stream buffer
    d.sprites.clear();
    const Vec3 camRight = camRot * kVecRight, camUp = camRot * kVecUp;
    // right and up reach from the centre to the edges, so they are half the quad's size. Once the
    // frame's 4096 quads are used up, further ones are left out, though the counters still include
    // them.
    auto quad = [&](Vec3 c, Vec3 right, Vec3 up, const Color& color) {
        if (d.sprites.size() + 6 > static_cast<std::size_t>(kMaxSprites) * 6) return;
        const SpriteVertex v[4] = {{c - right - up, {0, 0}, color},
                                   {c + right - up, {1, 0}, color},
                                   {c + right + up, {1, 1}, color},
                                   {c - right + up, {0, 1}, color}};
        // Two triangles over the four corners, sharing the diagonal from 0 to 2.
        for (int k : {0, 1, 2, 0, 2, 3}) d.sprites.push_back(v[k]);
    };
    const DecalRing& ring = DecalRing::instance();
    for (std::size_t i = 0; i < ring.count; ++i) {
        const DecalMark& m = ring.at(i);
        // The ring holds the marks of all worlds together.
        if (m.world != &world) continue;
        const float a = m.opacity(now);
        if (a <= 0.0f || !frustum.intersectsSphere(m.position, m.size)) continue;
        Color c = m.color;
        // The fade goes into the colour's alpha, which the blended draw multiplies with the round
        // falloff.
        c.w *= a;
        // size is the full width, so a mark of 0.4 reaches 0.2 to each side, lying in the plane of
        // its own rotation.
        quad(m.position, m.rotation * kVecRight * m.size * 0.5f,
             m.rotation * kVecUp * m.size * 0.5f, c);
        ++stats_.decals;
    }
    const std::size_t decalVerts = d.sprites.size();
    // Blended particles, then additive ones.
    std::size_t blendedEnd = decalVerts;
    // Two passes over the emitters keep each kind of vertex in one stretch of the buffer, so two
    // draw calls are enough for everything.
    for (int pass = 0; pass < 2; ++pass) {
        for (const ParticleEmitter* e : RenderList<ParticleEmitter>::all()) {
            if (&e->world() != &world || e->additive != (pass == 1)) continue;
            const Mat4 m = pose(e->transform());
            const Vec3 origin = Vec3(m[3]);
            // How far a particle may get from its origin. Speed 2, jitter 0.5, lifetime 1, sizes
            // 0.1 and 0.3 and gravity 1 give 3 + 0.4 + 1 = 4.4. The gravity term is twice the half
            // g t squared of a free fall, which leaves some slack.
            const float reach = e->speed * (1.0f + e->speedJitter) * e->lifetime + e->startSize +
                                e->endSize + std::fabs(e->gravity) * e->lifetime * e->lifetime;
            if (!frustum.intersectsSphere(origin, reach)) continue;
            const Quat rot =
                glm::quat_cast(glm::mat3(glm::normalize(Vec3(m[0])), glm::normalize(Vec3(m[1])),
                                         glm::normalize(Vec3(m[2]))));
            e->forEachParticle(now, origin, rot, [&](const Particle& p) {
                const float h = p.size * 0.5f;
                // A particle that hardly moves has no direction to stretch along, and normalising
                // its velocity would give NaN, so it is drawn as a plain billboard.
                if (e->stretch > 0.0f && glm::length(p.velocity) > 1e-3f) {
                    // A streak along the velocity, as wide as the particle, facing the camera.
                    const Vec3 along = p.velocity * e->stretch * 0.5f;
                    // At right angles to both the motion and the line to the eye, which turns the
                    // flat streak towards the viewer.
                    Vec3 side = glm::cross(along, eye - p.position);
                    const float len = glm::length(side);
                    // Seen straight along its path the cross product vanishes, so the camera's
                    // right axis stands in.
                    side = len > 1e-6f ? side / len * h : camRight * h;
                    // The centre moves back, so the streak trails the particle: with speed 10,
                    // stretch 0.1 and size 0.2 it runs from 0.1 ahead of the particle to 1.1
                    // behind.
                    quad(p.position - along, side, along + glm::normalize(along) * h, p.color);
                } else {
                    quad(p.position, camRight * h, camUp * h, p.color);
                }
                ++stats_.particles;
            });
        }
        // Everything before this index, decals included, is alpha-blended; everything after it is
        // additive.
        if (pass == 0) blendedEnd = d.sprites.size();
    }
    if (!d.sprites.empty()) {
        glUseProgram(d.spriteProgram);
        glUniformMatrix4fv(d.pu.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3fv(d.pu.eye, 1, glm::value_ptr(eye));
        setLook(d.pu.sky, d.pu.horizon, d.pu.ground, d.pu.fogColor, d.pu.fogDensity, d.pu.exposure,
                look);
        glBindVertexArray(d.spriteVao);
        glBindBuffer(GL_ARRAY_BUFFER, d.spriteVbo);
        // Fresh storage again, so the driver need not wait for draws that still read the last
        // frame's quads.
        glBufferData(GL_ARRAY_BUFFER, kMaxSprites * 6 * sizeof(SpriteVertex), nullptr,
                     GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0,
                        static_cast<GLsizeiptr>(d.sprites.size() * sizeof(SpriteVertex)),
                        d.sprites.data());
        // Decals and streaks may face either way, and their winding is not controlled.
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Sprites are still hidden by meshes in front of them, but they must not hide each other
        // with the transparent parts of their quads.
        glDepthMask(GL_FALSE);
        if (blendedEnd > 0) {
            // Decals sit on their surface: pulled towards the camera so they win the depth test.
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Blended particles share this draw call and so get the same pull towards the camera.
            glPolygonOffset(-1.0f, -4.0f);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glUniform1i(d.pu.additive, 0);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(blendedEnd));
            glDisable(GL_POLYGON_OFFSET_FILL);
            ++stats_.drawCalls;
        }
        if (d.sprites.size() > blendedEnd) {
            // The shader has already multiplied colour by alpha and falloff, so the result is
            // simply added. Sums do not depend on order, so these need no sorting.
            glBlendFunc(GL_ONE, GL_ONE);
            glUniform1i(d.pu.additive, 1);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(blendedEnd),
                         static_cast<GLsizei>(d.sprites.size() - blendedEnd));
            ++stats_.drawCalls;
        }
        // Puts back what the frame's other passes and the caller's next depth clear count on.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
    }
    // Shadow draws are counted apart until here, so drawCalls becomes the total for the frame.
    stats_.drawCalls += stats_.shadowDrawCalls;
    // Keeps later buffer binds elsewhere from changing the last vertex array used.
    glBindVertexArray(0);
    return true;
}

}  // namespace engine
