#pragma once
// How a component reaches the world service it registers with (physics, navigation, audio,
// animation): find the service on its world, say once that it is missing, and keep it weakly,
// since a service may be torn down before the components that used it.
//
//     std::shared_ptr<PhysicsSystem> sys = findService<PhysicsSystem>(*this,
//         "physics: a collider woke in a world without a physics system; ...",
//         "physics: the physics system must be made by PhysicsSystem::install");
//     if (!sys) return;
//     sys->add(*this);
//
// A missing service is logged once per component type. A service that is not owned by a
// shared_ptr was put on the world without its install function and cannot be held weakly: that is
// logged every time, as an error. An empty message logs nothing (some components work without).
// ServiceLink<S> wraps the same lookup with the weak pointer that most components keep.

#include <memory>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

template <class Service, class Owner>
std::shared_ptr<Service> findService(const Owner& owner, std::string_view missing,
                                     std::string_view notInstalled) {
    Service* service = owner.world().template service<Service>();
    if (!service) {
        // One flag per (service, component type): each kind of component says it once.
        static bool warned = false;
        if (!warned && !missing.empty()) {
            warned = true;
            Log::warning(missing);
        }
        return nullptr;
    }
    std::shared_ptr<Service> shared = service->weak_from_this().lock();
    if (!shared && !notInstalled.empty()) Log::error(notInstalled);
    return shared;
}

template <class Service>
class ServiceLink {
public:
    // Links to the owner's world service (see findService); null when there is none.
    template <class Owner>
    Service* connect(const Owner& owner, std::string_view missing, std::string_view notInstalled) {
        std::shared_ptr<Service> shared = findService<Service>(owner, missing, notInstalled);
        service_ = shared;
        return shared.get();
    }

    std::shared_ptr<Service> lock() const { return service_.lock(); }
    bool linked() const { return !service_.expired(); }
    void reset() { service_.reset(); }

private:
    std::weak_ptr<Service> service_;
};

}  // namespace engine
