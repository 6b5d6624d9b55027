// The glTF reader on the game's own models: what it makes of their shape, facing, skeleton and
// clips, and how it turns damaged files away.
#include <gtest/gtest.h>

#include <fstream>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Frustum.h"
#include "engine/render/Model.h"

namespace {

using namespace engine;

const std::filesystem::path kModels = std::filesystem::path(SORTIE_SOURCE_DIR) / "assets/models";

std::shared_ptr<const Model> load(const std::string& name) {
    std::string error;
    auto m = loadModel(kModels / name, error);
    EXPECT_TRUE(m) << error;
    return m;
}

TEST(Model, ACrateIsAUnitBoxWithItsTexturesAndANormalMap) {
    auto m = load("crate.glb");
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->bounds.min.x, -0.5f, 1e-4f);
    EXPECT_NEAR(m->bounds.max.y, 0.5f, 1e-4f);
    EXPECT_NEAR(m->bounds.max.z, 0.5f, 1e-4f);
    EXPECT_EQ(m->indices.size(), 36u);
    ASSERT_EQ(m->materials.size(), 1u);
    const ModelMaterial& mat = m->materials[0];
    ASSERT_GE(mat.baseColorTexture, 0);
    ASSERT_GE(mat.normalTexture, 0);
    const ModelTexture& t = m->textures[static_cast<std::size_t>(mat.baseColorTexture)];
    EXPECT_EQ(t.rgba.size(), static_cast<std::size_t>(t.width * t.height * 4));
    EXPECT_FALSE(mat.doubleSided);  // back faces are culled
}

// The renderer culls with glTF's counter-clockwise front faces through a left-handed projection
// of the mirrored data: seen in our (left-handed) axes, the corners of a front face turn the
// other way round its outward normal.
TEST(Model, FacesKeepTheWindingTheRendererCulls) {
    auto m = load("crate.glb");
    ASSERT_TRUE(m);
    for (std::size_t i = 0; i < m->indices.size(); i += 3) {
        const ModelVertex& a = m->vertices[m->indices[i]];
        const ModelVertex& b = m->vertices[m->indices[i + 1]];
        const ModelVertex& c = m->vertices[m->indices[i + 2]];
        const Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        EXPECT_LT(glm::dot(n, a.normal), 0.0f) << "triangle " << i / 3;
        // Outward: the normal points away from the box's centre.
        EXPECT_GT(glm::dot(a.normal, a.position), 0.0f) << "triangle " << i / 3;
    }
}

TEST(Model, ASoldierFacesForwardWithHisRifleInTheRightHand) {
    auto m = load("soldier_enemy.glb");
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->bounds.min.y, 0.0f, 0.02f);  // feet on the ground
    EXPECT_GT(m->bounds.max.y, 1.75f);
    EXPECT_LT(m->bounds.max.y, 1.95f);
    // The muzzle is the vertex furthest ahead: in front (+z) and on the right (+x).
    const ModelVertex* front = &m->vertices[0];
    for (const ModelVertex& v : m->vertices)
        if (v.position.z > front->position.z) front = &v;
    EXPECT_GT(front->position.z, 0.4f);
    EXPECT_GT(front->position.x, 0.1f);
}

TEST(Model, ASoldierHasItsSkeletonAndEveryAnimatorStateAsAClip) {
    auto m = load("soldier_enemy.glb");
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->skinned());
    EXPECT_LE(m->joints.size(), static_cast<std::size_t>(Model::kMaxJoints));
    for (std::size_t i = 0; i < m->joints.size(); ++i)
        EXPECT_LT(m->joints[i].parent, static_cast<int>(i))
            << m->joints[i].name << ": parents come first";
    for (const char* clip : {"idle", "walk", "run", "attack", "hit", "death", "Idle", "DEATH"}) {
        const ModelAnimation* a = m->animation(clip);
        ASSERT_TRUE(a) << clip;
        EXPECT_GT(a->duration, 0.0f) << clip;
    }
    EXPECT_EQ(m->animation("dance"), nullptr);
    for (const ModelVertex& v : m->vertices) {
        EXPECT_NEAR(v.weights.x + v.weights.y + v.weights.z + v.weights.w, 1.0f, 1e-4f);
        for (std::uint8_t j : v.joints) EXPECT_LT(j, m->joints.size());
    }
}

// Where the skinned vertices of `m` end up, posed by `clip` at `seconds`.
std::vector<Vec3> posed(const Model& m, const ModelAnimation* clip, float seconds) {
    std::vector<Mat4> bones(m.joints.size());
    m.pose(clip, seconds, bones);
    std::vector<Vec3> out;
    for (const ModelVertex& v : m.vertices) {
        Mat4 s(0.0f);
        for (int k = 0; k < 4; ++k) s += bones[v.joints[k]] * v.weights[k];
        out.push_back(Vec3(s * Vec4(v.position, 1.0f)));
    }
    return out;
}

TEST(Model, TheRestPoseLeavesTheBindPoseAndDeathLaysTheBodyDown) {
    auto m = load("soldier_enemy.glb");
    ASSERT_TRUE(m);
    const std::vector<Vec3> rest = posed(*m, nullptr, 0.0f);
    for (std::size_t i = 0; i < rest.size(); ++i)
        ASSERT_NEAR(glm::distance(rest[i], m->vertices[i].position), 0.0f, 1e-3f) << "vertex " << i;

    auto top = [](const std::vector<Vec3>& vs) {
        float y = -1e9f;
        for (const Vec3& v : vs) y = std::max(y, v.y);
        return y;
    };
    const ModelAnimation* death = m->animation("death");
    ASSERT_TRUE(death);
    EXPECT_GT(top(posed(*m, death, 0.0f)), 1.7f);
    EXPECT_LT(top(posed(*m, death, death->duration)), 0.9f);
    // Past the end the clip holds its last pose.
    EXPECT_FLOAT_EQ(top(posed(*m, death, death->duration + 5.0f)),
                    top(posed(*m, death, death->duration)));
    // A walk moves the legs: some vertex is well away from where it stands at rest.
    const std::vector<Vec3> step = posed(*m, m->animation("walk"), 0.0f);
    float most = 0.0f;
    for (std::size_t i = 0; i < step.size(); ++i)
        most = std::max(most, glm::distance(step[i], rest[i]));
    EXPECT_GT(most, 0.1f);
}

TEST(Model, DamagedFilesAreTurnedAwayWithTheirName) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "render-models";
    std::filesystem::create_directories(dir);
    std::ifstream in(kModels / "crate.glb", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty.glb", ""},
        {"text.glb", "{\"asset\": {\"version\": \"2.0\"}}"},
        {"truncated.glb", whole.substr(0, whole.size() / 2)},
        {"header-only.glb", whole.substr(0, 20)},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
        std::string error;
        EXPECT_EQ(loadModel(dir / c.name, error), nullptr) << c.name;
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(loadModel(dir / "missing.glb", error), nullptr);
    EXPECT_NE(error.find("missing.glb"), std::string::npos);
}

TEST(Model, TheCacheReadsOnlyUnderItsRootAndRemembersFailures) {
    ModelCache cache(std::filesystem::path(SORTIE_SOURCE_DIR) / "assets");
    auto crate = cache.get("models/crate.glb");
    ASSERT_TRUE(crate);
    EXPECT_EQ(cache.get("models/crate.glb"), crate);  // loaded once
    for (const char* path : {"../assets/models/crate.glb", "models/../../assets/models/crate.glb",
                             "/etc/passwd", "", "models/none.glb"})
        EXPECT_EQ(cache.get(path), nullptr) << path;
}

TEST(Frustum, KeepsWhatTheCameraSeesAndDropsTheRest) {
    // A camera at the origin looking along +z, 60 degrees, clip 0.3 to 100.
    const Mat4 vp = glm::perspectiveLH_NO(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 100.0f);
    const Frustum f(vp);
    struct Case {
        Vec3 centre;
        bool seen;
    };
    const Case cases[] = {
        {{0, 0, 10}, true},    {{0, 0, -10}, false},  // ahead, behind
        {{40, 0, 10}, false},  {{0, 30, 10}, false},  // far to the side, far above
        {{0, 0, 150}, false},  {{0, 0, 0.1f}, true},  // past the far plane, straddling the near
        {{6.2f, 0, 10}, true},                        // poking in at the right edge
    };
    for (const Case& c : cases) {
        const Aabb box{c.centre - Vec3(0.5f), c.centre + Vec3(0.5f)};
        EXPECT_EQ(f.intersectsBox(box), c.seen)
            << c.centre.x << "," << c.centre.y << "," << c.centre.z;
        EXPECT_EQ(f.intersectsSphere(c.centre, 0.5f), c.seen)
            << c.centre.x << "," << c.centre.y << "," << c.centre.z;
    }
    // A moved box is bounded where it went, rotated boxes included.
    const Aabb unit{Vec3(-0.5f), Vec3(0.5f)};
    const Mat4 m = glm::rotate(glm::translate(Mat4(1.0f), Vec3(0, 0, -10)), glm::radians(45.0f),
                               Vec3(0, 1, 0));
    const Aabb moved = unit.transformed(m);
    EXPECT_NEAR(moved.max.x, 0.7071f, 1e-3f);
    EXPECT_NEAR(moved.centre().z, -10.0f, 1e-4f);
    EXPECT_FALSE(f.intersectsBox(moved));
}

}  // namespace
