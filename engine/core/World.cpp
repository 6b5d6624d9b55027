/*
 * Owns the game objects of a world and drives their lifecycle and the frame. Objects are created
 * live, or built unborn and later activated by bringToLife; activation runs Awake and OnEnable,
 * then queues Start. step and stepFixed advance the clock and call runFrame, which runs the stage
 * hooks, pending starts, updates, scheduled work and late updates, and ends in endFrame. Destroy
 * requests normally wait in pendingDestroys_ until endFrame, which runs the hooks and frees the
 * objects. User hooks can change the hierarchy at almost any point, so the code works on
 * snapshots, weak references and flags set before each hook is called.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

World* World::current_ = nullptr;

// The newest world becomes the current one, even if another still exists.
World::World() : scheduler_(*this) { current_ = this; }

World::~World() {
    // Two passes: every behaviour hears OnDisable/OnDestroy while all objects still exist.
    for (GameObject* root : rootsInOrder()) callDestroyHooks(*root);
    // These hold references or raw pointers to behaviours, so they are emptied before the objects
    // are freed. services_ goes last and is still filled while component destructors run.
    scheduler_.clear();
    pendingStarts_.clear();
    updateList_.clear();
    lateList_.clear();
    objects_.clear();
    services_.clear();
    // Another world may have become current in the meantime, and it must stay so.
    if (current_ == this) current_ = nullptr;
}

World* World::current() { return current_; }

// Needs a current world. Where there may be none, call current() and test for null.
World& World::get() {
    assert(current_ && "no current world");
    return *current_;
}

void World::makeCurrent() { current_ = this; }

// ---------------------------------------------------------------- objects

GameObject& World::newObject(std::string name, Transform* parent, bool live) {
    auto go = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject& ref = *go;
    // storageIndex_ must equal the object's position in objects_; eraseObject relies on it to find
    // the owner without a search.
    ref.storageIndex_ = objects_.size();
    objects_.push_back(std::move(go));
    if (parent) {
        ref.transform_->parent_ = parent;
        parent->children_.push_back(ref.transform_);
        ref.transform_->markDirty();
    }
    // A child of an unborn parent stays unborn whatever the caller asked for, so no hook runs
    // inside a half-built tree. Adding to roots_ is left to the callers.
    ref.live_ = live && (!parent || parent->gameObject().live_);
    return ref;
}

GameObject& World::createObject(std::string name, Transform* parent) {
    GameObject& go = newObject(std::move(name), parent, true);
    if (!parent) roots_.push_back(&go);
    const bool parentActive = !parent || parent->gameObject().activeInHierarchy_;
    if (go.live_ && go.activeSelf_ && parentActive) activateTree(go);
    return go;
}

// The result runs no hooks and, without a parent, is not listed in roots_ until bringToLife is
// called on it.
GameObject& World::createUnborn(std::string name, Transform* parent) {
    return newObject(std::move(name), parent, false);
}

void World::bringToLife(GameObject& root, int siblingIndex) {
    if (root.live_) return;
    // The whole tree is marked live before activation starts, because activateTree refuses objects
    // that are not live and an Awake may reach any part of the tree.
    root.visitDepthFirst(true, [](const GameObject& go) {
        const_cast<GameObject&>(go).live_ = true;
        return true;
    });
    Transform* parent = root.transform_->parent_;
    if (!parent) {
        // The index matters only for roots, since a child already has its place under its parent.
        // With three roots, index 1 inserts before the second, while -1 or 3 appends.
        if (siblingIndex < 0 || siblingIndex >= static_cast<int>(roots_.size()))
            roots_.push_back(&root);
        else
            roots_.insert(roots_.begin() + siblingIndex, &root);
    }
    const bool parentActive = !parent || parent->gameObject().activeInHierarchy_;
    if (root.activeSelf_ && parentActive) activateTree(root);
}

// Builds an unborn copy of the tree, parent before children, and records each original object,
// transform and copied component in remap. Copied references still point at the originals until
// copyOf runs remapFields.
GameObject& World::cloneTree(const GameObject& original, Transform* parent,
                             std::unordered_map<const Object*, Object*>& remap) {
    GameObject& copy = newObject(original.name_, parent, false);
    copy.tag_ = original.tag_;
    copy.layer_ = original.layer_;
    copy.activeSelf_ = original.activeSelf_;
    remap[&original] = &copy;
    const Transform& ot = *original.transform_;
    Transform& ct = *copy.transform_;
    ct.localPosition_ = ot.localPosition_;
    ct.localRotation_ = ot.localRotation_;
    ct.localScale_ = ot.localScale_;
    ct.markDirty();
    remap[&ot] = &ct;

    const TypeRegistry& reg = TypeRegistry::instance();
    for (const auto& c : original.components_) {
        // newObject has already made the copy's transform, whose values were set above. Components
        // on their way out are not copied.
        if (c.get() == original.transform_ || c->destroyPending_) continue;
        const TypeInfo* info = reg.of(*c);
        // create is null for types that are abstract or have no default constructor, so those are
        // logged and left out as well.
        if (!info || !info->create) {
            Log::error("instantiate: component of an unregistered type on '" + original.name_ +
                       "' was not copied");
            continue;
        }
        std::unique_ptr<Component> nc = info->create();
        // Only registered fields are carried over; other members keep what the constructor gave
        // them. enabled_ is copied separately below.
        for (const FieldInfo& f : info->fields) f.copy(*c, *nc);
        if (auto* ob = componentCast<Behaviour>(c.get()))
            static_cast<Behaviour&>(*nc).enabled_ = ob->enabled_;
        nc->gameObject_ = &copy;
        remap[c.get()] = nc.get();
        copy.components_.push_back(std::move(nc));
    }
    for (const Transform* child : ot.children_) cloneTree(child->gameObject(), &ct, remap);
    return copy;
}

namespace {

// A reference into the copied tree moves to the matching copy. A null reference, or one to
// something outside the tree, is left as it is.
void remapRef(RefBase& ref, const std::unordered_map<const Object*, Object*>& remap) {
    if (Object* target = ref.object()) {
        auto it = remap.find(target);
        if (it != remap.end()) ref.assign(it->second);
    }
}

void remapFields(Component& c, const std::unordered_map<const Object*, Object*>& remap) {
    const TypeInfo* info = TypeRegistry::instance().of(c);
    if (!info) return;
    for (const FieldInfo& f : info->fields) {
        const bool isRef = f.kind == FieldKind::ObjectRef || f.kind == FieldKind::TransformRef ||
                           f.kind == FieldKind::ComponentRef;
        if (!isRef && f.kind != FieldKind::Event) continue;
        const std::size_t n = f.count(c);
        for (std::size_t i = 0; i < n; ++i) {
            void* p = f.at(c, i);
            if (isRef) {
                // The address comes from a void pointer to a Ref<T>, so this cast needs RefBase to
                // lie at the very start of Ref<T>.
                remapRef(*static_cast<RefBase*>(p), remap);
            } else {
                for (OperationBinding& b : static_cast<Event*>(p)->bindings) remapRef(b.target, remap);
            }
        }
    }
}

}  // namespace

// Works in two passes because a field may refer to an object that is cloned later, such as a
// button pointing at the next sibling. References can be remapped only once the whole map is
// filled.
GameObject& World::copyOf(const GameObject& original) {
    std::unordered_map<const Object*, Object*> remap;
    GameObject& copy = cloneTree(original, nullptr, remap);
    copy.name_ += "(Clone)";
    for (auto& [from, to] : remap)
        if (auto* c = dynamic_cast<Component*>(to)) remapFields(*c, remap);
    return copy;
}

// With a parent and worldPositionStays false, the copy keeps the original's local position and
// rotation. The pose is set before bringToLife, so Awake already sees the final one.
GameObject& World::instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    GameObject& copy = copyOf(original);
    Transform& t = *copy.transform_;
    if (parent) {
        t.parent_ = parent;
        parent->children_.push_back(&t);
        t.markDirty();
    }
    // Without a parent (or when asked) the copy takes the original's world pose.
    if (!parent || worldPositionStays) t.setPositionAndRotation(original.transform_->position(), original.transform_->rotation());
    // Under an unborn parent the copy stays unborn too, and wakes when that parent's tree is
    // brought to life.
    if (!parent || parent->gameObject().live_) bringToLife(copy);
    return copy;
}

GameObject& World::instantiate(const GameObject& original, const Vec3& position, const Quat& rotation) {
    GameObject& copy = copyOf(original);
    copy.transform_->setPositionAndRotation(position, rotation);
    bringToLife(copy);
    return copy;
}

void World::destroy(GameObject& object, float delay) {
    // Due times use scaled game time: at time 10 a delay of 2 is carried out by the first endFrame
    // with time at 12 or later, and a timeScale of 0 holds it back. Negative delays count as 0.
    pendingDestroys_.push_back({RefBase(&object), time_.time + std::max(0.0f, delay), true});
}

void World::destroy(Component& component) {
    // The rest of the world reads transform_ without a null check, so a game object must keep its
    // transform for life.
    if (&component == component.gameObject_->transform_) {
        Log::warning("destroy: a Transform cannot be destroyed on its own ('" +
                     component.gameObject_->name_ + "')");
        return;
    }
    pendingDestroys_.push_back({RefBase(&component), time_.time, false});
}

// Runs the hooks and frees the object before returning, unlike destroy, so the caller must not use
// the reference afterwards.
void World::destroyImmediate(GameObject& object) { destroyNow(object); }

void World::dontDestroyOnLoad(GameObject& object) {
    // The mark goes on the root because unloadScene looks at roots only; the whole tree around the
    // object is kept.
    Transform* root = object.transform_->root();
    root->gameObject().keepOnLoad_ = true;
}

void World::callDestroyHooks(GameObject& object) {
    // OnDisable for what is enabled, then OnDestroy for what has woken, children first. Hooks
    // may change the hierarchy: the children and behaviours are taken as they are now, by index
    // into the shared stacks (which the recursion may grow and move).
    const std::size_t childBase = destroyChildren_.size();
    const auto& children = object.transform_->children_;
    // Each call owns the range from childBase to childEnd and cuts the stack back when done. If a
    // parent uses entries 0 and 1, its first child's own children start at 2.
    destroyChildren_.insert(destroyChildren_.end(), children.begin(), children.end());
    const std::size_t childEnd = destroyChildren_.size();
    for (std::size_t i = childBase; i < childEnd; ++i)
        callDestroyHooks(destroyChildren_[i]->gameObject());
    destroyChildren_.resize(childBase);

    const std::size_t base = destroyBehaviours_.size();
    for (auto& c : object.components_)
        if (auto* b = componentCast<Behaviour>(c.get())) destroyBehaviours_.push_back(b);
    const std::size_t end = destroyBehaviours_.size();
    for (std::size_t i = base; i < end; ++i)
        if (destroyBehaviours_[i]->onEnableCalled_) disableBehaviour(*destroyBehaviours_[i]);
    // Cleared between the two loops, so OnDisable still finds the object active and OnDestroy
    // finds it inactive.
    object.activeInHierarchy_ = false;
    for (std::size_t i = base; i < end; ++i) {
        Behaviour* b = destroyBehaviours_[i];
        scheduler_.stopAll(*b);
        if (b->awoken_) {
            // Reset before the hook, so a further pass over the same behaviour cannot call
            // OnDestroy twice.
            b->awoken_ = false;
            b->OnDestroy();
        }
    }
    destroyBehaviours_.resize(base);
}

void World::destroyNow(GameObject& object) {
    if (object.destroyPending_) return;  // already on its way out (a hook destroyed it again)
    Ref<GameObject> guard(&object);
    // The whole tree is marked before the first hook, so a hook that destroys this object or one
    // of its children again returns at the check above.
    object.visitDepthFirst(true, [](const GameObject& go) {
        const_cast<GameObject&>(go).destroyPending_ = true;
        return true;
    });
    callDestroyHooks(object);
    // The hooks may have led to the object being freed already, for example together with its
    // parent.
    if (!guard) return;
    Transform* parent = object.transform_->parent_;
    if (parent) {
        auto& sib = parent->children_;
        // Relies on parent_ and children_ mirroring each other. The link is cut before freeing, so
        // the surviving parent keeps no pointer to a dead child.
        sib.erase(std::find(sib.begin(), sib.end(), object.transform_));
        object.transform_->parent_ = nullptr;
    } else {
        std::erase(roots_, &object);
    }
    eraseObject(object);
}

void World::eraseObject(GameObject& object) {
    // Children first; the vector of owners shrinks as we go.
    const std::size_t childBase = destroyChildren_.size();
    const auto& children = object.transform_->children_;
    destroyChildren_.insert(destroyChildren_.end(), children.begin(), children.end());
    const std::size_t childEnd = destroyChildren_.size();
    for (std::size_t i = childBase; i < childEnd; ++i)
        eraseObject(destroyChildren_[i]->gameObject());
    destroyChildren_.resize(childBase);
    // The update lists hold raw pointers, so the behaviours must leave them before their memory
    // goes.
    for (auto& c : object.components_)
        if (auto* b = componentCast<Behaviour>(c.get())) unlistBehaviour(*b);
    // Read only after the children are gone, since erasing them may have moved this object to
    // another slot.
    const std::size_t index = object.storageIndex_;
    std::unique_ptr<GameObject> owned = std::move(objects_[index]);
    // The last object fills the gap, so nothing else shifts. With five objects and index 1, the
    // object from slot 4 moves to slot 1 and has its index updated. owned keeps the erased object
    // alive until the function ends, when objects_ is consistent again.
    if (index + 1 != objects_.size()) {
        objects_[index] = std::move(objects_.back());
        objects_[index]->storageIndex_ = index;
    }
    objects_.pop_back();
}

// Follows the same order as for whole objects: OnDisable, stop scheduled work, OnDestroy, then
// free the component.
void World::destroyComponentNow(Component& component) {
    GameObject& go = *component.gameObject_;
    if (component.destroyPending_) return;
    component.destroyPending_ = true;
    if (auto* b = componentCast<Behaviour>(&component)) {
        if (b->onEnableCalled_) disableBehaviour(*b);
        scheduler_.stopAll(*b);
        if (b->awoken_) {
            b->awoken_ = false;
            b->OnDestroy();
        }
    }
    // Searched after the hooks, because they may have added or removed components and moved the
    // entries.
    auto it = std::find_if(go.components_.begin(), go.components_.end(),
                           [&](const std::unique_ptr<Component>& p) { return p.get() == &component; });
    if (it != go.components_.end()) go.components_.erase(it);
}

// ---------------------------------------------------------------- lifecycle

void World::awakeBehaviour(Behaviour& b) {
    if (b.awoken_) return;
    // Set before the call, so an Awake that toggles its own enabled state does not run a second
    // time.
    b.awoken_ = true;
    b.Awake();
}

void World::unlistBehaviour(Behaviour& b) {
    if (b.updateSlot_ >= 0) {
        // Leaves a hole instead of erasing, because runUpdates may be walking this list by index
        // and other behaviours' slots must stay correct. endFrame closes the holes.
        updateList_[static_cast<std::size_t>(b.updateSlot_)] = nullptr;
        b.updateSlot_ = -1;
        updateListHasHoles_ = true;
    }
    if (b.lateSlot_ >= 0) {
        lateList_[static_cast<std::size_t>(b.lateSlot_)] = nullptr;
        b.lateSlot_ = -1;
        updateListHasHoles_ = true;
    }
}

void World::enableBehaviour(Behaviour& b) {
    b.onEnableCalled_ = true;
    // Only types with the matching hook bit are listed, so behaviours without Update or LateUpdate
    // cost nothing in those passes.
    if (b.updateSlot_ < 0 && (b.frameHooks_ & Behaviour::kUpdateHook)) {
        b.updateSlot_ = static_cast<int>(updateList_.size());
        updateList_.push_back(&b);
    }
    if (b.lateSlot_ < 0 && (b.frameHooks_ & Behaviour::kLateUpdateHook)) {
        b.lateSlot_ = static_cast<int>(lateList_.size());
        lateList_.push_back(&b);
    }
    // started_ survives disabling, so Start runs once in a lifetime; startQueued_ prevents a
    // second entry after a quick disable and enable.
    if (!b.started_ && !b.startQueued_) {
        b.startQueued_ = true;
        pendingStarts_.emplace_back(&b);
    }
    // Called last, when the flag and slots are in place, so an OnEnable that disables its own
    // behaviour is undone properly by disableBehaviour.
    b.OnEnable();
}

// Does not stop scheduled work: a behaviour that is merely disabled keeps it, while deactivating
// or destroying its object calls stopAll.
void World::disableBehaviour(Behaviour& b) {
    b.onEnableCalled_ = false;
    unlistBehaviour(b);
    b.OnDisable();
}

// Wakes and enables this object's behaviours in component order, then goes on to its children, so
// a parent's Awake runs before theirs. Disabled behaviours also get Awake, but not OnEnable.
void World::activateTree(GameObject& object) {
    if (object.activeInHierarchy_ || !object.live_ || object.destroyPending_) return;
    object.activeInHierarchy_ = true;
    Ref<GameObject> guard(&object);
    std::vector<Ref<Behaviour>> behaviours;
    for (auto& c : object.components_)
        if (auto* b = componentCast<Behaviour>(c.get())) behaviours.emplace_back(b);
    for (Ref<Behaviour>& ref : behaviours) {
        // An earlier hook may have destroyed or deactivated the object, and then the remaining
        // behaviours and the children are left alone.
        if (!guard || !object.activeInHierarchy_) return;
        Behaviour* b = ref.get();
        if (!b || b->destroyPending_) continue;
        awakeBehaviour(*b);
        // Awake may already have enabled the behaviour by switching it off and on; the
        // onEnableCalled_ test avoids a second OnEnable.
        if (guard && object.activeInHierarchy_ && b->enabled_ && !b->onEnableCalled_ && ref)
            enableBehaviour(*b);
    }
    if (!guard || !object.activeInHierarchy_) return;
    std::vector<Ref<GameObject>> children;
    for (Transform* c : object.transform_->children_) children.emplace_back(&c->gameObject());
    for (Ref<GameObject>& c : children)
        if (c && c->activeSelf_ && object.activeInHierarchy_) activateTree(*c);
}

void World::deactivateTree(GameObject& object) {
    if (!object.activeInHierarchy_) return;
    // Cleared first, so hooks see the object as inactive and a nested call returns at once.
    // Children are handled before the object's own behaviours, the reverse of activateTree.
    object.activeInHierarchy_ = false;
    for (Transform* c : std::vector<Transform*>(object.transform_->children_))
        deactivateTree(c->gameObject());
    std::vector<Ref<Behaviour>> behaviours;
    for (auto& c : object.components_)
        if (auto* b = componentCast<Behaviour>(c.get())) behaviours.emplace_back(b);
    for (Ref<Behaviour>& ref : behaviours) {
        if (!ref) continue;
        scheduler_.stopAll(*ref);
        if (ref->onEnableCalled_) disableBehaviour(*ref);
    }
}

// Expects activeSelf_ to hold the new value already. Switching on under an inactive parent runs
// nothing; the object wakes later with that parent.
void World::onSetActive(GameObject& object) {
    if (!object.live_) return;
    Transform* parent = object.transform_->parent_;
    const bool parentActive = !parent || parent->gameObject().activeInHierarchy_;
    if (object.activeSelf_ && parentActive)
        activateTree(object);
    else if (!object.activeSelf_)
        deactivateTree(object);
}

// Expects parent_ to be the new parent already. Keeps roots_ in step, where an object that becomes
// a root goes to the end, then matches activity to the new place. Both tree calls do nothing if
// the state already fits.
void World::onParentChanged(GameObject& object, Transform* oldParent) {
    if (!object.live_) return;
    Transform* parent = object.transform_->parent_;
    if (!oldParent && parent)
        std::erase(roots_, &object);
    else if (oldParent && !parent)
        roots_.push_back(&object);
    const bool parentActive = !parent || parent->gameObject().activeInHierarchy_;
    if (object.activeSelf_ && parentActive)
        activateTree(object);
    else
        deactivateTree(object);
}

void World::onBehaviourEnabledChanged(Behaviour& b) {
    GameObject& go = *b.gameObject_;
    // On an inactive object only enabled_ changes, and activateTree reads it later.
    if (!go.live_ || !go.activeInHierarchy_ || b.destroyPending_) return;
    if (b.enabled_ && !b.onEnableCalled_) {
        // Usually does nothing, but an earlier component's Awake may enable this behaviour before
        // activateTree has reached it, and Awake must still come before OnEnable.
        awakeBehaviour(b);
        enableBehaviour(b);
    } else if (!b.enabled_ && b.onEnableCalled_) {
        disableBehaviour(b);
    }
}

void World::onComponentAdded(GameObject& object, Component& component) {
    // On an inactive object the new component gets its Awake when activateTree runs.
    if (!object.live_ || !object.activeInHierarchy_) return;
    if (auto* b = componentCast<Behaviour>(&component)) {
        Ref<Behaviour> ref(b);
        awakeBehaviour(*b);
        if (ref && b->enabled_ && object.activeInHierarchy_ && !b->onEnableCalled_) enableBehaviour(*b);
    }
}

// ---------------------------------------------------------------- lookups

std::vector<GameObject*> World::rootsInOrder() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (GameObject* r : roots_)
        if (!r->keepOnLoad_) out.push_back(r);
    for (GameObject* r : roots_)
        if (r->keepOnLoad_) out.push_back(r);
    return out;
}

GameObject* World::find(std::string_view name) const {
    GameObject* found = nullptr;
    visitObjects(false, [&](const GameObject& go) {
        if (go.name_ == name) found = const_cast<GameObject*>(&go);
        // Returning false ends the visit, so the first match is the result.
        return found == nullptr;
    });
    return found;
}

GameObject* World::findWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    visitObjects(false, [&](const GameObject& go) {
        if (go.tag_ == tag) found = const_cast<GameObject*>(&go);
        return found == nullptr;
    });
    return found;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    visitObjects(false, [&](const GameObject& go) {
        if (go.tag_ == tag) out.push_back(const_cast<GameObject*>(&go));
        return true;
    });
    return out;
}

// For "Menu/Panel/Title" the root must be named "Menu" and the rest, "Panel/Title", is looked up
// below it. Root names may repeat: if one root lacks the rest of the path, the next of that name
// is tried.
GameObject* World::findPath(std::string_view path) const {
    const std::size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (GameObject* root : rootsInOrder()) {
        if (root->name_ != head || root->destroyPending_) continue;
        if (slash == std::string_view::npos) return root;
        if (Transform* t = root->transform_->find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

// ---------------------------------------------------------------- scene

void World::unloadScene() {
    // Weak references, because the hooks of one root may destroy another before its turn. Roots
    // created by those hooks are not in this list and stay.
    std::vector<Ref<GameObject>> doomed;
    for (GameObject* r : roots_)
        if (!r->keepOnLoad_) doomed.emplace_back(r);
    for (Ref<GameObject>& r : doomed)
        if (r) destroyNow(*r);
    time_.levelLoadTime = time_.time;
}

void World::setActiveScene(std::string name, int buildIndex) {
    sceneName_ = std::move(name);
    sceneBuildIndex_ = buildIndex;
    time_.levelLoadTime = time_.time;
}

// ---------------------------------------------------------------- frame

World::HookId World::addStageHook(FrameStage stage, std::function<void()> hook) {
    // Ids count upward, so removing a hook that is already gone does nothing.
    const HookId id = nextHookId_++;
    hooks_.push_back({id, stage, std::move(hook)});
    return id;
}

void World::removeStageHook(HookId id) {
    std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

// The work runs once, at the end of endFrame.
void World::atEndOfFrame(std::function<void()> work) { endOfFrameWork_.push_back(std::move(work)); }

void World::runHooks(FrameStage stage) {
    // Hooks may add or remove hooks; run over a snapshot of ids. The snapshot's buffer is kept
    // between stages (taken out while it is used, in case a hook runs a stage itself), so a frame
    // allocates nothing here.
    std::vector<HookId> ids = std::move(hookIds_);
    ids.clear();
    for (const Hook& h : hooks_)
        if (h.stage == stage) ids.push_back(h.id);
    for (HookId id : ids) {
        // Looked up again by id, so a hook removed by an earlier one is skipped. Hooks added now
        // wait for the stage's next run.
        auto it = std::find_if(hooks_.begin(), hooks_.end(), [id](const Hook& h) { return h.id == id; });
        if (it != hooks_.end()) {
            // Called through a copy, because a hook that removes itself would otherwise destroy
            // the function while it runs.
            auto fn = it->fn;
            fn();
        }
    }
    hookIds_ = std::move(ids);
}

void World::runStarts() {
    // Starts may enable more behaviours; they start in this same pass.
    for (std::size_t i = 0; i < pendingStarts_.size(); ++i) {
        Behaviour* b = pendingStarts_[i].get();
        if (!b) continue;
        // Cleared even when Start is skipped. A behaviour disabled before its turn leaves the
        // queue here, and enableBehaviour queues it again later.
        b->startQueued_ = false;
        if (b->started_ || !b->onEnableCalled_) continue;
        b->started_ = true;
        b->Start();
    }
    pendingStarts_.clear();
}

void World::runUpdates(bool late) {
    // Index loop: behaviours enabled during the pass are appended and wait for the next frame.
    std::vector<Behaviour*>& list = late ? lateList_ : updateList_;
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        // Null marks a behaviour unlisted since the last endFrame. One first enabled during Update
        // is already in lateList_ for the late pass, but started_ holds it back until Start has
        // run next frame.
        if (!b || !b->started_) continue;
        if (late)
            b->LateUpdate();
        else
            b->Update();
    }
}

void World::advanceTime(float unscaledStep, bool fixed) {
    TimeState& t = time_;
    ++t.frameCount;
    t.unscaledDeltaTime = unscaledStep;
    t.deltaTime = unscaledStep * t.timeScale;
    if (fixed) {
        t.scaledSteps += t.timeScale;
        t.unscaledSteps += 1.0;
        // Multiplying a step count avoids the rounding error that repeated adding builds up. With
        // steps of 0.02 and a timeScale of 0.5, 50 steps give 25 scaled steps and a time of about
        // 0.5. This needs the same step length on each call.
        t.time = t.scaledSteps * static_cast<double>(unscaledStep);
        t.unscaledTime = t.unscaledSteps * static_cast<double>(unscaledStep);
    } else {
        t.time += static_cast<double>(t.deltaTime);
        t.unscaledTime += static_cast<double>(unscaledStep);
    }
    // Moves a fifth of the way to the new value each frame: from 0.020 with a delta of 0.030 it
    // becomes 0.022. The first frame has no history and takes its delta as it is.
    t.smoothDeltaTime = t.frameCount == 1 ? t.deltaTime : t.smoothDeltaTime + (t.deltaTime - t.smoothDeltaTime) * 0.2f;
}

void World::step(float unscaledStep) {
    advanceTime(unscaledStep, false);
    runFrame();
}

void World::stepFixed(float fixedStep) {
    advanceTime(fixedStep, true);
    runFrame();
}

void World::runFrame() {
    scheduler_.beginFrame();
    runHooks(FrameStage::Input);
    runHooks(FrameStage::Physics);
    // Starts come before updates, so no behaviour is updated before its Start. LateUpdate follows
    // the scheduled work and sees its results, and the render hooks run before endFrame frees
    // anything that is due.
    runStarts();
    runUpdates(false);
    scheduler_.resumeDue();
    scheduler_.runDueInvokes();
    runUpdates(true);
    runHooks(FrameStage::Navigation);
    runHooks(FrameStage::Animation);
    runHooks(FrameStage::Audio);
    runHooks(FrameStage::Render);
    endFrame();
}

void World::endFrame() {
    // Destroys that are due, in the order they were asked for.
    std::vector<PendingDestroy> due;
    std::vector<PendingDestroy> later;
    for (PendingDestroy& d : pendingDestroys_) (d.due <= time_.time ? due : later).push_back(std::move(d));
    // Stored before the loop, so a destroy requested by an OnDestroy hook joins the new list and
    // waits for the next frame's endFrame.
    pendingDestroys_ = std::move(later);
    for (PendingDestroy& d : due) {
        Object* target = d.target.object();
        // The target may be gone already, for instance when it was queued twice or freed along
        // with its parent.
        if (!target) continue;
        if (d.isObject)
            destroyNow(*static_cast<GameObject*>(target));
        else
            destroyComponentNow(*static_cast<Component*>(target));
    }
    // Done after the destroys, so the holes they leave are closed as well. If slot 1 of three is
    // empty, the behaviour in slot 2 moves to 1 and its stored slot is rewritten to match.
    if (updateListHasHoles_) {
        std::erase(updateList_, nullptr);
        for (std::size_t i = 0; i < updateList_.size(); ++i) updateList_[i]->updateSlot_ = static_cast<int>(i);
        std::erase(lateList_, nullptr);
        for (std::size_t i = 0; i < lateList_.size(); ++i) lateList_[i]->lateSlot_ = static_cast<int>(i);
        updateListHasHoles_ = false;
    }
    runHooks(FrameStage::EndOfFrame);
    // Taken out before running, so work that queues more work adds it to the next frame instead of
    // growing this loop.
    std::vector<std::function<void()>> work = std::move(endOfFrameWork_);
    endOfFrameWork_.clear();
    for (auto& w : work) w();
}

// ---------------------------------------------------------------- shorthands

GameObject& instantiate(const GameObject& original, Transform* parent) {
    // These shorthands act on the current world, so one must exist when they are called.
    return World::get().instantiate(original, parent);
}
GameObject& instantiate(const GameObject& original, const Vec3& position, const Quat& rotation) {
    return World::get().instantiate(original, position, rotation);
}
void destroy(GameObject& object, float delay) { World::get().destroy(object, delay); }
void destroy(Component& component) { World::get().destroy(component); }
void dontDestroyOnLoad(GameObject& object) { World::get().dontDestroyOnLoad(object); }

}  // namespace engine
