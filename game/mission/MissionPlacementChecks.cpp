/*
 * Tests where a scene description puts player starts and enemies against a navigation mesh baked
 * from that same description. checkMissionPlacements finds the GameStat, bakes the mesh, turns
 * local transforms into world positions and walks the missions, with missionEnemies supplying the
 * enemies to test for each. Objects are addressed by their index in d.objects, and the per-object
 * vectors share that indexing, so the description must not change during a run. Problems go to the
 * caller's list through report, and a bad placement does not end the run.
 */
#include "game/mission/MissionPlacementChecks.h"

#include <map>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavSceneBake.h"
#include "game/mission/MissionChecks.h"

namespace game {

using namespace engine;

namespace {

// Names that components look objects up by (the mission controller, the player body, the
// weapons, the NPC registry).
constexpr const char* kNamesFoundByName[] = {"Scripts", "FPS Player", "FPS Weapons", "NPC Manager"};

// The index is not checked, so callers rule out negative indices and null links first.
const ObjectDesc& object(const SceneDescription& d, int o) {
    return d.objects[static_cast<std::size_t>(o)];
}

// An element that holds no link becomes an empty ObjectLink instead of being dropped, so out[i]
// still belongs to element i; checkMissionPlacements pairs two lists by that index. An absent
// field gives an empty vector.
std::vector<ObjectLink> links(const ComponentDesc& c, std::string_view field) {
    std::vector<ObjectLink> out;
    if (const FieldValue* v = c.find(field))
        for (const ElementValue& e : v->elements)
            out.push_back(std::holds_alternative<ObjectLink>(e) ? std::get<ObjectLink>(e)
                                                                : ObjectLink{});
    return out;
}

// One pass is enough because a parent's matrix is ready before its children need it. With a parent
// at x = 10 and a child at local x = 2, neither rotated nor scaled, the child comes out at x = 12.
std::vector<Vec3> worldPositions(const SceneDescription& d) {
    std::vector<Mat4> toWorld(d.objects.size(), Mat4(1.0f));
    std::vector<Vec3> out(d.objects.size(), Vec3(0.0f));
    for (std::size_t i = 0; i < d.objects.size(); ++i) {
        const ObjectDesc& o = d.objects[i];
        const Mat4 local = math::trs(o.position, o.rotation, o.scale);
        // Depth first: a parent comes before its children.
        toWorld[i] = o.parent >= 0 && static_cast<std::size_t>(o.parent) < i
                         ? toWorld[static_cast<std::size_t>(o.parent)] * local
                         : local;
        // Column 3 of the matrix holds the translation, which is the world position of the
        // object's origin.
        out[i] = Vec3(toWorld[i][3]);
    }
    return out;
}

// A negative o means that the problem belongs to no object, and leaves objectPath empty.
void report(const SceneDescription& d, AssetProblems& problems, ProblemSeverity severity, int o,
            std::string component, std::string field, std::string message) {
    AssetProblem p;
    p.severity = severity;
    p.file = d.file;
    p.objectPath = o >= 0 ? d.pathOf(o) : std::string();
    p.component = std::move(component);
    p.field = std::move(field);
    p.message = std::move(message);
    problems.push_back(std::move(p));
}

// snprintf cuts the text at the buffer's size, so huge coordinates shorten the message instead of
// overrunning it. (1, 0.5, -3.25) gives "(1.00, 0.50, -3.25)".
std::string describe(Vec3 p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x),
                  static_cast<double>(p.y), static_cast<double>(p.z));
    return buf;
}

// The map keeps the first object of each name, and later ones are reported against it: three
// objects named "Scripts" give two errors, both pointing at the first.
void checkSharedNames(const SceneDescription& d, AssetProblems& problems) {
    std::map<std::string, int> first;
    for (int o = 0; o < static_cast<int>(d.objects.size()); ++o) {
        if (d.isTemplateObject(o)) continue;
        for (const char* name : kNamesFoundByName) {
            if (object(d, o).name != name) continue;
            const auto [it, inserted] = first.emplace(name, o);
            if (!inserted)
                report(d, problems, ProblemSeverity::Error, o, "", "",
                       std::string("a second object named \"") + name + "\" (the first is " +
                           d.pathOf(it->second) + "): a lookup by that name would find either");
        }
    }
}

}  // namespace

// Searches breadth first: shown starts with the mission object and grows by the waves that counted
// enemies release. A negative mission or an unregistered Die type gives an empty result. A mission
// with two active enemies that have health components, one of them releasing a wave of three more
// such enemies, gives five.
MissionEnemies missionEnemies(const SceneDescription& d, int mission) {
    MissionEnemies out;
    const TypeInfo* dieType = TypeRegistry::instance().find("Die");
    if (!dieType || mission < 0) return out;
    const int n = static_cast<int>(d.objects.size());
    // Death handlers reached by a bound DieFunction call, by object.
    std::vector<char> bound(d.objects.size(), 0);
    // Collected up front because a binding may sit on a different object from the handler it
    // calls. The target is range-checked before it indexes bound.
    for (const ObjectDesc& o : d.objects)
        for (const ComponentDesc& c : o.components)
            for (const FieldValue& v : c.fields) {
                if (c.fieldInfo(v).kind != FieldKind::Event) continue;
                for (const ElementValue& e : v.elements)
                    if (const auto* list = std::get_if<std::vector<BindingDesc>>(&e))
                        for (const BindingDesc& b : *list)
                            if (b.operation == "DieFunction" && b.component == "Die" &&
                                b.target >= 0 && b.target < n)
                                bound[static_cast<std::size_t>(b.target)] = 1;
            }
    // Types derived from Die count as death handlers too; the first match on the object is used.
    auto handler = [&](int o) -> const ComponentDesc* {
        for (const ComponentDesc& c : object(d, o).components)
            if (c.type && c.type->isA(*dieType)) return &c;
        return nullptr;
    };
    // Everything from `o` up to `top` (not included) is supplied active.
    auto activeBelow = [&](int o, int top) {
        // The active flag of top itself is not read: a mission or wave root is switched on when it
        // is shown, so its stored state does not matter.
        for (; o >= 0 && o != top; o = object(d, o).parent)
            if (!object(d, o).active) return false;
        // False here means that the climb passed a root object without meeting top.
        return o == top;
    };
    // Unlike activeBelow this ignores active flags; top counts as under itself.
    auto under = [&](int o, int top) {
        for (; o >= 0; o = object(d, o).parent)
            if (o == top) return true;
        return false;
    };

    // The mission's objects show at once; a wave shows when an enemy that releases it dies.
    std::vector<char> counted(d.objects.size(), 0);
    std::vector<int> shown{mission};
    // Loops by index, and copies root, because push_back below may reallocate shown.
    for (std::size_t next = 0; next < shown.size(); ++next) {
        const int root = shown[next];
        for (int o = 0; o < n; ++o) {
            // The counted test also ends the search: an object releases its waves once, so waves
            // that name each other cannot loop for ever.
            if (counted[static_cast<std::size_t>(o)] || d.isTemplateObject(o) ||
                !activeBelow(o, root))
                continue;
            const ComponentDesc* die = handler(o);
            if (!die) continue;
            // A handler that nothing calls would never run, so its object must not raise the
            // total.
            const bool called = object(d, o).findComponent(kEnemyHealthType) ||
                                object(d, o).findComponent(kCharacterDamageType) ||
                                bound[static_cast<std::size_t>(o)];
            if (!called) continue;
            counted[static_cast<std::size_t>(o)] = 1;
            out.enemies.push_back(o);
            // A missing, empty or non-bool WaveFlag reads as false, and WaveOfEnemy is then
            // ignored.
            const FieldValue* flag = die->find("WaveFlag");
            const bool releases = flag && !flag->elements.empty() &&
                                  std::holds_alternative<bool>(flag->elements.front()) &&
                                  std::get<bool>(flag->elements.front());
            if (!releases) continue;
            for (const ObjectLink& wave : links(*die, "WaveOfEnemy"))
                if (!wave.isNull()) shown.push_back(wave.object);
        }
    }
    // NPC spawners shown with the mission or a released wave.
    std::vector<char> spawner(d.objects.size(), 0);
    // Runs once shown is complete, so spawners in late waves are found. The marks keep a spawner
    // lying under two roots from being added twice.
    for (int root : shown)
        for (int o = 0; o < n; ++o) {
            if (spawner[static_cast<std::size_t>(o)] || d.isTemplateObject(o) ||
                !activeBelow(o, root))
                continue;
            const ComponentDesc* s = object(d, o).findComponent(kNpcSpawnerType);
            if (!s) continue;
            spawner[static_cast<std::size_t>(o)] = 1;
            const std::vector<ObjectLink> t = links(*s, "npcTemplate");
            if (t.empty() || t[0].isNull() || !object(d, t[0].object).findComponent("Die") ||
                under(t[0].object, mission))
                continue;
            // One spawner with count 5 and another with no count add 6 together.
            const FieldValue* count = s->find("count");
            out.spawned += count && !count->elements.empty() &&
                                   std::holds_alternative<int>(count->elements.front())
                               ? std::get<int>(count->elements.front())
                               : 1;
        }
    return out;
}

void checkMissionPlacements(const SceneDescription& d, const std::filesystem::path& assetsRoot,
                            AssetProblems& problems) {
    int scripts = -1;
    const ComponentDesc* stat = nullptr;
    // Stops at the first GameStat outside a template; a scene without one gets no checks at all.
    for (int o = 0; o < static_cast<int>(d.objects.size()) && !stat; ++o) {
        if (d.isTemplateObject(o)) continue;
        if ((stat = object(d, o).findComponent("GameStat"))) scripts = o;
    }
    if (!stat) return;
    // Comes before the bake so that shared names are reported even when there is no mesh.
    checkSharedNames(d, problems);

    AssetProblems bakeProblems;
    const NavSceneBake bake = bakeSceneNavMesh(d, assetsRoot, nullptr, bakeProblems);
    std::optional<NavMesh> mesh;
    if (bake.hasMesh()) mesh = NavMesh::load(bake.result.data);
    if (!mesh) {
        // The loader reports the bake's own problems; here only that nothing can be checked.
        report(d, problems, ProblemSeverity::Warning, scripts, "GameStat", "",
               "the scene has no navigation mesh: spawn points and enemies are not checked");
        return;
    }
    const std::vector<Vec3> world = worldPositions(d);
    const std::vector<ObjectLink> spawns = links(*stat, "PlayerPositionOfLevels");
    for (std::size_t i = 0; i < spawns.size(); ++i) {
        if (spawns[i].isNull()) continue;
        const Vec3 p = world[static_cast<std::size_t>(spawns[i].object)];
        if (!mesh->isOnMesh(p))
            report(d, problems, ProblemSeverity::Error, spawns[i].object, "GameStat",
                   "PlayerPositionOfLevels",
                   "the spawn point of mission " + std::to_string(i) + " at " + describe(p) +
                       " is off the navigation mesh");
    }
    // Levels[i] goes with PlayerPositionOfLevels[i]. A shorter spawn list, a null entry or a spawn
    // off the mesh leaves start empty, and enemies then get only the on-mesh test, so one bad
    // spawn does not bring an error for each enemy.
    const std::vector<ObjectLink> levels = links(*stat, "Levels");
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // Where the mission's player starts, when that is on the mesh: every enemy must be
        // walkable to from there, or the mission cannot be finished.
        std::optional<Vec3> start;
        if (i < spawns.size() && !spawns[i].isNull()) {
            const Vec3 s = world[static_cast<std::size_t>(spawns[i].object)];
            if (mesh->isOnMesh(s)) start = s;
        }
        // An enemy in a wave shared by two missions is tested for both, since reachability depends
        // on the spawn point. Any path status other than Complete counts as unreachable.
        for (int enemy : missionEnemies(d, levels[i].object).enemies) {
            const Vec3 p = world[static_cast<std::size_t>(enemy)];
            if (!mesh->isOnMesh(p))
                report(d, problems, ProblemSeverity::Error, enemy, "Die", "",
                       "an enemy of mission " + std::to_string(i) + " at " + describe(p) +
                           " is off the navigation mesh: it cannot move, nor be walked to");
            else if (start && mesh->findPath(*start, p, NavMesh::kOnMeshHalfExtents).status !=
                                  NavPathStatus::Complete)
                report(d, problems, ProblemSeverity::Error, enemy, "Die", "",
                       "an enemy of mission " + std::to_string(i) + " at " + describe(p) +
                           " cannot be walked to from the mission's spawn point " +
                           describe(*start));
        }
    }
}

// Two parent steps lead from the file to the root: "assets/scenes/NAME" gives "assets/scenes",
// then "assets".
void checkMissionPlacementsInPlace(const SceneDescription& scene, AssetProblems& problems) {
    const std::filesystem::path file(scene.file);
    checkMissionPlacements(scene, file.parent_path().parent_path(), problems);
}

}  // namespace game
