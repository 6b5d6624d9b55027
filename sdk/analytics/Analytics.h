#pragma once
// The analytics SDK, in-process. The game calls four things: the asynchronous dependency check
// (with a continuation), the default application instance, switching collection on, and logging
// an event by name. Everything here may be called from any thread.
//
// The check runs on the SDK's worker thread and completes with a status; continuations run on
// that worker thread too, in the order they were attached. What the check reports is chosen on
// the simulated device (AnalyticsDevice.h), as a phone's state would decide it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sdk::analytics {

// Why the SDK can or cannot run on this device. 0 is the one good value.
enum class DependencyStatus : int {
    Available = 0,
    UnavailableDisabled = 1,        // the services the SDK needs are switched off
    UnavailableInvalid = 2,         // they are installed but damaged
    UnavailableMissing = 3,         // they are not installed
    UnavailablePermission = 4,      // the app may not use them
    UnavailableUpdateRequired = 5,  // too old, and an update is needed
    UnavailableUpdating = 6,        // being updated right now
    UnavailableOther = 7,
};
inline constexpr int kDependencyStatusCount = 8;

// "Available", "UnavailableMissing" ...
const char* dependencyStatusName(DependencyStatus status);
// By name (exact) or by number; nothing for anything else.
std::optional<DependencyStatus> parseDependencyStatus(std::string_view text);

// The outcome of one dependency check, shared by copies.
class DependencyTask {
public:
    using Continuation = std::function<void(const DependencyTask&)>;

    bool isCompleted() const;
    // The status; Available until the check has completed.
    DependencyStatus result() const;
    // Runs `continuation` on the worker thread once the check has completed (at once, queued
    // behind the worker's other work, when it already has).
    void continueWith(Continuation continuation) const;
    // Blocks until the check has completed (tests).
    void wait() const;

    struct State;
    explicit DependencyTask(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
};

class App {
public:
    // Starts the check and fix of the SDK's dependencies on the worker thread.
    static DependencyTask checkAndFixDependenciesAsync();
    // The default application, made on first use.
    static App& defaultInstance();
    static bool hasDefaultInstance();

    const std::string& name() const { return name_; }

private:
    App() = default;
    std::string name_ = "[DEFAULT]";
};

class Analytics {
public:
    static void setAnalyticsCollectionEnabled(bool enabled);
    static bool analyticsCollectionEnabled();
    // Logs an event with no parameters. The SDK records every event passed to it, with the
    // local time and whether collection was on at that moment.
    static void logEvent(std::string_view name);
};

}  // namespace sdk::analytics
