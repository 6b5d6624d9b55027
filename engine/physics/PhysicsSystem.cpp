/*
 * Ties a World's Collider components to the PhysicsWorld that this service owns, and turns trigger
 * entries into behaviour calls. Colliders join through add() and are marked changed; sync() drains
 * the queued_ list into the physics world, and step() runs from the Physics stage hook. step()
 * syncs first, maps the handles in each event back to components with colliderOf(), and calls
 * OnTriggerEnter on both objects. Collider pointers are held raw, so a collider must be removed
 * before it dies. Mesh assets are cached per path, and registerPhysicsTypes() declares the
 * component fields separately from any system.
 */
#include "engine/physics/PhysicsSystem.h"

#include <mutex>

#include "engine/core/AssetPath.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/mesh/ObjReader.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"

namespace engine {

PhysicsSystem::PhysicsSystem(World& world, std::filesystem::path assetsRoot)
    : world_(world), assetsRoot_(std::move(assetsRoot)) {
    // The hook captures a raw `this`, so the destructor has to remove it before anything else is
    // torn down.
    hookId_ = world_.addStageHook(FrameStage::Physics, [this] { step(); });
}

PhysicsSystem::~PhysicsSystem() {
    world_.removeStageHook(hookId_);
    // Colliders that outlive the system (a service torn down first) must not reach it.
    for (Collider* c : colliders_) {
        c->system_ = nullptr;
        c->queued_ = false;
        c->id_ = {};
    }
    colliders_.detachAll();
}

PhysicsSystem& PhysicsSystem::install(World& world, std::filesystem::path assetsRoot) {
    // When the service already exists, `assetsRoot` is dropped and the first root stays in force.
    if (PhysicsSystem* existing = world.service<PhysicsSystem>()) return *existing;
    return world.setService(std::make_shared<PhysicsSystem>(world, std::move(assetsRoot)));
}

PhysicsSystem* PhysicsSystem::of(const World& world) {
    return world.service<PhysicsSystem>();
}

PhysicsSystem* PhysicsSystem::current() {
    World* w = World::current();
    return w ? w->service<PhysicsSystem>() : nullptr;
}

void PhysicsSystem::add(Collider& collider) {
    // Only a collider that was really added is marked, so adding one twice does not request
    // another sync.
    if (colliders_.add(collider)) collider.markChanged();
}

void PhysicsSystem::remove(Collider& collider) {
    if (!colliders_.remove(collider)) return;
    if (collider.queued_) {
        // queued_ holds raw pointers, so an entry left behind would be followed by the next
        // sync().
        std::erase(queued_, &collider);
        collider.queued_ = false;
    }
}

void PhysicsSystem::sync() {
    // World's layer counter is compared with the value seen last; any difference marks every
    // collider, since the counter does not say which object changed.
    if (const std::uint64_t layers = world_.layerChanges(); layers != layerChangesSeen_) {
        layerChangesSeen_ = layers;
        for (Collider* c : colliders_) c->markChanged();
    }
    // A sync only talks to the physics world, so the list does not grow while it runs.
    for (Collider* c : queued_) {
        // Cleared before the collider syncs, so the flag does not outlive this pass and a later
        // change can queue it again.
        c->queued_ = false;
        c->sync(*this);
    }
    queued_.clear();
}

Collider* PhysicsSystem::colliderOf(ColliderId id) const {
    auto it = byHandle_.find(id.packed());
    return it == byHandle_.end() ? nullptr : it->second;
}

namespace {

// OnTriggerEnter(other) on every behaviour of `object`, unless the object is on its way out.
void sendTriggerEnter(GameObject& object, const Ref<Collider>& other) {
    // The behaviours are copied into references first, because a handler may add or remove
    // components while the object's list would be iterated.
    std::vector<Ref<Behaviour>> behaviours;
    for (const auto& c : object.components())
        if (auto* b = componentCast<Behaviour>(c.get())) behaviours.emplace_back(b);
    for (const Ref<Behaviour>& b : behaviours) {
        if (!other) return;
        // Checked before each call, not once: an earlier behaviour's handler may have destroyed
        // this one or its object.
        if (!b || b->gameObject().isDestroyPending()) continue;
        b->OnTriggerEnter(*other);
    }
}

}  // namespace

void PhysicsSystem::step() {
    sync();
    struct Entry {
        Ref<Collider> trigger;
        Ref<Collider> other;
    };
    // Entries are collected before the first handler runs, because physics_.step() returns the
    // physics world's own event buffer and handlers may change that world.
    std::vector<Entry> entries;
    for (const TriggerEvent& e : physics_.step()) {
        if (e.kind != TriggerEvent::Kind::Enter) continue;
        Collider* trigger = colliderOf(e.trigger);
        Collider* other = colliderOf(e.other);
        // An event is dropped when either handle has no component behind it.
        if (trigger && other) entries.push_back({Ref<Collider>(trigger), Ref<Collider>(other)});
    }
    // Handlers may destroy anything; every step re-checks its references.
    for (const Entry& e : entries) {
        if (!e.trigger || !e.other) continue;
        sendTriggerEnter(e.trigger->gameObject(), e.other);
        if (!e.trigger || !e.other) continue;
        sendTriggerEnter(e.other->gameObject(), e.trigger);
    }
}

std::shared_ptr<const TriangleMeshData> PhysicsSystem::meshAsset(const std::string& path) {
    if (auto it = meshes_.find(path); it != meshes_.end()) return it->second;
    auto data = std::make_shared<TriangleMeshData>();
    std::string error;
    std::shared_ptr<const TriangleMeshData> result;
    const std::optional<std::filesystem::path> file = findAssetFile(assetsRoot_, path, error);
    // When no file is found, readObj() is skipped and `error` comes from findAssetFile(); `result`
    // then stays null.
    if (!file || !readObj(*file, *data, &error))
        Log::error("physics: MeshCollider mesh '" + path + "': " + error);
    else
        result = std::move(data);
    // A cached null is returned like any other entry, so a file that appears later is not read by
    // this system.
    meshes_.emplace(path, result);  // failures too: one log line per path
    return result;
}

void registerPhysicsTypes() {
    static std::once_flag once;
    // Concurrent first callers wait here until the registration has finished.
    std::call_once(once, [] {
        TypeRegistry& r = TypeRegistry::instance();
        r.add<Collider>("Collider", [](TypeBuilder<Collider>& b) {
            b.field("isTrigger", &Collider::isTrigger_).field("mover", &Collider::mover_);
        });
        r.add<BoxCollider, Collider>("BoxCollider", [](TypeBuilder<BoxCollider>& b) {
            b.field("center", &BoxCollider::center_)
                .field("size", &BoxCollider::size_)
                .atLeast(0.0f);
        });
        r.add<SphereCollider, Collider>("SphereCollider", [](TypeBuilder<SphereCollider>& b) {
            b.field("center", &SphereCollider::center_)
                .field("radius", &SphereCollider::radius_)
                .atLeast(0.0f);
        });
        r.add<CapsuleCollider, Collider>("CapsuleCollider", [](TypeBuilder<CapsuleCollider>& b) {
            b.field("center", &CapsuleCollider::center_)
                .field("radius", &CapsuleCollider::radius_)
                .atLeast(0.0f)
                .field("height", &CapsuleCollider::height_)
                .atLeast(0.0f)
                .field("direction", &CapsuleCollider::direction_);
        });
        r.add<MeshCollider, Collider>("MeshCollider", [](TypeBuilder<MeshCollider>& b) {
            b.field("mesh", &MeshCollider::mesh_)
                .asset()
                .field("vertices", &MeshCollider::vertices_)
                .field("indices", &MeshCollider::indices_)
                .atLeast(0.0f);
        });
        r.add<CharacterController, Collider>(
            "CharacterController", [](TypeBuilder<CharacterController>& b) {
                b.field("center", &CharacterController::center_)
                    .field("radius", &CharacterController::radius_)
                    .atLeast(0.0f)
                    .field("height", &CharacterController::height_)
                    .atLeast(0.0f)
                    .field("stepOffset", &CharacterController::stepOffset_)
                    .field("slopeLimit", &CharacterController::slopeLimit_)
                    .field("skinWidth", &CharacterController::skinWidth_);
            });
    });
}

}  // namespace engine
