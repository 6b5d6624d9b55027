/*
 * Plays clips through OpenAL, either on a sound device or on a loopback device that mixes into the
 * caller's buffer. open() takes one of two set-up paths and leaves a context, which the voice and
 * listener calls make current before they touch OpenAL. A voice is an OpenAL source: startVoice
 * takes one from the idle pool or generates it, attaches the buffer cached for the clip and plays
 * it, and release puts it back in the pool. Where the loopback can defer updates, property changes
 * collect until applyChanges commits them, so call that before render for the mix to use them.
 */
#include "engine/audio/openal/OpenAlDevice.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Inclusive bounds for both loopback rates. An output rate outside them becomes 44100; an
// uncaptured rate outside them is dropped.
constexpr int kMinLoopbackRate = 8000;
constexpr int kMaxLoopbackRate = 192000;

// Engine space is left-handed (z forward), OpenAL's right-handed (-z forward): mirror z.
std::array<ALfloat, 3> toAl(const Vec3& v) {
    // (1, 2, 3) becomes (1, 2, -3). Positions, velocities and both orientation vectors must all
    // pass through here, or panning and Doppler would disagree with the scene.
    return {v.x, v.y, -v.z};
}

std::string alErrorName(ALenum e) {
    switch (e) {
        case AL_INVALID_NAME:
            return "AL_INVALID_NAME";
        case AL_INVALID_ENUM:
            return "AL_INVALID_ENUM";
        case AL_INVALID_VALUE:
            return "AL_INVALID_VALUE";
        case AL_INVALID_OPERATION:
            return "AL_INVALID_OPERATION";
        case AL_OUT_OF_MEMORY:
            return "AL_OUT_OF_MEMORY";
        default:
            return "AL error " + std::to_string(e);
    }
}

bool loopbackRateInRange(int r) {
    return r >= kMinLoopbackRate && r <= kMaxLoopbackRate;
}
std::string rangeText() {
    return std::to_string(kMinLoopbackRate) + ".." + std::to_string(kMaxLoopbackRate);
}

// Plain stereo panning, no HRTF or limiter: the mix is exact and repeatable.
std::array<ALCint, 15> loopbackAttributes(int r) {
    // clang-format off
    return {
        ALC_FREQUENCY, r,
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
        ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
        ALC_HRTF_SOFT, ALC_FALSE,
        ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
        ALC_MONO_SOURCES, 240,
        ALC_STEREO_SOURCES, 16,
        0};
    // clang-format on
}

// A device with limiting on: many loud sounds at once duck the output instead of clipping.
constexpr std::array<ALCint, 3> kDeviceAttributes{ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};

// While alive, what the process writes to stderr goes nowhere. Opening a device with no sound
// hardware makes OpenAL Soft and the sound libraries it loads print a page of errors; the system
// says in one line instead that sound is off. ALSOFT_LOGLEVEL set: the page is wanted.
class QuietStderr {
public:
    QuietStderr() {
        if (std::getenv("ALSOFT_LOGLEVEL")) return;
        // Text buffered before this point still belongs on the real stderr, so it is flushed
        // before the descriptor is redirected.
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // If a step fails, stderr stays as it was: the descriptors opened so far are closed and
        // saved_ goes back to -1, which makes the destructor do nothing.
        if (saved_ < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
            if (null >= 0) ::close(null);
            if (saved_ >= 0) ::close(saved_);
            saved_ = -1;
            return;
        }
        ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        // Flushes while the descriptor still points at /dev/null, so text buffered during the
        // quiet time does not appear after the restore.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    // A copy would restore and close the same saved descriptor a second time.
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

// The weak reference lets the cache notice that a clip has gone without keeping it alive itself.
struct BufferEntry {
    std::weak_ptr<const AudioClip> clip;
    ALuint buffer = 0;
};

class OpenAlDevice final : public AudioDevice {
public:
    ~OpenAlDevice() override {
        // Without a context there is nothing to free: open() was not called, or it failed and has
        // already closed what it had.
        if (!context_) return;
        current();
        for (ALuint s : playing_) {
            alSourceStop(s);
            alSourcei(s, AL_BUFFER, 0);
        }
        // Sources go before buffers because OpenAL refuses to delete a buffer that a source still
        // uses. For the same kind of reason the context goes before its device.
        std::vector<ALuint> all = idle_;
        all.insert(all.end(), playing_.begin(), playing_.end());
        if (!all.empty()) alDeleteSources(static_cast<ALsizei>(all.size()), all.data());
        for (auto& [id, entry] : buffers_) alDeleteBuffers(1, &entry.buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    // Opens what was asked for; on failure says why and leaves nothing open.
    bool open(const AudioDeviceRequest& r, std::string& why) {
        const bool ok =
            r.backend == AudioBackend::Loopback ? openLoopback(r, why) : openDevice(r, why);
        if (!ok) {
            // Either handle may be set, depending on how far the set-up got. Nulling both
            // afterwards keeps the destructor from freeing them again.
            if (context_) alcDestroyContext(context_);
            if (device_) alcCloseDevice(device_);
            context_ = nullptr;
            device_ = nullptr;
            return false;
        }
        current();
        // Clears any older error, so that the check below reports only the two set-up calls.
        // canDefer_ is still false here, so these calls are not batched.
        alGetError();
        alEnable(AL_SOURCE_DISTANCE_MODEL);  // roll-off is per source
        alDopplerFactor(1.0f);
        if (const ALenum e = alGetError(); e != AL_NO_ERROR)
            Log::warning("audio: OpenAL set-up: " + alErrorName(e) +
                         "; per-source roll-off may be wrong");
        // Only where nothing mixes between two applyChanges: a device mixes all the time.
        canDefer_ =
            backend_ == AudioBackend::Loopback && alIsExtensionPresent("AL_SOFT_deferred_updates");
        return true;
    }

    AudioBackend backend() const override { return backend_; }
    int sampleRate() const override { return rate_; }
    // With an output rate of 44100 and an uncaptured rate of 8820 this gives 8820. If the
    // uncaptured rate was 0, equal to the output rate or refused by openLoopback, it gives 44100.
    int uncapturedRate() const override { return quietRate_ != 0 ? quietRate_ : rate_; }
    int mixRate() const override { return mixRate_; }

    // Playing sources keep their place in their clips across the switch.
    bool setMixRate(int r) override {
        // A sound device keeps its own rate, so for it the request counts as done whatever r is.
        if (backend_ != AudioBackend::Loopback || r == mixRate_) return true;
        // The reset gets the full attribute list again, since a loopback device needs its channel
        // layout and sample type along with the rate.
        const auto attributes = loopbackAttributes(r);
        if (!alcResetDeviceSOFT(device_, attributes.data())) {
            Log::error("audio: the OpenAL loopback device cannot switch to " + std::to_string(r) +
                       " Hz; it stays at " + std::to_string(mixRate_));
            return false;
        }
        // Changed only after a successful reset, so mixRate() keeps matching what render produces.
        mixRate_ = r;
        return true;
    }

    // Loopback only. `out` must hold two floats per frame, and frames count at mixRate(): 1/60 s
    // at 44100 Hz is 735 frames or 1470 floats, at 8820 Hz 147 frames or 294 floats.
    void render(float* out, std::size_t frames) override {
        current();
        alcRenderSamplesSOFT(device_, out, static_cast<ALCsizei>(frames));
    }

    // Ends the batch that current() opened. The flag is cleared last, so the current() call here
    // does not open a new one; the next call that goes through current() does.
    void applyChanges() override {
        if (!deferring_) return;
        current();
        alProcessUpdatesSOFT();
        deferring_ = false;
    }

    // Returns 0 when the clip cannot be loaded or no source is left. `clip` must not be null, as
    // bufferFor dereferences it.
    VoiceId startVoice(const AudioClipPtr& clip, const VoiceSettings& settings,
                       const VoiceMotion& motion) override {
        current();
        // The buffer comes first: if loading fails, no source has been taken from the pool that
        // would have to be given back.
        const ALuint buffer = bufferFor(clip);
        if (!buffer) return 0;
        const ALuint s = acquireSource();
        if (!s) return 0;
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
        // A pooled source still carries the values of its previous voice. Everything is
        // overwritten before alSourcePlay, so the new sound starts with its own pitch, gain and
        // place.
        setSettings(s, settings);
        setGain(s, motion.gain);
        setPosition(s, motion.position);
        setVelocity(s, motion.velocity);
        alSourcePlay(s);
        playing_.push_back(s);
        return s;
    }

    void setSettings(VoiceId v, const VoiceSettings& s) override {
        current();
        alSourcef(v, AL_PITCH, s.pitch);
        alSourcei(v, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
        alSourcei(v, AL_SOURCE_RELATIVE, s.headRelative ? AL_TRUE : AL_FALSE);
        // The per-source model counts only because open() enabled AL_SOURCE_DISTANCE_MODEL;
        // otherwise the context's single model would apply.
        alSourcei(v, AL_DISTANCE_MODEL,
                  s.linearRolloff ? AL_LINEAR_DISTANCE_CLAMPED : AL_INVERSE_DISTANCE_CLAMPED);
        alSourcef(v, AL_REFERENCE_DISTANCE, s.referenceDistance);
        alSourcef(v, AL_MAX_DISTANCE, s.maxDistance);
        alSourcef(v, AL_ROLLOFF_FACTOR, s.rolloffFactor);
    }
    void setGain(VoiceId v, float gain) override {
        current();
        alSourcef(v, AL_GAIN, gain);
    }
    void setPosition(VoiceId v, const Vec3& p) override {
        current();
        // The temporary array lives until the end of the full expression, which is long enough for
        // OpenAL to read it.
        alSourcefv(v, AL_POSITION, toAl(p).data());
    }
    void setVelocity(VoiceId v, const Vec3& vel) override {
        current();
        alSourcefv(v, AL_VELOCITY, toAl(vel).data());
    }
    void pause(VoiceId v) override {
        current();
        alSourcePause(v);
    }
    void unpause(VoiceId v) override {
        current();
        // alSourcePlay resumes a paused source but restarts one that is playing, so call this only
        // for a paused voice.
        alSourcePlay(v);
    }
    bool finished(VoiceId v) override {
        current();
        // Starting from AL_STOPPED means a failed query counts as finished, so the voice can be
        // retired. A paused voice is not finished.
        ALint state = AL_STOPPED;
        alGetSourcei(v, AL_SOURCE_STATE, &state);
        return state == AL_STOPPED;
    }
    void release(VoiceId v) override {
        // 0 is what startVoice returns on failure, so releasing it is harmless.
        if (!v) return;
        current();
        // OpenAL does not accept a new AL_BUFFER on a playing or paused source, so the stop has to
        // come first.
        alSourceStop(v);
        alSourcei(v, AL_BUFFER, 0);  // lets the clip's buffer go once the clip does
        std::erase(playing_, v);
        // Release a voice exactly once: a second release would put the source in the pool twice,
        // and two later voices would share it.
        idle_.push_back(v);
    }

    void setListenerPosition(const Vec3& p) override {
        current();
        alListenerfv(AL_POSITION, toAl(p).data());
    }
    void setListenerVelocity(const Vec3& v) override {
        current();
        alListenerfv(AL_VELOCITY, toAl(v).data());
    }
    void setListenerOrientation(const Vec3& forward, const Vec3& up) override {
        current();
        const auto f = toAl(forward), u = toAl(up);
        // OpenAL wants six floats, forward and then up. The engine's forward (0, 0, 1) becomes (0,
        // 0, -1), OpenAL's default view direction.
        const ALfloat orientation[6] = {f[0], f[1], f[2], u[0], u[1], u[2]};
        alListenerfv(AL_ORIENTATION, orientation);
    }
    void setListenerGain(float gain) override {
        current();
        alListenerf(AL_GAIN, gain);
    }

    // Deletes the buffers of clips that nobody holds any more. Buffers of living clips stay
    // loaded, so playing one again costs no upload.
    void collectGarbage() override {
        current();
        std::erase_if(buffers_, [](auto& item) {
            if (!item.second.clip.expired()) return false;
            alDeleteBuffers(1, &item.second.buffer);
            return true;
        });
    }

private:
    bool openDevice(const AudioDeviceRequest& r, std::string& why) {
        // A null name asks OpenAL for its default device.
        const char* name = r.deviceName.empty() ? nullptr : r.deviceName.c_str();
        const std::string shown =
            name ? "sound device '" + r.deviceName + "'" : std::string("the default sound device");
        {
            // Covers the open call alone, so stderr works again before the error handling and the
            // context creation.
            const QuietStderr quiet;
            device_ = alcOpenDevice(name);
        }
        if (!device_) {
            why = "cannot open " + shown;
            return false;
        }
        context_ = alcCreateContext(device_, kDeviceAttributes.data());
        if (!context_ || !alcMakeContextCurrent(context_)) {
            why = "cannot create an OpenAL context on " + shown;
            return false;
        }
        ALCint frequency = 0;
        alcGetIntegerv(device_, ALC_FREQUENCY, 1, &frequency);
        // The rate is the one the device reports, not the requested sampleRate; 44100 stands in if
        // the query yields nothing.
        rate_ = frequency > 0 ? frequency : 44100;
        mixRate_ = rate_;
        backend_ = AudioBackend::Device;
        return true;
    }

    // OpenAL Soft loads every sound-server backend it knows (PulseAudio, JACK and some thirty
    // libraries with them) at its first call. A loopback device needs none of them: when the
    // loopback is the process's first OpenAL call, it starts with the null backend alone.
    static ALCdevice* openLoopbackWithoutBackends() {
        const char* given = std::getenv("ALSOFT_DRIVERS");
        if (!given) setenv("ALSOFT_DRIVERS", "null", 1);
        ALCdevice* d = alcLoopbackOpenDeviceSOFT(nullptr);
        // `given` is only tested for null here and not read, because the string may no longer be
        // valid once the environment has changed.
        if (!given) unsetenv("ALSOFT_DRIVERS");  // what the process runs later sees its own
        return d;
    }

    // Unusable rates are replaced and logged; only a missing extension, device, format or context
    // makes this fail.
    bool openLoopback(const AudioDeviceRequest& r, std::string& why) {
        rate_ = r.sampleRate;
        if (!loopbackRateInRange(rate_)) {
            Log::error("audio: loopback sample rate " + std::to_string(r.sampleRate) +
                       " Hz is out of range (" + rangeText() + "); using 44100");
            rate_ = 44100;
        }
        // Compared after rate_ has been corrected: a request for 500 with an uncaptured 44100
        // gives rate_ 44100 and quietRate_ 0, so there is no second rate to switch to.
        quietRate_ = r.uncapturedSampleRate == rate_ ? 0 : r.uncapturedSampleRate;
        if (quietRate_ != 0 && !loopbackRateInRange(quietRate_)) {
            Log::error("audio: loopback uncaptured sample rate " + std::to_string(quietRate_) +
                       " Hz is out of range (" + rangeText() + "); mixing at " +
                       std::to_string(rate_));
            quietRate_ = 0;
        }
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            why = "OpenAL has no loopback device (ALC_SOFT_loopback)";
            return false;
        }
        device_ = openLoopbackWithoutBackends();
        if (!device_) {
            why = "cannot open an OpenAL loopback device";
            return false;
        }
        if (!alcIsRenderFormatSupportedSOFT(device_, rate_, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
            why = "the OpenAL loopback device cannot mix stereo float at " + std::to_string(rate_) +
                  " Hz";
            return false;
        }
        // Switching rates needs alcResetDeviceSOFT (ALC_SOFT_HRTF).
        if (quietRate_ != 0 && (!alcIsRenderFormatSupportedSOFT(device_, quietRate_,
                                                                ALC_STEREO_SOFT, ALC_FLOAT_SOFT) ||
                                !alcIsExtensionPresent(device_, "ALC_SOFT_HRTF"))) {
            Log::warning("audio: the OpenAL loopback device cannot switch to " +
                         std::to_string(quietRate_) + " Hz; mixing at " + std::to_string(rate_));
            quietRate_ = 0;
        }
        // Starts at the uncaptured rate if there is one; setMixRate moves to the output rate when
        // a file is to take the mix.
        mixRate_ = uncapturedRate();
        const auto attributes = loopbackAttributes(mixRate_);
        context_ = alcCreateContext(device_, attributes.data());
        if (!context_ || !alcMakeContextCurrent(context_)) {
            why = "cannot create an OpenAL context on the loopback device";
            return false;
        }
        backend_ = AudioBackend::Loopback;
        return true;
    }

    // Several devices may live at once (tests, tools): each call goes to its own context. The
    // loopback batches the changes between two applyChanges (AL_SOFT_deferred_updates): OpenAL
    // then prepares each changed source once for the mix instead of once per call.
    void current() {
        // Switches only when another device's context is current, so repeated calls, as within
        // startVoice, cost little.
        if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
        // The first call after applyChanges opens a batch and later ones join it.
        if (canDefer_ && !deferring_) {
            alDeferUpdatesSOFT();
            deferring_ = true;
        }
    }

    ALuint bufferFor(const AudioClipPtr& clipPtr) {
        const AudioClip& clip = *clipPtr;
        auto it = buffers_.find(clip.id());
        // One buffer per clip id, shared by all voices that play the clip.
        if (it != buffers_.end()) return it->second.buffer;
        // Drops older errors, so that a failure below belongs to this clip.
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        const ALenum format = clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        const auto samples = clip.samples();
        alBufferData(buffer, format, samples.data(), static_cast<ALsizei>(samples.size_bytes()),
                     clip.sampleRate());
        if (const ALenum e = alGetError(); e != AL_NO_ERROR) {
            Log::error("audio: cannot load clip '" + clip.name() +
                       "' into OpenAL: " + alErrorName(e));
            if (buffer) alDeleteBuffers(1, &buffer);
            return 0;
        }
        // alBufferData has copied the samples, so a weak reference is enough. A failed load stores
        // nothing, and the next start of the clip tries again.
        buffers_.emplace(clip.id(), BufferEntry{clipPtr, buffer});
        return buffer;
    }

    // Sources are generated only when the pool is empty, so their number grows to the largest
    // count of voices held at once. The caller must add the result to playing_.
    ALuint acquireSource() {
        if (!idle_.empty()) {
            const ALuint s = idle_.back();
            idle_.pop_back();
            return s;
        }
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) {
            // Warns once per device. The pool is empty here, so every source generated so far is
            // in use and sourceCount_ is the number in use.
            if (!outOfSourcesWarned_)
                Log::warning("audio: out of OpenAL sources (" + std::to_string(sourceCount_) +
                             " playing); further sounds are dropped while that many play");
            outOfSourcesWarned_ = true;
            return 0;
        }
        ++sourceCount_;
        return s;
    }

    AudioBackend backend_ = AudioBackend::Device;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    int rate_ = 44100;
    int quietRate_ = 0;  // the loopback's rate while nothing records; 0: rate_
    int mixRate_ = 44100;
    bool canDefer_ = false;
    // True from alDeferUpdatesSOFT until applyChanges processes the batch.
    bool deferring_ = false;
    // Outside startVoice and release, each generated source is in exactly one of these two lists;
    // the destructor relies on that to delete them all.
    std::vector<ALuint> idle_;     // sources to reuse
    std::vector<ALuint> playing_;  // sources given out as voices
    std::size_t sourceCount_ = 0;
    bool outOfSourcesWarned_ = false;
    std::unordered_map<std::uint64_t, BufferEntry> buffers_;
};

}  // namespace

// On failure returns null with the reason in `why`.
std::unique_ptr<AudioDevice> openOpenAlDevice(const AudioDeviceRequest& request, std::string& why) {
    auto device = std::make_unique<OpenAlDevice>();
    if (!device->open(request, why)) return nullptr;
    return device;
}

// Call this before creating an AudioSystem that should use OpenAL.
void installOpenAlAudio() {
    setAudioDeviceOpener(openOpenAlDevice);
}

}  // namespace engine
