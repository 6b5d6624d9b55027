/*
 * Keeps weak object references in lists under string keys, one registry per world, with a
 * remembering link in front. Both ways of enrolling meet in one add, which also clears dead
 * entries from the key it touches, while a lookup just skips entries that do not qualify. A link
 * answers from its kept object while that still qualifies and otherwise asks the registry again.
 */
#include "engine/core/ActorRegistry.h"

#include <algorithm>
#include <typeinfo>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace engine {

ActorRegistry& ActorRegistry::of(World& world) {
    if (ActorRegistry* registry = world.service<ActorRegistry>()) return *registry;
    return world.setService(std::make_shared<ActorRegistry>());
}

void ActorRegistry::enroll(GameObject& actor) {
    add(actor.name(), actor, true);
}

void ActorRegistry::enroll(GameObject& actor, std::string_view role) {
    add(role, actor, false);
}

void ActorRegistry::add(std::string_view key, GameObject& actor, bool byName) {
    auto it = entries_.find(key);
    if (it == entries_.end()) it = entries_.emplace(std::string(key), std::vector<Entry>{}).first;
    std::vector<Entry>& list = it->second;
    // Dead entries go here rather than on lookup, which stays const and cheap.
    std::erase_if(list, [](const Entry& e) { return !e.actor; });
    // The flag is part of the comparison, so an object whose name equals its role holds two
    // entries here, and the role entry still answers after a rename.
    for (const Entry& e : list)
        if (e.actor.get() == &actor && e.byName == byName) return;
    list.push_back({Ref<GameObject>(actor), byName});
}

void ActorRegistry::withdraw(const GameObject& actor) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        std::erase_if(it->second,
                      [&](const Entry& e) { return !e.actor || e.actor.get() == &actor; });
        it = it->second.empty() ? entries_.erase(it) : std::next(it);
    }
}

GameObject* ActorRegistry::find(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    for (const Entry& e : it->second) {
        GameObject* actor = e.actor.get();
        if (!actor || !actor->activeInHierarchy()) continue;
        // A rename does not move the entry: enrolled as "A" and renamed "B", the object is skipped
        // under "A" and not found under "B" until it enrolls again.
        if (e.byName && actor->name() != key) continue;
        return actor;
    }
    return nullptr;
}

GameObject* ActorLink::get(const Component& asker) {
    if (GameObject* kept = kept_.get();
        kept && kept->activeInHierarchy() && (kind_ == Key::Role || kept->name() == key_))
        return kept;
    kept_ = ActorRegistry::of(asker.world()).find(key_);
    if (!kept_ && !reported_) {
        reported_ = true;
        Log::warning(describeComponent(asker) + " found no active \"" + key_ + "\"");
    }
    return kept_.get();
}

// Shares its flag with get, so a link that has warned of an absent actor stays silent about a
// lacking component.
void ActorLink::reportMissing(const Component& asker, std::string_view what) {
    if (reported_) return;
    reported_ = true;
    Log::warning(describeComponent(asker) + " found \"" + key_ + "\" without " + std::string(what));
}

std::string describeComponent(const Component& component) {
    const TypeInfo* info = component.typeInfo();
    const std::string type = info ? info->name : typeid(component).name();
    return type + " on \"" + component.gameObject().name() + "\"";
}

}  // namespace engine
