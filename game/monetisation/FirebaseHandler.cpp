#include "game/monetisation/FirebaseHandler.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Network.h"

namespace game {

using namespace sdk::analytics;

engine::Ref<FirebaseHandler> FirebaseHandler::instance;

// The whole start-up runs at creation, so that the flag is up before any component of the scene
// starts: the mission controller's start event then holds whatever the order of the objects.
void FirebaseHandler::Awake() {
    instance = this;
    if (!engine::Network::isReachable()) return;
    App::checkAndFixDependenciesAsync().continueWith(continuation());
    isFirebaseEnabled = true;
}

std::string FirebaseHandler::dependencyFailureLine(DependencyStatus status) {
    return std::string("Could not resolve all Firebase dependencies: ") + dependencyStatusName(status);
}

const DependencyTask::Continuation& FirebaseHandler::continuation() {
    static const DependencyTask::Continuation c = [](const DependencyTask& task) {
        const DependencyStatus status = task.result();
        if (status == DependencyStatus::Available) {
            (void)App::defaultInstance();
            Analytics::setAnalyticsCollectionEnabled(true);
        } else {
            engine::Log::error(dependencyFailureLine(status));
        }
    };
    return c;
}

void registerFirebaseHandler() {
    static const bool registered = [] {
        engine::TypeRegistry::instance().add<FirebaseHandler>(
            "FirebaseHandler", [](engine::TypeBuilder<FirebaseHandler>& b) {
                b.field("isFirebaseEnabled", &FirebaseHandler::isFirebaseEnabled);
            });
        return true;
    }();
    (void)registered;
}

}  // namespace game
