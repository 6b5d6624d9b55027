#pragma once
// The world owns every object of the running game: the active scene, the objects kept across
// scene loads and the templates (prefabs) that instantiate copies. It runs the frame:
//
//   time → input → physics (moves, trigger-enter events) → pending Starts → Update →
//   resumed routines → delayed calls that are due → LateUpdate → navigation agents →
//   animators → audio → draw → end of frame (destroys, then end-of-frame work such as
//   scene activation)
//
// Lifecycle: Awake and OnEnable run when an object first becomes active in the hierarchy
// (at scene activation, at instantiate, at setActive(true)); Start runs once, before the
// first Update of that behaviour; behaviours enabled during a frame start before the next
// Update pass.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Time.h"

namespace engine {

enum class FrameStage { Input, Physics, Navigation, Animation, Audio, Render, EndOfFrame, Count };

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that static game-code helpers (find, Time, destroy) act on: the last one made.
    static World* current();
    static World& get();
    void makeCurrent();

    // ---- objects
    // A live object at the root of the scene (or under `parent`), active at once.
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    // An object that is not live yet: loaders build a whole tree, fill its fields, then call
    // bringToLife(root). Also used for templates, which never come alive.
    GameObject& createUnborn(std::string name, Transform* parent = nullptr);
    void bringToLife(GameObject& root, int siblingIndex = -1);

    // Deep copy with children and components; references that point inside the copied tree
    // are remapped to the copies. The copy is live (and awake if active) on return.
    GameObject& instantiate(const GameObject& original, Transform* parent = nullptr,
                            bool worldPositionStays = false);
    GameObject& instantiate(const GameObject& original, const Vec3& position, const Quat& rotation);

    // Deferred to the end of the frame; children go with their object.
    void destroy(GameObject& object, float delay = 0.0f);
    void destroy(Component& component);
    void destroyImmediate(GameObject& object);
    void dontDestroyOnLoad(GameObject& object);

    // ---- lookups (active objects only, in scene order, unless said otherwise)
    GameObject* find(std::string_view name) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    // Resolves "A/B/C" from a root; inactive objects included, as a path in an editor.
    GameObject* findPath(std::string_view path) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        visitObjects(includeInactive, [&](const GameObject& go) {
            found = go.getComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        visitObjects(includeInactive, [&](const GameObject& go) {
            for (T* t : go.getComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    // Scene roots first, then the kept roots; depth first; stops when fn returns false.
    template <class Fn>
    void visitObjects(bool includeInactive, Fn&& fn) const {
        for (GameObject* root : rootsInOrder())
            if (!root->visitDepthFirst(includeInactive, fn)) return;
    }
    std::vector<GameObject*> rootsInOrder() const;
    std::size_t objectCount() const { return objects_.size(); }

    // ---- scene
    const std::string& sceneName() const { return sceneName_; }
    int sceneBuildIndex() const { return sceneBuildIndex_; }
    // Destroys every live object that is not kept across loads, now (loaders call this when
    // they activate a new scene), and restarts timeSinceLevelLoad.
    void unloadScene();
    void setActiveScene(std::string name, int buildIndex);

    // ---- frame
    // One frame of `unscaledStep` seconds. The fixed-step form derives time from a frame count.
    void step(float unscaledStep);
    void stepFixed(float fixedStep);
    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }

    using HookId = int;
    HookId addStageHook(FrameStage stage, std::function<void()> hook);
    void removeStageHook(HookId id);
    // Runs once at the end of the current frame, after the destroys.
    void atEndOfFrame(std::function<void()> work);

    RoutineScheduler& scheduler() { return scheduler_; }

    // ---- services (physics, navigation, audio, input, scene manager ...)
    template <class T>
    T* service() const {
        auto it = services_.find(typeid(T));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    template <class T>
    T& setService(std::shared_ptr<T> service) {
        T& ref = *service;
        services_[typeid(T)] = std::shared_ptr<void>(std::move(service));
        return ref;
    }

    // Counts the layer changes of all objects, so services that mirror layers notice one
    // without polling every object.
    std::uint64_t layerChanges() const { return layerChanges_; }

    // ---- used by GameObject, Transform and Behaviour
    void onLayerChanged() { ++layerChanges_; }
    void onSetActive(GameObject& object);
    void onParentChanged(GameObject& object, Transform* oldParent);
    void onBehaviourEnabledChanged(Behaviour& behaviour);
    void onComponentAdded(GameObject& object, Component& component);

private:
    GameObject& newObject(std::string name, Transform* parent, bool live);
    void activateTree(GameObject& object);
    void deactivateTree(GameObject& object);
    void enableBehaviour(Behaviour& b);
    void disableBehaviour(Behaviour& b);
    void unlistBehaviour(Behaviour& b);
    void awakeBehaviour(Behaviour& b);
    void runStarts();
    void runUpdates(bool late);
    void runHooks(FrameStage stage);
    void runFrame();
    void endFrame();
    void destroyNow(GameObject& object);
    void destroyComponentNow(Component& component);
    void callDestroyHooks(GameObject& object);
    void eraseObject(GameObject& object);
    void advanceTime(float unscaledStep, bool fixed);
    // An unborn deep copy named "NAME(Clone)", its references inside the tree remapped.
    GameObject& copyOf(const GameObject& original);
    GameObject& cloneTree(const GameObject& original, Transform* parent,
                          std::unordered_map<const Object*, Object*>& remap);

    static World* current_;

    // Declared first so that they outlive the objects that use them.
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    struct Hook {
        HookId id;
        FrameStage stage;
        std::function<void()> fn;
    };
    std::vector<Hook> hooks_;
    std::vector<HookId> hookIds_;  // runHooks' snapshot buffer
    HookId nextHookId_ = 1;

    TimeState time_;
    RoutineScheduler scheduler_;
    std::uint64_t layerChanges_ = 0;

    std::vector<std::unique_ptr<GameObject>> objects_;
    // Stacks that the recursive destroy walks share instead of a vector per object (a scene's
    // unload destroys thousands); each call works above the size it found and cuts back to it.
    std::vector<Transform*> destroyChildren_;
    std::vector<Behaviour*> destroyBehaviours_;
    std::vector<GameObject*> roots_;      // live roots of the scene and kept roots, in order
    // Behaviours in the Update and LateUpdate passes, in the order they were enabled. Holes
    // are null; both lists are compacted at the end of a frame.
    std::vector<Behaviour*> updateList_;
    std::vector<Behaviour*> lateList_;
    bool updateListHasHoles_ = false;
    std::vector<Ref<Behaviour>> pendingStarts_;
    struct PendingDestroy {
        RefBase target;
        double due;
        bool isObject;
    };
    std::vector<PendingDestroy> pendingDestroys_;
    std::vector<std::function<void()>> endOfFrameWork_;

    std::string sceneName_;
    int sceneBuildIndex_ = -1;
};

// Game-code shorthands on the current world.
GameObject& instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject& instantiate(const GameObject& original, const Vec3& position, const Quat& rotation);
void destroy(GameObject& object, float delay = 0.0f);
void destroy(Component& component);
void dontDestroyOnLoad(GameObject& object);
template <class T>
T* findObjectOfType() {
    return World::get().findObjectOfType<T>();
}

}  // namespace engine
