#pragma once
// The audio source component: one source of the world's AudioSystem, placed at its object.
//
// `clip` is a WAV asset path under the assets root ("audio/ui_click.wav"), loaded once by the
// AudioService and shared. Fields reach the sound system when they change, at the latest in the
// audio stage of the frame, and at once when the source plays; the position (and, for Doppler,
// the velocity) follow the object every frame.
//
// Enabling: a source with playOnAwake plays its clip when it is enabled, on its first
// activation as on any later enable (so a scene can "switch on" a sound by enabling its
// source). Disabling stops everything the source plays. A disabled source, or one on an inactive
// object, does not play: play() and playOneShot() then do nothing.
//
// mute plays on silently (volume 0). The bypass flags are kept and passed on; the mix has no
// effects to bypass (see AudioSystem.h).
//
// Fields, in registry order: clip, volume, pitch, spatialBlend, dopplerLevel, bypassEffects,
// bypassListenerEffects, bypassReverbZones, minDistance, maxDistance, rolloffMode, playOnAwake,
// loop, mute. Operations by name: "Play", "Stop", "Pause", "UnPause", "PlayOneShot" (a clip
// path).

#include <memory>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"
#include "engine/core/ServiceLink.h"
#include "engine/core/SlotList.h"

namespace engine {

class AudioService;

class AudioSource final : public Behaviour {
public:
    // ---- fields
    std::string clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    float spatialBlend = 0.0f;  // 0 flat 2D .. 1 full 3D
    float dopplerLevel = 1.0f;
    bool bypassEffects = false;
    bool bypassListenerEffects = false;
    bool bypassReverbZones = false;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    RolloffMode rolloffMode = RolloffMode::Logarithmic;
    bool playOnAwake = true;  // play when enabled
    bool loop = false;
    bool mute = false;

    ~AudioSource() override;

    // Plays `clip` from the start (restarting it).
    void play();
    // Plays a clip once over whatever the source plays, at volume × volumeScale.
    void playOneShot(const std::string& clipPath, float volumeScale = 1.0f);
    void playOneShot(AudioClipPtr clip, float volumeScale = 1.0f);
    // playOneShot at full scale, for the "PlayOneShot" binding.
    void playOneShotPath(const std::string& clipPath) { playOneShot(clipPath, 1.0f); }
    // Stops the clip and every one-shot.
    void stop();
    void pause();
    void unPause();
    bool isPlaying() const;
    bool isPaused() const;
    // Sounds started by play() and playOneShot() since the source was made.
    int startCount() const { return starts_; }

    // The sound system's source (invalid before Awake or without an AudioService).
    SourceHandle handle() const { return handle_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioService;
    // Pushes changed fields and the object's pose; dt (unscaled) gives the velocity.
    void sync(AudioService& service, float dt);
    void release();

    ServiceLink<AudioService> service_;
    SourceHandle handle_;
    template <class, SlotOrder>
    friend class SlotList;
    int slot_ = -1;
    int starts_ = 0;
    // What the sound system has.
    SourceSettings pushed_;
    bool everPushed_ = false;
    std::string clipPath_;  // `clip` as resolved into pushed_.clip
    bool hasLastPosition_ = false;
    Vec3 lastPosition_{0.0f};
};

}  // namespace engine
