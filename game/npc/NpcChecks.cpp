/*
 * Walks the components of a scene description and appends a problem for each NPC setup mistake it
 * finds. Everything is read from the description by type and field name, so no live object is
 * needed. For agents and spawners the waypoint group is resolved first, and its length then bounds
 * the starting waypoint. Whether a manager is needed is settled only after the whole walk, because
 * it may come after the agents.
 */
#include "game/npc/NpcChecks.h"

#include <string>
#include <variant>

#include "engine/core/TypeRegistry.h"

namespace game {

using namespace engine;

namespace {

void report(const SceneDescription& d, AssetProblems& problems, ProblemSeverity severity,
            int object, std::string component, std::string field, std::string message) {
    AssetProblem p;
    p.severity = severity;
    p.file = d.file;
    // A negative index marks a problem of the whole scene, which has no object path.
    p.objectPath = object >= 0 ? d.pathOf(object) : std::string{};
    p.component = std::move(component);
    p.field = std::move(field);
    p.message = std::move(message);
    problems.push_back(std::move(p));
}

// Single values are stored as lists too. An absent field and an empty one both give null, so
// callers handle one case.
const ElementValue* first(const ComponentDesc& c, std::string_view field) {
    const FieldValue* v = c.find(field);
    return v && !v->elements.empty() ? &v->elements.front() : nullptr;
}

// The number of waypoints of the group that `c.waypointGroup` names, or -1 without one.
int waypointCount(const SceneDescription& d, const ComponentDesc& c, AssetProblems& problems) {
    // A missing field, a value that is no link and a null link all count as naming no group.
    const ElementValue* g = first(c, "waypointGroup");
    const auto* link = g ? std::get_if<ObjectLink>(g) : nullptr;
    if (!link || link->isNull()) return -1;
    const ObjectDesc& o = d.objects[static_cast<std::size_t>(link->object)];
    const ComponentDesc* group = o.findComponent("WaypointGroup");
    if (!group) return -1;
    const FieldValue* list = group->find("waypoints");
    // A group without the list has 0 waypoints, not -1, so the caller still checks and reports: no
    // number fits 1..0.
    if (!list) return 0;
    int n = 0;
    for (const ElementValue& e : list->elements) {
        const auto* w = std::get_if<ObjectLink>(&e);
        if (!w || w->isNull())
            report(d, problems, ProblemSeverity::Error, link->object, "WaypointGroup", "waypoints",
                   "entry " + std::to_string(n) + " is empty");
        // Empty entries are counted as well, which keeps the reported index and the upper bound in
        // step with the list.
        ++n;
    }
    return n;
}

void checkFirstWaypoint(const SceneDescription& d, int object, const ComponentDesc& c,
                        const char* type, AssetProblems& problems) {
    const int n = waypointCount(d, c, problems);
    if (n < 0) return;
    const ElementValue* fw = first(c, "firstWaypoint");
    // An absent firstWaypoint, or one that is not an int, is checked as 1.
    const int value = fw && std::holds_alternative<int>(*fw) ? std::get<int>(*fw) : 1;
    // With 4 waypoints, 1 to 4 pass while 0 and 5 are reported.
    if (value < 1 || value > n)
        report(d, problems, ProblemSeverity::Error, object, type, "firstWaypoint",
               "waypoint number " + std::to_string(value) + " is outside 1.." + std::to_string(n) +
                   " (counted from 1): the NPC would never patrol and stand watch instead");
}

}  // namespace

void checkNpcScene(const SceneDescription& d, AssetProblems& problems) {
    bool agents = false, manager = false;
    for (int o = 0; o < static_cast<int>(d.objects.size()); ++o) {
        const ObjectDesc& obj = d.objects[static_cast<std::size_t>(o)];
        // Both the name and the component must match; a registry on another object does not count.
        if (obj.name == "NPC Manager" && obj.findComponent("NPCRegistry")) manager = true;
        for (const ComponentDesc& c : obj.components) {
            if (!c.type) continue;
            if (c.type->name == "AI") {
                // An agent in a template does not call for a manager by itself, though its
                // waypoints are still checked.
                agents = agents || !d.isTemplateObject(o);
                checkFirstWaypoint(d, o, c, "AI", problems);
            } else if (c.type->name == "NPCSpawner") {
                checkFirstWaypoint(d, o, c, "NPCSpawner", problems);
                const ElementValue* t = first(c, "npcTemplate");
                const auto* link = t ? std::get_if<ObjectLink>(t) : nullptr;
                if (!link || link->isNull())
                    report(d, problems, ProblemSeverity::Warning, o, "NPCSpawner", "npcTemplate",
                           "no template: the spawner releases nothing");
            }
        }
    }
    if (agents && !manager)
        report(d, problems, ProblemSeverity::Error, -1, "AI", "",
               "the scene has NPC agents but no \"NPC Manager\" object with an NPCRegistry: they "
               "would register "
               "nowhere and find no hostile NPCs");
}

}  // namespace game
