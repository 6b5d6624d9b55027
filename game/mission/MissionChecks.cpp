/*
 * Checks a scene description, without creating the scene, for mission data that would miscount
 * kills or lose mission events. checkMissionScene runs checkController for each GameStat outside
 * the templates, then checkDeaths once for the whole scene. Both find components through
 * componentsOfType, which yields index pairs, and the mission lists are read through links and
 * ints, which keep one output per field element. Findings go through a single Reporter into the
 * caller's problem list. A bad entry doesn't stop the pass, so one run can report many problems.
 */
#include "game/mission/MissionChecks.h"

#include <string>
#include <utility>
#include <vector>

namespace game {

using namespace engine;

namespace {

// Holds indices into the scene's objects and into that object's components. componentAt uses both
// without a check, so pass it only pairs that componentsOfType returned.
struct Found {
    int object = -1;
    int component = -1;
};

// Matches the named type and the types derived from it. A name the registry doesn't know gives an
// empty list, the same answer as a scene without such components.
std::vector<Found> componentsOfType(const SceneDescription& d, std::string_view type, bool withTemplates) {
    std::vector<Found> out;
    const TypeInfo* wanted = TypeRegistry::instance().find(type);
    if (!wanted) return out;
    for (int o = 0; o < static_cast<int>(d.objects.size()); ++o) {
        if (!withTemplates && d.isTemplateObject(o)) continue;
        const auto& comps = d.objects[static_cast<std::size_t>(o)].components;
        for (int c = 0; c < static_cast<int>(comps.size()); ++c)
            if (comps[static_cast<std::size_t>(c)].type && comps[static_cast<std::size_t>(c)].type->isA(*wanted))
                out.push_back({o, c});
    }
    return out;
}

const ComponentDesc& componentAt(const SceneDescription& d, Found f) {
    return d.objects[static_cast<std::size_t>(f.object)].components[static_cast<std::size_t>(f.component)];
}

// An element that isn't an object link becomes a null link instead of being dropped, so entry i
// here stays entry i of the field and lists can be compared by index.
std::vector<ObjectLink> links(const ComponentDesc& c, std::string_view field) {
    std::vector<ObjectLink> out;
    if (const FieldValue* v = c.find(field))
        for (const ElementValue& e : v->elements)
            out.push_back(std::holds_alternative<ObjectLink>(e) ? std::get<ObjectLink>(e) : ObjectLink{});
    return out;
}

// A 0 takes the place of an element that isn't an int, again to keep positions.
std::vector<int> ints(const ComponentDesc& c, std::string_view field) {
    std::vector<int> out;
    if (const FieldValue* v = c.find(field))
        for (const ElementValue& e : v->elements) out.push_back(std::holds_alternative<int>(e) ? std::get<int>(e) : 0);
    return out;
}

// Active in the hierarchy once the scene is made (its own flag and every parent's).
bool activeInHierarchy(const SceneDescription& d, int object) {
    for (int o = object; o >= 0; o = d.objects[static_cast<std::size_t>(o)].parent)
        if (!d.objects[static_cast<std::size_t>(o)].active) return false;
    return true;
}

// An object counts as under itself, so a component on the mission object belongs to that mission.
bool isUnder(const SceneDescription& d, int object, int root) {
    for (int o = object; o >= 0; o = d.objects[static_cast<std::size_t>(o)].parent)
        if (o == root) return true;
    return false;
}

// Keeps references only, so the scene and the problem list must both outlive it.
class Reporter {
public:
    Reporter(const SceneDescription& d, AssetProblems& problems) : d_(d), problems_(problems) {}
    void add(ProblemSeverity severity, int object, std::string component, std::string field, std::string message) {
        AssetProblem p;
        p.severity = severity;
        p.file = d_.file;
        p.objectPath = object >= 0 ? d_.pathOf(object) : std::string{};
        p.component = std::move(component);
        p.field = std::move(field);
        p.message = std::move(message);
        problems_.push_back(std::move(p));
    }
    void error(int object, std::string component, std::string field, std::string message) {
        add(ProblemSeverity::Error, object, std::move(component), std::move(field), std::move(message));
    }
    void warning(int object, std::string component, std::string field, std::string message) {
        add(ProblemSeverity::Warning, object, std::move(component), std::move(field), std::move(message));
    }

private:
    const SceneDescription& d_;
    AssetProblems& problems_;
};

void checkController(const SceneDescription& d, Found gs, Reporter& r) {
    const ObjectDesc& scripts = d.objects[static_cast<std::size_t>(gs.object)];
    const ComponentDesc& stat = componentAt(d, gs);
    if (scripts.name != "Scripts")
        r.error(gs.object, "GameStat", "",
                "the mission controller must be on the object named \"Scripts\" (the player body, pickups and "
                "death handlers find it by that name)");

    const ComponentDesc* counter = scripts.findComponent("EnemyCounter");
    if (!counter) r.error(gs.object, "GameStat", "", "no EnemyCounter beside the mission controller");

    const std::vector<ObjectLink> levels = links(stat, "Levels");
    const std::vector<ObjectLink> spawns = links(stat, "PlayerPositionOfLevels");
    // Without a counter the totals stay empty and the loop over missions skips its enemy count for
    // each index, so the missing component is reported once and not again per mission.
    const std::vector<int> totals = counter ? ints(*counter, "LevelEnemies") : std::vector<int>{};
    if (levels.empty()) r.error(gs.object, "GameStat", "Levels", "no missions");
    if (spawns.size() != levels.size())
        r.error(gs.object, "GameStat", "PlayerPositionOfLevels",
                std::to_string(spawns.size()) + " spawn points for " + std::to_string(levels.size()) + " missions");
    if (counter && totals.size() != levels.size())
        r.error(gs.object, "EnemyCounter", "LevelEnemies",
                std::to_string(totals.size()) + " enemy totals for " + std::to_string(levels.size()) + " missions");
    for (std::size_t i = 0; i < spawns.size(); ++i)
        if (spawns[i].isNull())
            r.error(gs.object, "GameStat", "PlayerPositionOfLevels", "entry " + std::to_string(i) + " is empty");

    // Handlers on template objects are left out because a template isn't itself an enemy in play;
    // the spawner loop below adds the copies.
    const std::vector<Found> dies = componentsOfType(d, "Die", false);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::string mission = "mission " + std::to_string(i);
        if (levels[i].isNull()) {
            r.error(gs.object, "GameStat", "Levels", "entry " + std::to_string(i) + " is empty");
            continue;
        }
        if (d.objects[static_cast<std::size_t>(levels[i].object)].active)
            r.warning(levels[i].object, "GameStat", "Levels",
                      mission + " is supplied active: every mission but the chosen one would play");
        if (i >= totals.size()) continue;
        int enemies = 0;
        for (Found f : dies) enemies += isUnder(d, f.object, levels[i].object) ? 1 : 0;
        // NPC spawners release `count` copies of their template, each with its death handler.
        for (Found f : componentsOfType(d, kNpcSpawnerType, false)) {
            if (!isUnder(d, f.object, levels[i].object)) continue;
            const std::vector<ObjectLink> t = links(componentAt(d, f), "npcTemplate");
            const std::vector<int> count = ints(componentAt(d, f), "count");
            // A spawner with a count of 4 adds 4 to the handlers already found, so 3 placed
            // enemies give 7; a missing count adds 1. A template under the mission object adds
            // nothing through its spawner.
            if (!t.empty() && !t[0].isNull() &&
                d.objects[static_cast<std::size_t>(t[0].object)].findComponent("Die") &&
                !isUnder(d, t[0].object, levels[i].object))
                enemies += count.empty() ? 1 : count[0];
        }
        // EnemyCounter completes on equality, so a difference either way is an error: a total of 7
        // with 5 handlers is never reached, and a total of 5 with 7 handlers is reached with two
        // enemies left.
        if (enemies != totals[i])
            r.error(gs.object, "EnemyCounter", "LevelEnemies",
                    mission + " totals " + std::to_string(totals[i]) + " enemies but its objects hold " +
                        std::to_string(enemies) + " death handlers (waves included): it " +
                        (enemies < totals[i] ? "can never complete" : "completes before every enemy is down"));
    }

    // The start event is sent in the controller's start-up; the handler raises its flag when it
    // is created, which every object active at load does before any start-up, in any order.
    bool created = false;
    // Tells a handler that sits on an inactive object from no handler at all, since the two cases
    // get different messages.
    bool any = false;
    for (Found f : componentsOfType(d, "FirebaseHandler", false)) {
        any = true;
        if (activeInHierarchy(d, f.object)) created = true;
    }
    if (!created)
        r.error(gs.object, "GameStat", "",
                any ? "the scene's FirebaseHandler is on an inactive object, so it is never "
                      "created: no "
                      "mission event would be sent"
                    : "no FirebaseHandler in the scene: no mission event would be sent");
}

void checkDeaths(const SceneDescription& d, Reporter& r) {
    // Bound calls of DieFunction per target object, from every event field of the scene.
    std::vector<int> bound(d.objects.size(), 0);
    // Each matching binding adds one to its target's slot, so two bindings to the same object give
    // 2. The target is checked against both ends of the list before it is used as an index, which
    // also drops bindings with a negative target.
    for (const ObjectDesc& o : d.objects)
        for (const ComponentDesc& c : o.components)
            for (const FieldValue& v : c.fields) {
                if (c.fieldInfo(v).kind != FieldKind::Event) continue;
                for (const ElementValue& e : v.elements)
                    if (const auto* list = std::get_if<std::vector<BindingDesc>>(&e))
                        for (const BindingDesc& b : *list)
                            if (b.operation == "DieFunction" && b.component == "Die" && b.target >= 0 &&
                                b.target < static_cast<int>(bound.size()))
                                ++bound[static_cast<std::size_t>(b.target)];
            }
    std::vector<bool> seen(d.objects.size(), false);
    // Templates are included here, unlike in the mission totals, since their copies would carry
    // the same double call. They are exempt from the warning about a handler that nothing calls.
    for (Found f : componentsOfType(d, "Die", true)) {
        if (seen[static_cast<std::size_t>(f.object)]) continue;  // calls reach the first handler
        seen[static_cast<std::size_t>(f.object)] = true;
        const ObjectDesc& enemy = d.objects[static_cast<std::size_t>(f.object)];
        const int health =
            enemy.findComponent(kEnemyHealthType) || enemy.findComponent(kCharacterDamageType) ? 1
                                                                                               : 0;
        // An enemy with a health component and one bound DieFunction gives 1 + 1 = 2, which is an
        // error. Exactly 1 passes, and 0 is warned about outside templates.
        const int calls = health + bound[static_cast<std::size_t>(f.object)];
        if (calls > 1)
            r.error(f.object, "Die", "",
                    "one death would be counted " + std::to_string(calls) + " times (" +
                        (health ? "the enemy's health component and " : "") +
                        std::to_string(bound[static_cast<std::size_t>(f.object)]) + " bound DieFunction call(s))");
        else if (calls == 0 && !d.isTemplateObject(f.object))
            r.warning(f.object, "Die", "",
                      "nothing calls DieFunction here (no enemy health component, no bound death event): this kill is "
                      "never counted");
    }
}

}  // namespace

// The death checks run even when the scene has no GameStat.
void checkMissionScene(const SceneDescription& scene, AssetProblems& problems) {
    Reporter r(scene, problems);
    for (Found gs : componentsOfType(scene, "GameStat", false)) checkController(scene, gs, r);
    checkDeaths(scene, r);
}

}  // namespace game
