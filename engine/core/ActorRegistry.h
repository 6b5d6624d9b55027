#pragma once
// The scene's principal actors: the few objects that other components must reach, by their exact
// name ("Scripts", "FPS Player", "FPS Weapons", "NPC Manager") or by a role that has no name of
// its own (the camera rig). An actor enrolls itself when it wakes, so finding one is a hash lookup
// instead of a walk over the scene.
//
// An actor enrolls in its component's Awake, under its object's name or under a role:
//     ActorRegistry::of(world()).enroll(gameObject());
//     ActorRegistry::of(world()).enroll(gameObject(), "CameraRig");
// Enrolling twice is harmless (two components of one actor may both do it). Entries are weak
// references, so a destroyed actor is never found and need not withdraw; withdraw is for an
// object that stops being an actor while it lives.
//
// A component that needs an actor keeps an ActorLink and asks it when it needs the actor:
//     ActorLink scripts_{"Scripts"};
//     if (auto* stat = scripts_.component<MissionController>(*this, "a mission controller")) ...
// The link keeps what it found (a weak Ref) and asks the registry again only once that object is
// gone, inactive or renamed. A miss is logged once per link, naming the asker and what it lacked.
//
// Lookups follow the rules of find by name: only objects active in the hierarchy count, a name
// entry counts only while the object still has that name, and among several the first enrolled
// wins (scene order, as objects wake in it).

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {

class World;

class ActorRegistry {
public:
    // The world's registry, installed on first use.
    static ActorRegistry& of(World& world);

    // Under the object's own name; found by that name while it keeps it.
    void enroll(GameObject& actor);
    // Under a role (a key that is not an object name).
    void enroll(GameObject& actor, std::string_view role);
    // From every key it was enrolled under.
    void withdraw(const GameObject& actor);

    // The first live actor under `key` that is active in the hierarchy, or null. Constant time
    // (a few entries per key at most).
    GameObject* find(std::string_view key) const;
    template <class T>
    T* find(std::string_view key) const {
        GameObject* actor = find(key);
        return actor ? actor->getComponent<T>() : nullptr;
    }

    // How many keys hold at least one entry (tests, the inspector).
    std::size_t keyCount() const { return entries_.size(); }

private:
    struct Entry {
        Ref<GameObject> actor;
        bool byName = true;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const {
            return std::hash<std::string_view>{}(key);
        }
    };
    void add(std::string_view key, GameObject& actor, bool byName);

    std::unordered_map<std::string, std::vector<Entry>, KeyHash, std::equal_to<>> entries_;
};

// A kept link from one component to a principal actor (see above).
class ActorLink {
public:
    enum class Key { Name, Role };
    explicit ActorLink(std::string_view key, Key kind = Key::Name) : key_(key), kind_(kind) {}

    const std::string& key() const { return key_; }

    // The actor, or null; `asker` names the component in the one log line of a miss.
    GameObject* get(const Component& asker);
    // The first component of type T on the actor, or null. `what` describes T in the log line
    // ("a mission controller"), logged once when the actor is there but lacks it.
    template <class T>
    T* component(const Component& asker, std::string_view what) {
        GameObject* actor = get(asker);
        if (!actor) return nullptr;
        T* found = actor->getComponent<T>();
        if (!found) reportMissing(asker, what);
        return found;
    }

    // Forgets the kept object (the next get asks the registry).
    void reset() { kept_.reset(); }

private:
    void reportMissing(const Component& asker, std::string_view what);

    std::string key_;
    Key kind_;
    Ref<GameObject> kept_;
    bool reported_ = false;
};

// "TypeName on "object"" for log lines about a component.
std::string describeComponent(const Component& component);

}  // namespace engine
