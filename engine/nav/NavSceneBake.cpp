/*
 * Turns a scene description into a navigation mesh. bakeSceneNavMesh reads the scene's navigation
 * settings, has collectNavGeometry gather world-space boxes, triangles and seeds from the
 * colliders of active objects on walkable layers, and passes geometry and settings to buildOrLoad.
 * Each step appends to one list of problems, and an error in that list stops the bake before the
 * next step. A process-wide default layer mask is also kept here, readable and settable from any
 * thread.
 */
#include "engine/nav/NavSceneBake.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <string>

#include "engine/core/AssetPath.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/SceneSettingsJson.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/mesh/ObjReader.h"

namespace engine {

namespace {
// Relaxed order is enough for a lone value: a reader gets the old or the new mask whole. Setting
// it publishes no other data to that reader.
std::atomic<std::uint32_t> gDefaultWalkableLayers{layers::kDefaultRaycast};
}  // namespace

std::uint32_t defaultNavWalkableLayers() { return gDefaultWalkableLayers.load(std::memory_order_relaxed); }

void setDefaultNavWalkableLayers(std::uint32_t mask) {
    gDefaultWalkableLayers.store(mask, std::memory_order_relaxed);
}

namespace {

// Names the field by its path in the settings: key "cellSize" gives "navigation.cellSize", and an
// empty key gives "navigation" for a problem with the object as a whole.
AssetProblem settingsProblem(const SceneDescription& scene, std::string key, std::string message,
                             ProblemSeverity severity = ProblemSeverity::Error) {
    AssetProblem p;
    p.severity = severity;
    p.file = scene.file;
    p.component = "settings";
    p.field = "navigation" + (key.empty() ? std::string() : "." + key);
    p.message = std::move(message);
    return p;
}

// A non-number leaves out alone, but a number is written before the finite test, so out may hold
// infinity or NaN when this returns false. Callers must not use it then.
bool finiteFloat(const json::Value& v, float& out) {
    if (!v.isNumber()) return false;
    out = v.asFloat();
    return std::isfinite(out);
}

// The size test comes first and keeps i within the three components. When an element fails, the
// ones before it have already been written to out.
bool readVec3(const json::Value& j, Vec3& out) {
    if (!j.isArray() || j.size() != 3) return false;
    int i = 0;
    for (json::Value e : j)
        if (!finiteFloat(e, out[i++])) return false;
    return true;
}

// A plain field's value from the file, or the fallback when the file leaves it out.
template <class T>
T fieldOr(const ComponentDesc& c, std::string_view name, T fallback) {
    const FieldValue* v = c.find(name);
    // Only the first element counts, and it must hold exactly T: a field holding an int does not
    // satisfy a request for a bool, and the fallback is returned.
    if (!v || v->elements.empty()) return fallback;
    if (const T* p = std::get_if<T>(&v->elements.front())) return *p;
    return fallback;
}

// Keeps the elements that hold T, in file order. A missing field gives an empty vector, the same
// as an empty array.
template <class T>
std::vector<T> arrayField(const ComponentDesc& c, std::string_view name) {
    std::vector<T> out;
    const FieldValue* v = c.find(name);
    if (!v) return out;
    out.reserve(v->elements.size());
    for (const ElementValue& e : v->elements)
        if (const T* p = std::get_if<T>(&e)) out.push_back(*p);
    return out;
}

}  // namespace

// Starts from the defaults and overwrites what the scene names, so a scene without a "navigation"
// entry gets the defaults and no problem. A bad value is reported and reading goes on, so one call
// can report several mistakes.
NavSceneOptions readNavSceneOptions(const SceneDescription& scene, AssetProblems& problems) {
    NavSceneOptions options;
    const json::Value nav = sceneSettingsJson(scene.settings).find("navigation");
    if (!nav.valid()) return options;
    if (!nav.isObject()) {
        problems.push_back(settingsProblem(scene, "", "expected an object"));
        return options;
    }

    // Each row ties a JSON key to the float member it fills, so a new float setting needs just one
    // more row here.
    NavBuildSettings& b = options.build;
    struct NumberKey {
        const char* name;
        float NavBuildSettings::*member;
    };
    static const NumberKey kNumbers[] = {
        {"agentRadius", &NavBuildSettings::agentRadius},
        {"agentHeight", &NavBuildSettings::agentHeight},
        {"agentMaxClimb", &NavBuildSettings::agentMaxClimb},
        {"maxSlope", &NavBuildSettings::maxSlope},
        {"cellSize", &NavBuildSettings::cellSize},
        {"cellHeight", &NavBuildSettings::cellHeight},
        {"minRegionArea", &NavBuildSettings::minRegionArea},
        {"mergeRegionArea", &NavBuildSettings::mergeRegionArea},
        {"maxEdgeLength", &NavBuildSettings::maxEdgeLength},
        {"maxEdgeError", &NavBuildSettings::maxEdgeError},
        {"detailSampleDistance", &NavBuildSettings::detailSampleDistance},
        {"detailSampleMaxError", &NavBuildSettings::detailSampleMaxError},
    };
    // The list may arrive with the caller's entries in it; the size at entry tells those apart
    // from what this call adds.
    const std::size_t before = problems.size();
    for (const json::Value value : nav) {
        const std::string key(value.key());
        // JSON has no comments, so these keys are left free for notes in the scene file.
        if (key.starts_with("//") || key == "comment") continue;
        bool known = false;
        for (const NumberKey& n : kNumbers) {
            if (key != n.name) continue;
            known = true;
            if (!finiteFloat(value, b.*n.member))
                problems.push_back(settingsProblem(scene, key, "expected a number"));
        }
        if (known) continue;
        if (key == "bake") {
            if (value.isBool())
                options.bake = value.asBool();
            else
                problems.push_back(settingsProblem(scene, key, "expected true or false"));
        } else if (key == "maxVertsPerPoly" || key == "tileSize") {
            // The range is tested before narrowing: 3000000000 is an integer but exceeds INT_MAX
            // (2147483647), so it is reported instead of being cut down to another value.
            if (value.isInteger() && value.asInt64() >= INT_MIN && value.asInt64() <= INT_MAX)
                (key == "tileSize" ? b.tileSize : b.maxVertsPerPoly) =
                    static_cast<int>(value.asInt64());
            else
                problems.push_back(settingsProblem(scene, key, "expected an integer"));
        } else if (key == "partition") {
            const std::string_view s = value.str();
            if (s == "Watershed")
                b.partition = NavPartition::Watershed;
            else if (s == "Monotone")
                b.partition = NavPartition::Monotone;
            else if (s == "Layers")
                b.partition = NavPartition::Layers;
            else
                problems.push_back(settingsProblem(
                    scene, key, "expected \"Watershed\", \"Monotone\" or \"Layers\""));
        } else if (key == "walkableLayers") {
            // The mask is built aside and assigned when the whole array is good, so one bad entry
            // leaves the earlier mask in place. [0, 3] selects layers 0 and 3; an empty array
            // gives 0, and collectNavGeometry then skips every object.
            std::uint32_t mask = 0;
            bool ok = value.isArray();
            if (ok)
                for (const json::Value l : value) {
                    if (!l.isInteger() || l.asInt64() < 0 || l.asInt64() >= layers::kCount) {
                        ok = false;
                        break;
                    }
                    mask |= layers::bit(static_cast<int>(l.asInt64()));
                }
            if (ok)
                options.walkableLayers = mask;
            else
                problems.push_back(
                    settingsProblem(scene, key, "expected an array of layer numbers 0..31"));
        } else if (key == "seeds") {
            // All or nothing, like the layers: a single malformed point keeps the whole list out
            // of the options.
            bool ok = value.isArray();
            std::vector<Vec3> seeds;
            if (ok)
                for (const json::Value s : value) {
                    Vec3 p;
                    if (!readVec3(s, p)) {
                        ok = false;
                        break;
                    }
                    seeds.push_back(p);
                }
            if (ok)
                options.seeds = std::move(seeds);
            else
                problems.push_back(
                    settingsProblem(scene, key, "expected an array of [x, y, z] points"));
        } else {
            // A warning, not an error, so a misspelt or unfamiliar key does not stop the bake.
            problems.push_back(settingsProblem(scene, key, "unknown navigation setting (ignored)",
                                               ProblemSeverity::Warning));
        }
    }
    // Limits on the settings as a set are tested after the single values have been read without a
    // problem.
    if (problems.size() == before)
        if (std::string why = validateNavBuildSettings(b); !why.empty())
            problems.push_back(settingsProblem(scene, "", why));
    return options;
}

// Works in two passes: the first resolves world transforms and active state for the objects, the
// second turns their colliders into geometry. An unreadable mesh file skips that one component,
// but geometry that is refused ends the collection with a problem recorded, and the seeds are not
// added then.
void collectNavGeometry(const SceneDescription& scene, const std::filesystem::path& assetsRoot,
                        const NavSceneOptions& options, NavGeometry& geometry,
                        AssetProblems& problems) {
    const TypeRegistry& registry = TypeRegistry::instance();
    const TypeInfo* boxType = registry.find("BoxCollider");
    const TypeInfo* meshType = registry.find("MeshCollider");
    if (!boxType && !meshType) return;

    const std::size_t n = scene.objects.size();
    // Rotation and scale are carried beside the matrix because a box needs them separately, and a
    // matrix mixing rotation with uneven scale may hold shear that cannot be split back into the
    // two.
    std::vector<Mat4> toWorld(n, Mat4(1.0f));
    std::vector<Quat> rotation(n, kQuatIdentity);
    std::vector<Vec3> scale(n, Vec3(1.0f));
    std::vector<char> active(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const ObjectDesc& o = scene.objects[i];
        const Mat4 local = math::trs(o.position, o.rotation, o.scale);
        // Objects are depth first, so a parent always comes before its children.
        if (o.parent >= 0 && static_cast<std::size_t>(o.parent) < i) {
            const auto p = static_cast<std::size_t>(o.parent);
            toWorld[i] = toWorld[p] * local;
            rotation[i] = glm::normalize(rotation[p] * o.rotation);
            // Scales multiply per axis: a parent of (2, 1, 1) and a child of (1, 3, 1) give (2, 3,
            // 1).
            scale[i] = scale[p] * o.scale;
            // An inactive parent switches off its whole subtree, since each child takes its
            // parent's result.
            active[i] = active[p] && o.active;
        } else {
            // A parent index that is negative or not before the object itself lands here, and the
            // object is treated as a root.
            toWorld[i] = local;
            rotation[i] = glm::normalize(o.rotation);
            scale[i] = o.scale;
            active[i] = o.active;
        }
    }

    for (std::size_t i = 0; i < n; ++i) {
        const ObjectDesc& o = scene.objects[i];
        if (!active[i] || scene.isTemplateObject(static_cast<int>(i))) continue;
        // The range is tested before layers::bit, so a layer number outside the mask is skipped
        // and not turned into a bit.
        if (o.layer < 0 || o.layer >= layers::kCount ||
            !(options.walkableLayers & layers::bit(o.layer)))
            continue;
        for (const ComponentDesc& c : o.components) {
            // Triggers are left out because they do not block or carry anything. The null test
            // comes first, as c.type is used below.
            if (!c.type || !c.enabled || fieldOr(c, "isTrigger", false)) continue;
            auto problem = [&](std::string message) {
                AssetProblem p;
                p.file = scene.file;
                p.objectPath = scene.pathOf(static_cast<int>(i));
                p.component = c.type->name;
                p.message = std::move(message);
                return p;
            };
            if (boxType && c.type->isA(*boxType)) {
                const Vec3 center = fieldOr(c, "center", Vec3(0.0f));
                const Vec3 size = fieldOr(c, "size", Vec3(1.0f));
                NavBox box;
                box.center = math::transformPoint(toWorld[i], center);
                // A negative scale mirrors the box, which leaves its shape the same, so the
                // absolute value serves. Size (2, 1, 4) with scale (1, -3, 0.5) gives half extents
                // (1, 1.5, 1).
                box.halfExtents = glm::abs(size * scale[i]) * 0.5f;
                box.rotation = rotation[i];
                const Vec3 h = box.halfExtents;
                // Non-finite extents match neither this case nor the next and go on to addBox.
                if (std::isfinite(h.x) && std::isfinite(h.y) && std::isfinite(h.z) && h.y <= 0.0f &&
                    h.x > 0.0f && h.z > 0.0f) {
                    // A flat box (a plane's collider): its one face is the floor.
                    auto corner = [&](float sx, float sz) {
                        return box.center + box.rotation * Vec3(sx * h.x, 0.0f, sz * h.z);
                    };
                    // Wound so that the normal follows the box's own +Y. With half extents of 1
                    // and no rotation, the first triangle's edges (0, 0, 2) and (2, 0, 2) have the
                    // cross product (0, 4, 0). Reversing the order would turn the floor face down.
                    const Vec3 quad[4] = {corner(-1, -1), corner(-1, 1), corner(1, 1),
                                          corner(1, -1)};
                    const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
                    geometry.addTriangles(quad, idx);
                    continue;
                }
                // Reached when the width or depth is zero, as with size (0, 2, 4), whose top face
                // has no area. It is a warning, so the remaining colliders are still collected.
                if (std::isfinite(h.x) && std::isfinite(h.y) && std::isfinite(h.z) &&
                    (h.x <= 0.0f || h.y < 0.0f || h.z <= 0.0f)) {
                    AssetProblem p =
                        problem("has no area to walk on (size " + std::to_string(size.x) + ", " +
                                std::to_string(size.y) + ", " + std::to_string(size.z) +
                                "); left out of the navigation mesh");
                    p.severity = ProblemSeverity::Warning;
                    p.field = "size";
                    problems.push_back(std::move(p));
                    continue;
                }
                if (!geometry.addBox(box)) {
                    problems.push_back(problem("cannot be walked on: " + geometry.error()));
                    return;
                }
            } else if (meshType && c.type->isA(*meshType)) {
                // A named mesh file takes precedence; inline vertices and indices are read only
                // when the name is empty.
                const std::string mesh = fieldOr(c, "mesh", std::string());
                if (!mesh.empty()) {
                    TriangleMesh file;
                    std::string error;
                    const std::optional<std::filesystem::path> path =
                        findAssetFile(assetsRoot, mesh, error);
                    // The path is tested first, so readObj runs with a resolved path, and error
                    // holds the message of whichever step failed.
                    if (!path || !readObj(*path, file, &error)) {
                        AssetProblem p = problem(error);
                        p.field = "mesh";
                        problems.push_back(std::move(p));
                        continue;
                    }
                    if (!geometry.addTriangles(file.vertices, file.indices, toWorld[i])) {
                        problems.push_back(problem(geometry.error()));
                        return;
                    }
                } else {
                    const std::vector<Vec3> vertices = arrayField<Vec3>(c, "vertices");
                    const std::vector<int> ints = arrayField<int>(c, "indices");
                    std::vector<std::uint32_t> indices;
                    bool ok = true;
                    for (int k : ints) {
                        // The cast turns -1 into 4294967295, so the sign is remembered here. When
                        // ok is false, the test below stops before addTriangles sees the indices.
                        ok = ok && k >= 0;
                        indices.push_back(static_cast<std::uint32_t>(k));
                    }
                    if (!ok || !geometry.addTriangles(vertices, indices, toWorld[i])) {
                        AssetProblem p = problem(ok ? geometry.error() : "a negative index");
                        p.field = "indices";
                        problems.push_back(std::move(p));
                        return;
                    }
                }
            }
        }
    }
    // Seeds go in as the settings give them, with no object transform applied.
    for (const Vec3& seed : options.seeds) geometry.addSeed(seed);
}

NavSceneBake bakeSceneNavMesh(const SceneDescription& scene,
                              const std::filesystem::path& assetsRoot, NavMeshCache* cache,
                              AssetProblems& problems) {
    NavSceneBake out;
    // Stands for the cases where no build runs: baking switched off, an error found, or no
    // geometry.
    out.result.status = NavBuildStatus::NoWalkableSurface;
    // Problems are gathered aside so that hasErrors judges this bake alone; errors already in the
    // caller's list do not stop it.
    AssetProblems found;
    const NavSceneOptions options = readNavSceneOptions(scene, found);
    out.bake = options.bake;
    if (options.bake && !hasErrors(found)) {
        NavGeometry geometry;
        collectNavGeometry(scene, assetsRoot, options, geometry, found);
        out.hasGeometry = !geometry.empty();
        if (out.hasGeometry && !hasErrors(found)) {
            out.result = buildOrLoad(geometry, options.build, cache);
            const NavBuildStatus s = out.result.status;
            // Finding nothing walkable is an ordinary outcome and goes unreported here. Other
            // failures become a warning.
            if (s != NavBuildStatus::Ok && s != NavBuildStatus::NoWalkableSurface) {
                AssetProblem p = settingsProblem(scene, "",
                                                 "the navigation mesh was not built (" +
                                                     std::string(navBuildStatusName(s)) +
                                                     "): " + out.result.message,
                                                 ProblemSeverity::Warning);
                // The failure belongs to the build and not to one setting, so the labels set by
                // settingsProblem are removed.
                p.component.clear();
                p.field.clear();
                found.push_back(std::move(p));
            }
        }
    }
    // Reached on every path, so settings problems are handed over even when baking is off.
    problems.insert(problems.end(), found.begin(), found.end());
    return out;
}

}  // namespace engine
