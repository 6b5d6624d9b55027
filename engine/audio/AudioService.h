#pragma once
// The audio world service: owns the world's AudioSystem (also registered as a service of its
// own, so code that needs the raw system finds it), loads and caches clips from the assets
// directory, and runs the audio stage of each frame:
//   1. every audio source follows its object and pushes changed fields,
//   2. the listener follows the active AudioListener (or the main camera),
//   3. the system advances by the frame's unscaled time (sounds play on while the game is
//      paused by time scale 0).

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/SlotList.h"

namespace engine {

class World;
class AudioSource;
class AudioListener;

class AudioService : public std::enable_shared_from_this<AudioService> {
public:
    // Clip paths are under `assetsRoot` (absolute paths are taken as they are).
    AudioService(World& world, std::shared_ptr<AudioSystem> system,
                 std::filesystem::path assetsRoot = {});
    ~AudioService();
    AudioService(const AudioService&) = delete;
    AudioService& operator=(const AudioService&) = delete;

    // Makes the service with a new AudioSystem (or adopts the world's AudioSystem service when it
    // already has one; then nothing else may update that system), registers both and adds the
    // audio-stage hook. Returns the existing service if there is one.
    static AudioService& install(World& world, const AudioSystemConfig& config = {},
                                 std::filesystem::path assetsRoot = {});
    static AudioService* of(const World& world);
    static AudioService* current();  // of World::current(), or null

    AudioSystem& system() { return *system_; }

    // The clip asset, loaded on first use and shared; null (one log line per path) when it fails.
    AudioClipPtr clip(const std::string& path);

    // The listener the audio stage follows: the first enabled AudioListener, or null.
    AudioListener* activeListener() const;

    // The audio stage (see above).
    void update(float unscaledDt);

    std::size_t sourceCount() const { return sources_.size(); }

    // Every sound a source started (play or one-shot), oldest first, for tests and scenarios
    // that ask what a player heard; the oldest are dropped past kStartHistory.
    struct SoundStart {
        std::string object;  // the source's object's name
        std::string clip;
        double time = 0.0;   // the world's unscaled time
    };
    static constexpr std::size_t kStartHistory = 4096;
    const std::deque<SoundStart>& starts() const { return starts_; }
    std::uint64_t startsDropped() const { return startsDropped_; }

private:
    void noteStart(const AudioSource& source, const AudioClip& clip);
    friend class AudioSource;
    friend class AudioListener;
    void followListener(float dt);

    World& world_;
    std::shared_ptr<AudioSystem> system_;
    std::filesystem::path assetsRoot_;
    std::unordered_map<std::string, AudioClipPtr> clips_;
    SlotList<AudioSource> sources_;          // awake sources
    SlotList<AudioListener, SlotOrder::Kept> listeners_;  // enabled listeners, in enable order
    bool hasListenerPosition_ = false;
    Vec3 listenerPosition_{0.0f};
    int hookId_ = 0;
    std::deque<SoundStart> starts_;
    std::uint64_t startsDropped_ = 0;
};

// Registers AudioSource, AudioListener and OneShotSound with their fields. Idempotent.
void registerAudioTypes();

}  // namespace engine
