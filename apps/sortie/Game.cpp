#include "apps/sortie/Game.h"

#include <cstdlib>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/openal/OpenAlDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/SceneManager.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/DebugDraw.h"
#include "engine/platform/LogSinks.h"
#include "engine/platform/Network.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/SettingsStore.h"
#include "engine/ui/UiSystem.h"
#include "engine/runtime/WorldServices.h"
#include "engine/ui/UiTypes.h"
#include "game/GameTypes.h"
#include "game/settings/PlayerSettings.h"
#include "sdk/ads/AdDevice.h"
#include "sdk/analytics/AnalyticsDevice.h"

namespace sortie {

using namespace engine;

std::filesystem::path defaultAssetsDir() {
    if (const char* env = std::getenv("SORTIE_ASSETS"); env && *env) return env;
    return std::filesystem::path(SORTIE_SOURCE_DIR) / "assets";
}

namespace {

void registerAllTypes() {
    registerUiTypes();
    registerWorldTypes();
    game::registerGameTypes();
}

}  // namespace

Game::Game(GameOptions options) : options_(std::move(options)) {
    if (options_.assetsDir.empty()) options_.assetsDir = defaultAssetsDir();
    if (options_.keepRecords) capture_ = std::make_unique<LogCapture>();
    if (auto dir = DataDir::resolve(options_.dataDir.string())) dataDir_ = *dir;
    if (!dataDir_.empty()) sinks_ = std::make_unique<StandardLogSinks>(dataDir_, options_.logToStderr);
    else if (options_.logToStderr) stderrSink_ = addStderrSink();

    settings_ = std::make_unique<SettingsStore>();
    if (dataDir_.empty())
        settings_->openInMemory();
    else
        settings_->open(dataDir_);
    Prefs::use(settings_.get());

    Random::seed(options_.seed);
    Network::setReachable(!options_.offline);
    registerAllTypes();

    // The advertising SDKs are process-wide, as on a phone; each game starts them afresh.
    sdk::ads::AdDevice::reset();
    sdk::ads::AdDevice::get().loadInventory(options_.assetsDir / "ads/inventory.json");
    sdk::analytics::AnalyticsDevice::reset();
    sdk::analytics::AnalyticsDevice::keepEventsInMemory(options_.keepRecords);
    if (!dataDir_.empty()) sdk::analytics::AnalyticsDevice::setDataDirectory(dataDir_);
    sdk::analytics::AnalyticsDevice::configureFromEnvironment();

    world_ = std::make_unique<World>();
    SceneManager::install(*world_, options_.assetsDir);
    UiSystem::of(*world_);

    WorldServicesConfig services;
    services.assetsDir = options_.assetsDir;
    if (!dataDir_.empty()) services.navCacheDir = dataDir_ / "navcache";
    installOpenAlAudio();  // the executable chooses the sound device library
    services.audio.backend = options_.headless ? AudioBackend::Loopback : AudioBackend::Device;
    // A headless game mixes into memory and never opens a device; keep the audio library from
    // probing the system's sound servers at start-up (a stale JACK server file makes that probe
    // hang). A value the user set stays.
    if (options_.headless) ::setenv("ALSOFT_DRIVERS", "null", 0);
    // Nobody hears the headless mix unless --audio-out takes it (then it is 44.1 kHz): 8820 Hz
    // costs a fraction and ends the game's 22.05 kHz clips on the same frames.
    services.audio.uncapturedSampleRate = 8820;
    services.audioOutputFile = options_.audioOut.string();
    installWorldServices(*world_, services);
}

Game::~Game() {
    world_.reset();  // objects first: they may still write settings on their way out
    if (Prefs::current() == settings_.get()) Prefs::use(nullptr);
    settings_.reset();
    if (stderrSink_) Log::removeSink(stderrSink_);
    sinks_.reset();
}

SceneManager& Game::scenes() { return *world_->service<SceneManager>(); }
InputSystem& Game::input() { return *world_->service<InputSystem>(); }
AudioSystem& Game::audio() { return *world_->service<AudioSystem>(); }
UiSystem& Game::ui() { return UiSystem::of(*world_); }

void Game::clearSettings() {
    settings_->clear();
    settingsWritten();
}

void Game::settingsWritten() { game::PlayerSettings::of(*world_).reload(); }

void Game::frame() {
    const float seconds = options_.step;
    world_->makeCurrent();
    // A full-screen advert holds the game, as a phone holds the app behind it.
    sdk::ads::AdDevice& ads = sdk::ads::AdDevice::get();
    ads.update(seconds);
    if (ads.fullScreenShowing()) return;
    settingsApplier_.apply(*world_);
    world_->stepFixed(seconds);
    // Runs are deterministic: work the analytics SDK started on its worker this frame is
    // finished by the end of the frame, however busy the machine is.
    sdk::analytics::AnalyticsDevice::waitForIdle();
    DebugDraw::endFrame(seconds);
}

bool Game::runUntilActive(const std::shared_ptr<AsyncOperation>& op, int maxFrames) {
    // These loads block their caller anyway (boot, a scenario's load step): wait for the loading
    // worker frame by frame rather than letting a fast loop of frames outrun it.
    SceneManager& sm = scenes();
    const bool deterministic = sm.deterministic();
    sm.setDeterministic(true);
    for (int i = 0; i < maxFrames && !op->isDone(); ++i) frame();
    sm.setDeterministic(deterministic);
    return op->isDone() && !op->failed();
}

bool Game::boot() {
    if (scenes().buildList().scenes().empty()) {
        Log::error("boot: the build list has no scenes");
        return false;
    }
    return runUntilActive(scenes().loadSceneAsync(0), 100000);
}

bool Game::loadScene(const std::string& name, int maxFrames) {
    return runUntilActive(scenes().loadSceneAsync(name), maxFrames);
}

bool Game::loadSceneFile(const std::filesystem::path& file, int maxFrames) {
    return runUntilActive(scenes().loadSceneFileAsync(file), maxFrames);
}

}  // namespace sortie
