#pragma once
// Asynchronous scene loading, a world service (world.setService<SceneManager>(...)).
//
// A load parses (and runs the worker steps, e.g. navigation mesh building) on a worker thread;
// the world is never touched there. The main thread looks at the load only at the end of a
// frame (a stage hook):
//   - progress is 0 when the load starts and rises to 0.9 while it loads; it stays at exactly
//     0.9 while the scene is loaded and activation is held;
//   - once activation is allowed, the scene is activated at the end of that frame: the current
//     scene is unloaded (objects kept across loads survive), the active scene name and build
//     index are set, activation steps run, the new objects are built and brought to life; then
//     progress is 1 and isDone is true.
//
// Deterministic mode (the default): at its first end-of-frame look the manager waits for the
// worker, so a load is ready at the end of the frame in which it started (or after the
// minimum load frames), however fast the machine. Without it (windowed play) progress follows
// the worker and a load may take as many frames as the worker needs.
//
// Several loads queue and activate in the order they were started, at most one per frame; a
// held load keeps the ones behind it waiting. A held load that nobody holds a pointer to any
// more (its routine ended with its owner) can never be allowed: it is dropped with a warning
// rather than blocking every later load.
//
// Bad requests never throw and never return null: a name that is not in the build list, an
// index out of range or a file that fails to parse give an operation that is done (progress 1,
// failed() true) without activating anything, and one error line in the log. The current
// scene keeps running. Unknown names and indices are done at once; a file's problems are found
// at the end of the frame, like any load.
//
// Files are parsed through a SceneCache (SceneCache.h; the process-wide one unless set), so a
// scene loaded again unchanged is not read and parsed again.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/data/BuildList.h"
#include "engine/data/SceneDescription.h"

namespace engine {

class World;
class SceneCache;

class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation() const { return allowActivation_; }
    void setAllowSceneActivation(bool allow) { allowActivation_ = allow; }

    // Done without activating: unknown scene, a file with problems, dropped while held.
    bool failed() const { return failed_; }
    const std::string& sceneName() const { return sceneName_; }
    int buildIndex() const { return buildIndex_; }

private:
    friend class SceneManager;
    float progress_ = 0.0f;
    bool done_ = false;
    bool failed_ = false;
    bool allowActivation_ = true;
    std::string sceneName_;
    int buildIndex_ = -1;
};

// Results that worker steps hand to activation steps, by type; and problems that fail the load.
class LoadContext {
public:
    template <class T>
    void set(std::shared_ptr<T> value) {
        values_[typeid(T)] = std::shared_ptr<void>(std::move(value));
    }
    template <class T>
    T* get() const {
        auto it = values_.find(typeid(T));
        return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    // An error fails the load (the current scene stays); warnings are logged at activation.
    void addProblem(AssetProblem problem) { problems_.push_back(std::move(problem)); }
    const AssetProblems& problems() const { return problems_; }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
    AssetProblems problems_;
};

enum class ActivationStage {
    BeforeObjects,  // old scene gone, new objects not made yet (install a navigation mesh here)
    AfterObjects,   // new objects live (awake and enabled), not started
};

class SceneManager {
public:
    using WorkerStep = std::function<void(const SceneDescription&, LoadContext&)>;
    using ActivationStep = std::function<void(World&, const SceneDescription&, LoadContext&)>;

    SceneManager(World& world, std::filesystem::path assetsRoot, BuildList buildList);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Reads assets/scenes/build.json (an error line when it is bad: the list is then empty),
    // makes the manager and registers it as the world's service.
    static SceneManager& install(World& world, const std::filesystem::path& assetsRoot);

    std::shared_ptr<AsyncOperation> loadSceneAsync(const std::string& name);
    std::shared_ptr<AsyncOperation> loadSceneAsync(int buildIndex);
    // A scene file outside the build list (test fixtures); relative paths are taken from the
    // working directory. Its build index is -1; prefabs resolve under the assets root.
    std::shared_ptr<AsyncOperation> loadSceneFileAsync(const std::filesystem::path& file);

    // Loads started after this take at least n frames to reach 0.9: at the end of the k-th frame
    // of a load (the frame it started in is the first) progress is 0.9 * min(1, k / n).
    // 0 (the default) and 1 both mean: ready at the end of the frame it started in.
    void setMinimumLoadFrames(int frames) { minimumLoadFrames_ = frames < 0 ? 0 : frames; }
    int minimumLoadFrames() const { return minimumLoadFrames_; }
    void setDeterministic(bool on) { deterministic_ = on; }
    bool deterministic() const { return deterministic_; }
    // For loads started after this; null parses every load afresh.
    void setSceneCache(std::shared_ptr<SceneCache> cache) { sceneCache_ = std::move(cache); }
    const std::shared_ptr<SceneCache>& sceneCache() const { return sceneCache_; }

    // Steps are copied into each load when it starts. Worker steps run after a clean parse, on
    // the worker thread, in the order added; activation steps on the main thread.
    void addWorkerStep(WorkerStep step);
    void addActivationStep(ActivationStep step,
                           ActivationStage stage = ActivationStage::BeforeObjects);

    const std::string& activeSceneName() const;
    int activeSceneBuildIndex() const;
    const SceneSettings& activeSceneSettings() const { return activeSettings_; }
    const BuildList& buildList() const { return buildList_; }
    const std::filesystem::path& assetsRoot() const { return assetsRoot_; }
    bool isLoading() const { return !loads_.empty(); }

private:
    struct Job;
    struct Load {
        std::shared_ptr<AsyncOperation> op;
        std::shared_ptr<Job> job;
        int minimumFrames = 0;
        int framesSeen = 0;
        bool loaded = false;
    };
    class Worker;

    std::shared_ptr<AsyncOperation> start(std::string name, int buildIndex,
                                          std::filesystem::path file);
    std::shared_ptr<AsyncOperation> failedNow(std::string name, int buildIndex,
                                              const std::string& why);
    void endOfFrame();
    void poll(Load& load);
    void fail(Load& load, const std::string& why);
    void activate(Load& load);

    World& world_;
    std::filesystem::path assetsRoot_;
    BuildList buildList_;
    int minimumLoadFrames_ = 0;
    bool deterministic_ = true;
    std::shared_ptr<SceneCache> sceneCache_;
    std::vector<WorkerStep> workerSteps_;
    std::vector<std::pair<ActivationStep, ActivationStage>> activationSteps_;
    std::vector<Load> loads_;
    SceneSettings activeSettings_;
    int hookId_ = 0;
    std::unique_ptr<Worker> worker_;
};

}  // namespace engine
