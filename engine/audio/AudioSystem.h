#pragma once
// The audio system: sources (voices) addressed by handles, one listener, and a backend chosen at
// creation. The scene's AudioSource component owns one SourceHandle and forwards its settings;
// everything here is single-threaded (call it from the frame thread).
//
// Backends (Device and Loopback come from the installed device library, AudioDevice.h; without
// one, or when it cannot open the device, the system logs one warning and runs as Recording):
//  - Device: the OpenAL default (or a named) device, for the windowed game. When the machine has
//    no sound device the system logs one warning and runs as Recording instead (silent).
//  - Loopback: an OpenAL loopback device for headless runs. update(dt) mixes exactly rate*dt
//    sample frames (a fractional remainder carries over), far faster than real time, and can
//    write everything it mixes to a WAV file. While no sound plays it skips OpenAL and outputs
//    silence; while no file takes the mix it may mix at a lower rate (uncapturedSampleRate).
//  - Recording: no OpenAL at all; keeps a list of what played with its parameters (tests).
//
// Time: in Loopback and Recording a sound advances only with update(dt) (simulated time), so a
// non-looping clip stops playing after its length / pitch of simulated seconds. Device follows
// the sound card's clock.
//
// Coordinates are the engine's (left-handed, y up, z forward); the OpenAL side mirrors z.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/math/Types.h"

namespace engine {

const char* audioBackendName(AudioBackend backend);

// How gain falls from minDistance (full) to maxDistance:
//  Linear:      1 - (d - min) / (max - min), 0 at and beyond max;
//  Logarithmic: min / d (inverse distance), held at its maxDistance value beyond max.
// OpenAL's AL_LINEAR_DISTANCE_CLAMPED and AL_INVERSE_DISTANCE_CLAMPED, set per source.
enum class RolloffMode { Logarithmic, Linear };

// Gain for a source `distance` away from the listener. `rolloffFactor` scales the slope as
// OpenAL's AL_ROLLOFF_FACTOR does (the system passes the spatial blend; 0 gives 1 everywhere).
float audioDistanceGain(RolloffMode mode, float distance, float minDistance, float maxDistance,
                        float rolloffFactor = 1.0f);

struct SourceHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a source

    bool valid() const { return generation != 0; }
    friend bool operator==(const SourceHandle&, const SourceHandle&) = default;
};

inline constexpr float kMinPitch = 0.01f;
inline constexpr float kMaxPitch = 10.0f;

// Everything a source plays with. Setters clamp: volume to 0..1, pitch to kMinPitch..kMaxPitch,
// spatialBlend to 0..1, dopplerLevel to 0..5, minDistance to >= 0, maxDistance to >= minDistance.
//
// spatialBlend: below 0.5 the sound is 2D (no panning: OpenAL plays it head-relative at the
// listener) and the system applies the distance gain itself; from 0.5 it is 3D (OpenAL pans and
// attenuates from the world position). In both cases the distance gain uses the blend as the
// roll-off factor, so with Linear roll-off the gain is exactly lerp(1, distanceGain, blend) and
// with Logarithmic it softens the same way; blend 0 is flat, blend 1 is full roll-off.
//
// dopplerLevel: OpenAL has one global Doppler factor, so a source's level scales its velocity
// relative to the listener (the velocity sent is listenerVelocity + level * (velocity -
// listenerVelocity)); 0 means no shift, 1 the physical shift.
//
// Stereo clips are never panned (OpenAL spatialises mono buffers only); give 3D sounds mono clips.
//
// bypassEffects, bypassListenerEffects, bypassReverbZones: kept for the component; the mix has no
// effect chain or reverb, so every source plays dry whatever their value.
struct SourceSettings {
    AudioClipPtr clip;  // what play() plays; changing it stops the clip playing (not one-shots)
    float volume = 1.0f;
    float pitch = 1.0f;
    float spatialBlend = 0.0f;
    float dopplerLevel = 1.0f;
    bool bypassEffects = false;
    bool bypassListenerEffects = false;
    bool bypassReverbZones = false;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    RolloffMode rolloff = RolloffMode::Logarithmic;
    bool loop = false;  // applies to play(); one-shots never loop
    Vec3 position{0.0f};
    Vec3 velocity{0.0f};
};

// One start of a sound, as the Recording backend lists it (the others too with recordPlays).
struct PlayRecord {
    SourceHandle source;
    std::string clip;          // clip name
    double startTime = 0.0;    // simulated time (sum of update dt) when it started
    float volume = 1.0f;       // the source's volume
    float volumeScale = 1.0f;  // playOneShot's scale, 1 for play()
    float pitch = 1.0f;
    float spatialBlend = 0.0f;
    Vec3 position{0.0f};
    bool loop = false;
    bool oneShot = false;
    // min(volume * volumeScale * distance gain, 1) * listener volume, at the start.
    float effectiveGain = 1.0f;
};

struct AudioSystemConfig {
    AudioBackend backend = AudioBackend::Device;
    std::string deviceName;  // Device: the OpenAL device to open; empty = the default device
    int sampleRate = 44100;  // Loopback: output rate (Device uses the device's)
    // Loopback: the rate to mix at while no output file takes the mix (0: sampleRate), for runs
    // nobody listens to. Sounds still start and end with simulated time; at 8820 with 44.1 kHz
    // output, clips at 11.025, 22.05 or 44.1 kHz at pitch 1 end on the same 1/60 s update as at
    // 44.1 kHz (AudioSystem.cpp says when that holds). setOutputFile switches to sampleRate and
    // back.
    int uncapturedSampleRate = 0;
    // Keep PlayRecords with the OpenAL backends too (Recording always does).
    bool recordPlays = false;
};

class AudioSystem {
public:
    explicit AudioSystem(const AudioSystemConfig& config = {});
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The backend in use (Recording after a failed Device or Loopback start).
    AudioBackend backend() const;
    // Output sample rate: the device's or the loopback's (its output files' rate); the configured
    // rate for Recording.
    int sampleRate() const;
    // The rate the loopback mixes at now and lastMix() holds: sampleRate() while an output file
    // takes the mix or without uncapturedSampleRate, uncapturedSampleRate otherwise. The
    // other backends: sampleRate().
    int mixRate() const;
    // Simulated seconds: the sum of every dt given to update().
    double time() const;

    // Advances time by dt seconds: Loopback mixes dt worth of output; every backend retires
    // sounds that have ended and pushes moved sources and listener to OpenAL.
    void update(double dt);

    // --- sources ---------------------------------------------------------------------------
    SourceHandle createSource(const SourceSettings& settings = {});
    // Stops its sounds; the handle becomes stale. Stale handles are ignored by every call
    // (queries return false / null / 0).
    void destroySource(SourceHandle source);
    bool isValid(SourceHandle source) const;
    std::size_t sourceCount() const;

    const SourceSettings* settings(SourceHandle source) const;
    void setSettings(SourceHandle source, const SourceSettings& settings);
    void setClip(SourceHandle source, AudioClipPtr clip);
    void setVolume(SourceHandle source, float volume);
    void setPitch(SourceHandle source, float pitch);
    void setSpatialBlend(SourceHandle source, float blend);
    void setDopplerLevel(SourceHandle source, float level);
    void setBypassEffects(SourceHandle source, bool bypass);
    void setBypassListenerEffects(SourceHandle source, bool bypass);
    void setBypassReverbZones(SourceHandle source, bool bypass);
    void setMinDistance(SourceHandle source, float distance);
    void setMaxDistance(SourceHandle source, float distance);
    void setRolloff(SourceHandle source, RolloffMode mode);
    void setLoop(SourceHandle source, bool loop);
    void setPosition(SourceHandle source, const Vec3& position);
    void setVelocity(SourceHandle source, const Vec3& velocity);

    // Plays the source's clip from the start (restarting it if it is playing). No clip: nothing.
    void play(SourceHandle source);
    // Plays `clip` once on top of whatever the source plays, with the source's settings and
    // volume * volumeScale; any number may overlap. A null clip logs a warning.
    void playOneShot(SourceHandle source, AudioClipPtr clip, float volumeScale = 1.0f);
    // Stops the clip and every one-shot of the source.
    void stop(SourceHandle source);
    // Pauses / resumes all sounds of the source.
    void pause(SourceHandle source);
    void unpause(SourceHandle source);
    // True while the clip or a one-shot of the source sounds (paused sounds do not count).
    bool isPlaying(SourceHandle source) const;
    bool isPaused(SourceHandle source) const;
    // Gain the source's sounds get now, as in PlayRecord::effectiveGain with volumeScale 1.
    float effectiveGain(SourceHandle source) const;
    // Sounds (clips and one-shots) playing or paused, over all sources.
    std::size_t voiceCount() const;

    // --- listener ----------------------------------------------------------------------------
    void setListenerPosition(const Vec3& position);
    // `forward` and `up` need not be normalised but must not be parallel.
    void setListenerOrientation(const Vec3& forward, const Vec3& up);
    void setListenerOrientation(
        const Quat& rotation);  // forward = rotation * +z, up = rotation * +y
    void setListenerVelocity(const Vec3& velocity);
    Vec3 listenerPosition() const;
    Vec3 listenerForward() const;
    Vec3 listenerUp() const;
    Vec3 listenerVelocity() const;
    // Scales everything (OpenAL's listener AL_GAIN); clamped to 0..1, 0 mutes. Default 1.
    void setListenerVolume(float volume);
    float listenerVolume() const;

    // --- loopback output -----------------------------------------------------------------------
    // Writes everything mixed from now on to a 16-bit stereo WAV at `path`, at sampleRate()
    // (Loopback only; the file is complete once closed: by another call, an empty path, or
    // destruction). Returns false and logs an error when the file cannot be created, the backend
    // is not Loopback or the device cannot switch to sampleRate().
    bool setOutputFile(const std::string& path);
    // Interleaved stereo float samples mixed by the last update(), at mixRate() (Loopback; empty
    // otherwise; for steps over a second, the last second of it).
    std::span<const float> lastMix() const;
    // Sample frames at sampleRate() the loopback output has advanced since creation, whatever
    // rate it mixed at (Loopback).
    std::uint64_t mixedFrames() const;

    // --- recording ---------------------------------------------------------------------------
    const std::vector<PlayRecord>& plays() const;
    void clearPlays();

    // The OpenAL source name of the source's clip voice (0 when it is not playing or there is no
    // OpenAL). For tests that read values back from OpenAL; the system's context is current after
    // any call that touched OpenAL.
    std::uint32_t nativeSourceId(SourceHandle source) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
