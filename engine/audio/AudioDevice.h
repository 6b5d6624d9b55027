#pragma once
// What the audio system asks of a sound device: voices that play clips with the settings and
// motion below, one listener, and for a loopback device mixing on demand. Values are in engine
// space (left-handed, y up, z forward); a device converts them to its own.
//
// The system holds no device library: the executable installs an opener (the OpenAL one lives in
// engine/audio/openal, a library only executables link). Without an opener, or when the opener
// cannot open what was asked for, the system records what plays instead (AudioBackend::Recording).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/math/Types.h"

namespace engine {

enum class AudioBackend { Device, Loopback, Recording };

// What a voice plays with, beyond its motion. Every field is already clamped by the system.
struct VoiceSettings {
    float pitch = 1.0f;
    bool loop = false;
    bool headRelative = false;   // 2D: played at the listener, not panned, not attenuated
    bool linearRolloff = false;  // false: inverse distance; both clamped
    float referenceDistance = 1.0f;
    float maxDistance = 500.0f;
    float rolloffFactor = 1.0f;
};

// What changes as things move; the system sends only the parts that changed.
struct VoiceMotion {
    float gain = 1.0f;
    Vec3 position{0.0f};
    Vec3 velocity{0.0f};
};

struct AudioDeviceRequest {
    AudioBackend backend = AudioBackend::Device;  // Device or Loopback
    std::string deviceName;                       // Device: empty = the default device
    int sampleRate = 44100;                       // Loopback: the output rate
    int uncapturedSampleRate = 0;                 // Loopback: the rate while nothing records
};

class AudioDevice {
public:
    using VoiceId = std::uint32_t;  // 0 names no voice

    virtual ~AudioDevice() = default;

    virtual AudioBackend backend() const = 0;  // Device or Loopback
    virtual int sampleRate() const = 0;        // the output's
    // Loopback: the rate it mixes at while nothing records (sampleRate() when it cannot switch).
    virtual int uncapturedRate() const = 0;
    virtual int mixRate() const = 0;
    // Loopback: mixes at `rate` from now on; false (and a log line) when the device cannot.
    virtual bool setMixRate(int rate) = 0;
    // Loopback: mixes `frames` stereo frames at mixRate() into `out` (2 * frames floats).
    virtual void render(float* out, std::size_t frames) = 0;
    // Changes since the last call reach the mix together (a loopback mixes only after this).
    virtual void applyChanges() = 0;

    // Starts `clip` on a new voice, or returns 0 (with a log line) when the device cannot.
    virtual VoiceId startVoice(const AudioClipPtr& clip, const VoiceSettings& settings,
                               const VoiceMotion& motion) = 0;
    virtual void setSettings(VoiceId voice, const VoiceSettings& settings) = 0;
    virtual void setGain(VoiceId voice, float gain) = 0;
    virtual void setPosition(VoiceId voice, const Vec3& position) = 0;
    virtual void setVelocity(VoiceId voice, const Vec3& velocity) = 0;
    virtual void pause(VoiceId voice) = 0;
    virtual void unpause(VoiceId voice) = 0;
    // True once a voice that does not loop has played to its end.
    virtual bool finished(VoiceId voice) = 0;
    // Stops the voice; its id may name another voice later.
    virtual void release(VoiceId voice) = 0;

    virtual void setListenerPosition(const Vec3& position) = 0;
    virtual void setListenerVelocity(const Vec3& velocity) = 0;
    virtual void setListenerOrientation(const Vec3& forward, const Vec3& up) = 0;
    virtual void setListenerGain(float gain) = 0;

    // Lets go of what the device keeps for clips that no longer exist.
    virtual void collectGarbage() = 0;
};

// Opens the device asked for, or returns null and says why in `why`.
using AudioDeviceOpener =
    std::function<std::unique_ptr<AudioDevice>(const AudioDeviceRequest&, std::string& why)>;

// The opener every AudioSystem made from now on uses for Device and Loopback; empty: none.
void setAudioDeviceOpener(AudioDeviceOpener opener);
bool hasAudioDeviceOpener();

}  // namespace engine
