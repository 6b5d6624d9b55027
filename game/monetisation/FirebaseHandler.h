#pragma once
// Starts the analytics SDK and tells the mission events whether they may be logged. The last
// handler created is the instance; it lives with its scene, and a destroyed one reads as absent.
//
// At creation (Awake, before any component of the scene starts): with the network reachable,
// the SDK's dependency check is started (its continuation switches collection on, or logs
// "Could not resolve all Firebase dependencies: STATUS") and isFirebaseEnabled is set at once,
// without waiting for the check. Without a network nothing is started and the flag stays false
// for the handler's whole life.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "sdk/analytics/Analytics.h"

namespace game {

class FirebaseHandler : public engine::Behaviour {
public:
    bool isFirebaseEnabled = false;
    static engine::Ref<FirebaseHandler> instance;

    void Awake() override;

    // The line the continuation logs for a failed check.
    static std::string dependencyFailureLine(sdk::analytics::DependencyStatus status);

private:
    // Runs on the SDK's worker thread: calls the SDK and the log only, never this handler.
    static const sdk::analytics::DependencyTask::Continuation& continuation();
};

// Registers FirebaseHandler (field isFirebaseEnabled). Idempotent.
void registerFirebaseHandler();

}  // namespace game
