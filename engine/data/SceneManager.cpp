/*
 * Loads scenes in the background and swaps them in at the end of a frame. Each request becomes a
 * Job for the single worker thread and an AsyncOperation for the caller, paired in loads_. The
 * end-of-frame hook polls the jobs, drops failed loads and activates at most one finished load per
 * frame, in the order requested. The world is touched only on the main thread, and the current
 * scene is unloaded only once its replacement has loaded without errors. Between the threads, a
 * job's results pass through its finished flag.
 */
#include "engine/data/SceneManager.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/data/SceneCache.h"
#include "engine/data/SceneLoader.h"

namespace engine {

// One load's work on the worker thread. The main thread reads the results only after
// `finished` is set under the mutex.
struct SceneManager::Job {
    std::filesystem::path file;
    std::filesystem::path assetsRoot;
    std::shared_ptr<SceneCache> cache;  // null: parse afresh
    // Both step lists are copies taken when the load starts, so steps added later affect only
    // later loads.
    std::vector<WorkerStep> steps;
    std::vector<std::pair<ActivationStep, ActivationStage>> activationSteps;

    // Shared with the cache: read-only from here on.
    std::shared_ptr<const SceneDescription> description = std::make_shared<SceneDescription>();
    AssetProblems problems;
    LoadContext context;

    // Atomic because poll reads it while the worker is still writing. The results above have no
    // such protection and must wait for finished.
    std::atomic<float> progress{0.0f};  // 0..1 of the worker's own work
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;

    // Runs on the worker thread. A std::exception from the parse or a step is turned into a
    // problem, so that finished is still set afterwards; without that, wait would block forever
    // and the load would never end.
    void run() {
        progress = 0.1f;
        try {
            if (cache) {
                description = cache->parse(file, problems, assetsRoot);
            } else {
                ParseOptions options;
                options.assetsRoot = assetsRoot;
                description = std::make_shared<const SceneDescription>(
                    parseSceneFile(file, problems, options));
            }
            progress = 0.5f;
            if (description->ok) {
                for (std::size_t i = 0; i < steps.size(); ++i) {
                    steps[i](*description, context);
                    // Parsing takes the first half of the range and the steps share the second:
                    // with four steps, the first one ends at 0.625 and the last at 1.
                    progress =
                        0.5f + 0.5f * static_cast<float>(i + 1) / static_cast<float>(steps.size());
                }
            }
        } catch (const std::exception& e) {
            AssetProblem p;
            p.file = file.generic_string();
            p.message = std::string("loading failed: ") + e.what();
            problems.push_back(std::move(p));
        }
        {
            // Taking the mutex here and in isFinished or wait is what makes the worker's writes to
            // description, problems and context visible to the main thread. Nothing in run may
            // touch them after this block.
            std::lock_guard lock(mutex);
            finished = true;
        }
        done.notify_all();
    }

    bool isFinished() {
        std::lock_guard lock(mutex);
        return finished;
    }

    void wait() {
        std::unique_lock lock(mutex);
        // The predicate covers a job that finished before the wait began, as well as spurious
        // wakeups.
        done.wait(lock, [this] { return finished; });
    }

    // Call only once the job is finished. The description's ok speaks for the parse alone; errors
    // from worker steps are found in the context, and an exception in problems.
    bool succeeded() const {
        return description->ok && !hasErrors(problems) && !hasErrors(context.problems());
    }
};

// A single thread that runs jobs in the order they were submitted. Jobs still queued when the
// manager goes are dropped; the one running is finished first.
class SceneManager::Worker {
public:
    Worker() : thread_([this] { loop(); }) {}
    ~Worker() {
        {
            // The flag is set under the lock so that the loop cannot check it, miss the change and
            // then sleep through the notification.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void submit(std::shared_ptr<Job> job) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

private:
    void loop() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                // Checked before the queue, which is how waiting jobs get dropped on shutdown.
                if (stop_) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            // Runs with the lock released, so submit on the main thread does not block for the
            // length of a load.
            job->run();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool stop_ = false;
    std::thread thread_;  // last: it starts once the members above exist
};

namespace {

// "Menu.scene.json" gives "Menu". A name without the suffix, or one that is nothing but the
// suffix, is returned whole.
std::string sceneStem(const std::filesystem::path& file) {
    std::string name = file.filename().string();
    const std::string suffix = ".scene.json";
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return name;
}

}  // namespace

SceneManager::SceneManager(World& world, std::filesystem::path assetsRoot, BuildList buildList)
    : world_(world),
      assetsRoot_(std::move(assetsRoot)),
      buildList_(std::move(buildList)),
      sceneCache_(SceneCache::shared()) {
    // The hook captures this, so the manager must stay at one address and remove the hook before
    // it goes.
    hookId_ = world_.addStageHook(FrameStage::EndOfFrame, [this] { endOfFrame(); });
}

SceneManager::~SceneManager() {
    // The hook goes first so that no frame end can reach a manager being torn down. Resetting the
    // worker then blocks until the running job is finished.
    world_.removeStageHook(hookId_);
    worker_.reset();  // joins
}

SceneManager& SceneManager::install(World& world, const std::filesystem::path& assetsRoot) {
    AssetProblems problems;
    BuildList list = BuildList::loadFile(assetsRoot / "scenes" / "build.json", problems);
    // A bad build list does not stop the manager from being installed; the problems are logged and
    // loads by file still work.
    if (hasErrors(problems)) Log::error("build list: " + summarizeProblems(problems));
    return world.setService(std::make_shared<SceneManager>(world, assetsRoot, std::move(list)));
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(const std::string& name) {
    const int index = buildList_.indexOf(name);
    if (index < 0)
        return failedNow(name, -1,
                         "no scene named '" + name + "' in the build list (" +
                             std::to_string(buildList_.size()) +
                             " scenes); the current scene stays");
    return start(name, index, BuildList::sceneFile(assetsRoot_, name));
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(int buildIndex) {
    if (!buildList_.contains(buildIndex))
        return failedNow("", buildIndex,
                         "no scene with build index " + std::to_string(buildIndex) +
                             " (the build list has " + std::to_string(buildList_.size()) +
                             " scenes); the current scene stays");
    const std::string& name = buildList_.nameAt(buildIndex);
    return start(name, buildIndex, BuildList::sceneFile(assetsRoot_, name));
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneFileAsync(
    const std::filesystem::path& file) {
    // Index -1 marks a load from outside the build list. The name taken from the file name is
    // provisional: activate replaces it with the one inside the file.
    return start(sceneStem(file), -1, file);
}

void SceneManager::addWorkerStep(WorkerStep step) {
    workerSteps_.push_back(std::move(step));
}

void SceneManager::addActivationStep(ActivationStep step, ActivationStage stage) {
    activationSteps_.emplace_back(std::move(step), stage);
}

const std::string& SceneManager::activeSceneName() const {
    return world_.sceneName();
}
int SceneManager::activeSceneBuildIndex() const {
    return world_.sceneBuildIndex();
}

// Gives the caller an operation that is already over, so an unknown scene is handled like any
// failed load and never as null. It does not enter loads_, so endOfFrame never sees it.
std::shared_ptr<AsyncOperation> SceneManager::failedNow(std::string name, int buildIndex,
                                                        const std::string& why) {
    Log::error("scene load: " + why);
    auto op = std::make_shared<AsyncOperation>();
    op->sceneName_ = std::move(name);
    op->buildIndex_ = buildIndex;
    op->progress_ = 1.0f;
    op->done_ = true;
    op->failed_ = true;
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::start(std::string name, int buildIndex,
                                                    std::filesystem::path file) {
    auto op = std::make_shared<AsyncOperation>();
    op->sceneName_ = std::move(name);
    op->buildIndex_ = buildIndex;
    auto job = std::make_shared<Job>();
    job->file = std::move(file);
    job->assetsRoot = assetsRoot_;
    job->cache = sceneCache_;
    job->steps = workerSteps_;
    job->activationSteps = activationSteps_;
    // The thread is created with the first load; a manager that never loads anything has none.
    if (!worker_) worker_ = std::make_unique<Worker>();
    worker_->submit(job);
    // The list keeps its own reference to the operation. endOfFrame relies on this: a use count of
    // 1 means that no caller holds it any more.
    loads_.push_back(Load{op, std::move(job), minimumLoadFrames_, 0, false});
    return op;
}

void SceneManager::endOfFrame() {
    // Every pending load is polled, not just the front one, so later loads keep advancing while an
    // earlier one is held.
    for (Load& load : loads_)
        if (!load.op->done_ && !load.loaded) poll(load);
    for (Load& load : loads_) {
        // Only this list holds it: whoever held activation is gone and nobody can allow it.
        if (load.loaded && !load.op->done_ && !load.op->allowActivation_ &&
            load.op.use_count() == 1) {
            Log::warning("scene load of '" + load.op->sceneName_ +
                         "' dropped: its activation was held and nothing can allow it any more");
            load.op->progress_ = 1.0f;
            load.op->done_ = true;
            load.op->failed_ = true;
        }
    }
    // Done after both loops, which must not lose elements underneath them, and before the front is
    // examined, so a failed load does not delay the one behind it for a frame.
    std::erase_if(loads_, [](const Load& l) { return l.op->done_; });
    // In the order started, one per frame: a held load keeps the later ones waiting.
    if (!loads_.empty() && loads_.front().loaded && loads_.front().op->allowActivation_) {
        // Moved out of the list before activation: an Awake that starts a load appends to loads_,
        // which may reallocate and would leave a reference to the front element dangling.
        Load load = std::move(loads_.front());
        loads_.erase(loads_.begin());
        activate(load);  // may start new loads (an Awake): they are looked at next frame
    }
}

void SceneManager::poll(Load& load) {
    ++load.framesSeen;
    Job& job = *load.job;
    bool finished = false;
    if (deterministic_) {
        // Blocking here makes the frame of completion depend on the minimum frame count alone, not
        // on the speed of the thread.
        job.wait();
        finished = true;
    } else {
        finished = job.isFinished();
    }
    // A failure is reported at once, without waiting for the minimum number of frames.
    if (finished && !job.succeeded()) {
        AssetProblems all = job.problems;
        all.insert(all.end(), job.context.problems().begin(), job.context.problems().end());
        fail(load, "cannot load scene '" + load.op->sceneName_ + "': " + summarizeProblems(all) +
                       "; the current scene stays");
        return;
    }
    // Share of the minimum frames already shown: 3 of 4 gives 0.75. A minimum of 0 or 1 means no
    // waiting, and also keeps zero out of the division.
    const float frames = load.minimumFrames <= 1
                             ? 1.0f
                             : std::min(1.0f, static_cast<float>(load.framesSeen) /
                                                  static_cast<float>(load.minimumFrames));
    if (finished && frames >= 1.0f) {
        // From here the load only waits for its turn and for permission to activate; 0.9 is the
        // value that shows this to the caller.
        load.loaded = true;
        load.op->progress_ = 0.9f;
        return;
    }
    const float work = finished ? 1.0f : std::min(job.progress.load(), 0.99f);
    // The slower of frames and work sets the pace: finished work at frame 5 of 10 shows 0.45. The
    // cap at 0.89 keeps 0.9 for loads that are really ready, since 0.9 times 0.99 would already
    // round up to it on a display.
    load.op->progress_ = std::min(0.9f * std::min(frames, work), 0.89f);
}

// Marks the operation as over; the endOfFrame call that is polling it then removes it from the
// list. The world is not touched.
void SceneManager::fail(Load& load, const std::string& why) {
    Log::error("scene load: " + why);
    load.op->progress_ = 1.0f;
    load.op->done_ = true;
    load.op->failed_ = true;
}

void SceneManager::activate(Load& load) {
    Job& job = *load.job;
    AsyncOperation& op = *load.op;
    const SceneDescription& d = *job.description;
    // A load by file takes its name from the file. For a build list load the list's name wins, and
    // a different name in the file only gives a warning.
    if (op.buildIndex_ < 0) {
        op.sceneName_ = d.sceneName;
    } else if (d.sceneName != op.sceneName_) {
        Log::warning(d.file + ": the file names its scene '" + d.sceneName +
                     "' but the build list calls it '" + op.sceneName_ + "'");
    }
    for (const AssetProblem& p : job.problems)
        if (!p.isError()) Log::warning(p.describe());
    for (const AssetProblem& p : job.context.problems())
        if (!p.isError()) Log::warning(p.describe());

    auto runSteps = [&](ActivationStage stage) {
        for (auto& [step, when] : job.activationSteps) {
            if (when != stage) continue;
            // A step that throws is logged and the remaining ones still run, so one failing system
            // does not leave the new scene half set up for the others.
            try {
                step(world_, d, job.context);
            } catch (const std::exception& e) {
                Log::error("scene '" + op.sceneName_ + "': activation step failed: " + e.what());
            }
        }
    };

    // The point of no return: until here a failure leaves the current scene running. The new name,
    // index and settings are set before the steps and objects, so that an Awake already sees those
    // of its own scene.
    world_.unloadScene();
    world_.setActiveScene(op.sceneName_, op.buildIndex_);
    activeSettings_ = d.settings;
    runSteps(ActivationStage::BeforeObjects);
    AssetProblems problems;
    // The old scene is gone by now, so problems in building can only be logged.
    if (!instantiateScene(world_, d, problems))
        Log::error("scene '" + op.sceneName_ + "': " + summarizeProblems(problems));
    runSteps(ActivationStage::AfterObjects);
    op.progress_ = 1.0f;
    // Set last, so code that sees the operation done finds the objects built and the AfterObjects
    // steps run. During Awake it still reads as not done.
    op.done_ = true;
    Log::info("scene '" + op.sceneName_ + "' active (build index " +
              std::to_string(op.buildIndex_) + ")");
}

}  // namespace engine
