/*
 * Stands in for an analytics service inside the process: a dependency check with a settable
 * outcome, an app object and an event log. A check returns a task at once and posts a job to a
 * single worker thread; the job completes the task, wakes its waiters and then runs its
 * continuations. Events go to memory and, when a data directory is set, to a file. The worker's
 * queue, each task and the device state have their own mutex, and these are taken one at a time;
 * continuations run with none of them held.
 */
#include "sdk/analytics/Analytics.h"

#include <array>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Clock.h"
#include "sdk/analytics/AnalyticsDevice.h"

namespace sdk::analytics {

namespace {

// Indexed by the enum's numeric value and used for both printing and parsing, so the order must
// follow the enum. A missing entry would leave a null pointer at the end.
constexpr std::array<const char*, kDependencyStatusCount> kStatusNames = {
    "Available",
    "UnavailableDisabled",
    "UnavailableInvalid",
    "UnavailableMissing",
    "UnavailablePermission",
    "UnavailableUpdateRequired",
    "UnavailableUpdating",
    "UnavailableOther",
};

// One worker thread, started on first use, running jobs in the order they were posted.
class Worker {
public:
    ~Worker() { shutdown(); }

    void post(std::function<void()> job) {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        // True before the first job and again after shutdown() has moved the thread out, so a
        // later post starts a new one; stop_ is cleared or that thread would end as soon as the
        // queue ran empty.
        if (!thread_.joinable()) {
            stop_ = false;
            thread_ = std::thread([this] { run(); });
        }
        wake_.notify_one();
    }

    // A job leaves the queue before it runs, so an empty queue alone is not enough and busy_ is
    // tested too. Never call this from a job: its own busy_ count would keep it waiting forever.
    void waitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
    }

    // Runs what is queued, then ends the thread.
    void shutdown() {
        std::thread t;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            wake_.notify_one();
            // The thread is taken out under the lock but joined after it is released, because
            // run() needs the mutex to finish. A second call finds nothing to join.
            t = std::move(thread_);
        }
        if (t.joinable()) t.join();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // A stop request does not cut the queue short: the loop returns only when no job is
            // left.
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and nothing left
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            ++busy_;
            // Released while the job runs, so that a job may itself post; the mutex is not
            // recursive.
            lock.unlock();
            job();
            lock.lock();
            --busy_;
            if (jobs_.empty() && busy_ == 0) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    int busy_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

struct DeviceState;
DeviceState& device();

// The device state is made first so that it outlives the worker's last job at exit.
Worker& worker() {
    device();
    static Worker w;
    return w;
}

// `mutex` guards the other fields. device() hands the state out unlocked, so the caller takes the
// lock.
struct DeviceState {
    std::mutex mutex;
    DependencyStatus outcome = DependencyStatus::Available;
    bool collection = false;
    std::unique_ptr<App> app;
    std::vector<LoggedEvent> events;
    bool keepEvents = true;
    std::filesystem::path dataDir;
    int checks = 0;
    int continuations = 0;
};

DeviceState& device() {
    static DeviceState s;
    return s;
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and wrongly count as control
        // characters.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            static const char* hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

}  // namespace

const char* dependencyStatusName(DependencyStatus status) {
    const int i = static_cast<int>(status);
    return i >= 0 && i < kDependencyStatusCount ? kStatusNames[static_cast<std::size_t>(i)] : "Unknown";
}

// Tries the exact, case-sensitive names first, then a whole number: "3" gives the status named
// UnavailableMissing. "3x" fails because parsing stops before the end, and "8" is out of range.
std::optional<DependencyStatus> parseDependencyStatus(std::string_view text) {
    for (int i = 0; i < kDependencyStatusCount; ++i)
        if (text == kStatusNames[static_cast<std::size_t>(i)]) return static_cast<DependencyStatus>(i);
    int n = -1;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, n);
    if (ec == std::errc() && p == end && n >= 0 && n < kDependencyStatusCount)
        return static_cast<DependencyStatus>(n);
    return std::nullopt;
}

// ---- the task

struct DependencyTask::State {
    // Shared by all copies of a task. `completed` goes from false to true once, and `pending`
    // holds the continuations registered before that.
    std::mutex mutex;
    std::condition_variable done;
    bool completed = false;
    DependencyStatus status = DependencyStatus::Available;
    std::vector<Continuation> pending;
};

namespace {

void runContinuation(const DependencyTask::Continuation& c, const DependencyTask& task) {
    c(task);
    // Locked only after the continuation has returned, so it may call device functions itself, and
    // the count covers finished continuations only.
    std::lock_guard lock(device().mutex);
    ++device().continuations;
}

}  // namespace

bool DependencyTask::isCompleted() const {
    std::lock_guard lock(state_->mutex);
    return state_->completed;
}

// Does not wait. Until the task completes this is the initial Available, so call wait() or test
// isCompleted() first.
DependencyStatus DependencyTask::result() const {
    std::lock_guard lock(state_->mutex);
    return state_->status;
}

void DependencyTask::continueWith(Continuation continuation) const {
    if (!continuation) return;
    {
        std::lock_guard lock(state_->mutex);
        // Test and push share one lock; otherwise the check could complete in between and the
        // continuation would never run.
        if (!state_->completed) {
            state_->pending.push_back(std::move(continuation));
            return;
        }
    }
    // The copy keeps the shared state alive until the job has run. A late continuation goes
    // through the worker as well, so it never runs inside this call.
    DependencyTask self = *this;
    worker().post([self, c = std::move(continuation)] { runContinuation(c, self); });
}

// Not for use in a continuation on a task still pending: the job that would complete it needs the
// same worker thread.
void DependencyTask::wait() const {
    std::unique_lock lock(state_->mutex);
    state_->done.wait(lock, [this] { return state_->completed; });
}

// ---- the app

DependencyTask App::checkAndFixDependenciesAsync() {
    auto state = std::make_shared<DependencyTask::State>();
    DependencyStatus outcome;
    {
        std::lock_guard lock(device().mutex);
        ++device().checks;
        // Fixed at the time of the call, so a later setCheckOutcome() affects only later checks.
        outcome = device().outcome;
    }
    DependencyTask task(state);
    worker().post([task, state, outcome] {
        std::vector<DependencyTask::Continuation> pending;
        {
            std::lock_guard lock(state->mutex);
            state->status = outcome;
            state->completed = true;
            // Taken out under the lock and run after it, so a continuation can call result() or
            // continueWith() on this task without deadlock.
            pending.swap(state->pending);
        }
        // Waiters wake before the continuations run, so a return from wait() does not mean they
        // are done; waitForIdle() covers that.
        state->done.notify_all();
        for (const auto& c : pending) runContinuation(c, task);
    });
    return task;
}

// Made on first use. AnalyticsDevice::reset() destroys the object, so do not keep the reference
// across it.
App& App::defaultInstance() {
    std::lock_guard lock(device().mutex);
    if (!device().app) device().app.reset(new App());
    return *device().app;
}

bool App::hasDefaultInstance() {
    std::lock_guard lock(device().mutex);
    return device().app != nullptr;
}

// ---- analytics

void Analytics::setAnalyticsCollectionEnabled(bool enabled) {
    std::lock_guard lock(device().mutex);
    device().collection = enabled;
}

bool Analytics::analyticsCollectionEnabled() {
    std::lock_guard lock(device().mutex);
    return device().collection;
}

// Records the event whether or not collection is enabled; the flag is only stored with it. The
// path is built under the lock, but the file is written after it is released, so slow disk access
// does not hold up other threads.
void Analytics::logEvent(std::string_view name) {
    LoggedEvent e{std::string(name), engine::Clock::nowTicks(), false};
    std::filesystem::path file;
    {
        std::lock_guard lock(device().mutex);
        e.collectionEnabled = device().collection;
        if (device().keepEvents) device().events.push_back(e);
        if (!device().dataDir.empty()) file = device().dataDir / AnalyticsDevice::kEventsFileName;
    }
    if (file.empty()) return;
    std::ofstream out(file, std::ios::app);
    // Appends one JSON object per line, such as {"event":"start","ticks":42,"collection":true}. A
    // failed open makes these writes do nothing, so the single test below catches it too.
    out << "{\"event\":" << jsonString(e.name) << ",\"ticks\":" << e.ticks
        << ",\"collection\":" << (e.collectionEnabled ? "true" : "false") << "}\n";
    if (!out) engine::Log::error("analytics: cannot write the events file " + file.string());
}

// ---- the device

void AnalyticsDevice::reset() {
    // Must come before the lock: running continuations take the device mutex, so waiting with it
    // held could hang. It also keeps earlier checks from adding to the counters once they are
    // cleared.
    worker().waitIdle();
    DeviceState& s = device();
    std::lock_guard lock(s.mutex);
    s.outcome = DependencyStatus::Available;
    s.collection = false;
    s.app.reset();
    s.events.clear();
    s.keepEvents = true;
    s.dataDir.clear();
    s.checks = 0;
    s.continuations = 0;
}

void AnalyticsDevice::setCheckOutcome(DependencyStatus status) {
    std::lock_guard lock(device().mutex);
    device().outcome = status;
}

DependencyStatus AnalyticsDevice::checkOutcome() {
    std::lock_guard lock(device().mutex);
    return device().outcome;
}

bool AnalyticsDevice::configureFromEnvironment() {
    const char* value = std::getenv(kOutcomeVariable);
    // An unset or empty variable is no error and leaves the current outcome as it is.
    if (!value || !*value) return true;
    const std::optional<DependencyStatus> status = parseDependencyStatus(value);
    if (!status) {
        engine::Log::error(std::string(kOutcomeVariable) + ": '" + value +
                           "' is not a dependency status (Available, UnavailableMissing, ... or 0..7)");
        return false;
    }
    setCheckOutcome(*status);
    return true;
}

// An empty path turns the events file off; events are then kept in memory only, if at all.
void AnalyticsDevice::setDataDirectory(const std::filesystem::path& dir) {
    std::lock_guard lock(device().mutex);
    device().dataDir = dir;
}

void AnalyticsDevice::keepEventsInMemory(bool keep) {
    std::lock_guard lock(device().mutex);
    device().keepEvents = keep;
    // Turning this off also drops the events already held, so events() and both eventCount() forms
    // start again from nothing. The file is not touched.
    if (!keep) device().events = {};
}

std::filesystem::path AnalyticsDevice::eventsFile() {
    std::lock_guard lock(device().mutex);
    return device().dataDir.empty() ? std::filesystem::path{} : device().dataDir / kEventsFileName;
}

std::vector<LoggedEvent> AnalyticsDevice::events() {
    std::lock_guard lock(device().mutex);
    return device().events;
}

int AnalyticsDevice::eventCount() {
    std::lock_guard lock(device().mutex);
    return static_cast<int>(device().events.size());
}

int AnalyticsDevice::eventCount(std::string_view name) {
    std::lock_guard lock(device().mutex);
    int n = 0;
    for (const LoggedEvent& e : device().events) n += e.name == name ? 1 : 0;
    return n;
}

// Counted when a check is asked for, before its job runs, whereas continuationsRun() counts on
// completion; call waitForIdle() before comparing the two.
int AnalyticsDevice::checksStarted() {
    std::lock_guard lock(device().mutex);
    return device().checks;
}

int AnalyticsDevice::continuationsRun() {
    std::lock_guard lock(device().mutex);
    return device().continuations;
}

// Also covers jobs that continuations post while it waits, since the queue must be empty.
void AnalyticsDevice::waitForIdle() { worker().waitIdle(); }

}  // namespace sdk::analytics
