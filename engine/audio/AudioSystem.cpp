#include "engine/audio/AudioSystem.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <unordered_map>

#include "engine/audio/WavFormat.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr float kMaxDopplerLevel = 5.0f;
constexpr int kMinLoopbackRate = 8000;
constexpr int kMaxLoopbackRate = 192000;
constexpr int kBufferGcInterval = 64;  // updates between sweeps of buffers whose clip is gone

// Engine space is left-handed (z forward), OpenAL's right-handed (-z forward): mirror z.
void toAl(const Vec3& v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}
float clampFinite(float v, float lo, float hi, float fallback) {
    return std::clamp(finiteOr(v, fallback), lo, hi);
}
Vec3 finiteOr(const Vec3& v, const Vec3& fallback) {
    return (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) ? v : fallback;
}

void sanitize(SourceSettings& s) {
    s.volume = clampFinite(s.volume, 0.0f, 1.0f, 1.0f);
    s.pitch = clampFinite(s.pitch, kMinPitch, kMaxPitch, 1.0f);
    s.spatialBlend = clampFinite(s.spatialBlend, 0.0f, 1.0f, 0.0f);
    s.dopplerLevel = clampFinite(s.dopplerLevel, 0.0f, kMaxDopplerLevel, 1.0f);
    s.minDistance = std::max(finiteOr(s.minDistance, 1.0f), 0.0f);
    s.maxDistance = std::max(finiteOr(s.maxDistance, 500.0f), s.minDistance);
    s.position = finiteOr(s.position, Vec3(0.0f));
    s.velocity = finiteOr(s.velocity, Vec3(0.0f));
}

bool isSpatial(const SourceSettings& s) {
    return s.spatialBlend >= 0.5f;
}

// Bit for bit, so a value is only skipped when OpenAL would get exactly what it has (-0 != 0).
template <typename T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Whether a change reaches OpenAL values beyond the motion ones (gain, position, velocity).
bool changesMoreThanMotion(const SourceSettings& a, const SourceSettings& b) {
    return !sameBits(a.pitch, b.pitch) || a.loop != b.loop ||
           !sameBits(a.spatialBlend, b.spatialBlend) || a.rolloff != b.rolloff ||
           !sameBits(a.minDistance, b.minDistance) || !sameBits(a.maxDistance, b.maxDistance);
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

struct Voice {
    AudioClipPtr clip;
    float volumeScale = 1.0f;
    bool oneShot = false;
    bool paused = false;
    double cursor = 0.0;  // clip seconds played (Recording)
    ALuint al = 0;
    // The motion values OpenAL last got, so that unchanged ones are not sent again: any sent
    // value makes OpenAL recompute the source at the next mix.
    bool motionSent = false;
    float sentGain = 0.0f;
    std::array<ALfloat, 3> sentPosition{};
    std::array<ALfloat, 3> sentVelocity{};
};

struct Source {
    std::uint32_t generation = 1;
    bool alive = false;
    SourceSettings settings;
    std::vector<Voice> voices;  // at most one that is not a one-shot: the clip voice
};

// round(clamp(v, -1, 1) * 32767), halves away from zero as std::lround does (checked against it
// for every float), without a libm call per sample; NaN gives 0.
std::int16_t toPcm16(float v) {
    const float y = (std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f)) * 32767.0f;
    const auto i = static_cast<int>(y);
    const float rest = y - static_cast<float>(i);  // exact: i is y truncated
    return static_cast<std::int16_t>(i + static_cast<int>(rest >= 0.5f) -
                                     static_cast<int>(rest <= -0.5f));
}

// Streams 16-bit stereo PCM to a WAV file; the header's sizes are fixed on close.
class WavOutput {
public:
    bool open(const std::string& path, int rate, std::string& error) {
        file_.open(path, std::ios::binary | std::ios::trunc);
        if (!file_) {
            error = std::strerror(errno);
            return false;
        }
        path_ = path;
        rate_ = rate;
        const auto h = wav::header16(2, rate, 0);
        file_.write(reinterpret_cast<const char*>(h.data()),
                    static_cast<std::streamsize>(h.size()));
        return static_cast<bool>(file_);
    }

    void write(std::span<const float> interleaved) {
        if (!fits(interleaved.size() * 2)) return;
        scratch_.resize(interleaved.size() * 2);
        for (std::size_t i = 0; i < interleaved.size(); ++i) {
            const auto s = static_cast<std::uint16_t>(toPcm16(interleaved[i]));
            scratch_[2 * i] = static_cast<char>(s & 0xff);
            scratch_[2 * i + 1] = static_cast<char>(s >> 8);
        }
        file_.write(scratch_.data(), static_cast<std::streamsize>(scratch_.size()));
        dataBytes_ += scratch_.size();
    }

    void writeSilence(std::size_t frames) {
        const std::size_t bytes = frames * 4;
        if (!fits(bytes)) return;
        if (zeros_.size() < bytes) zeros_.resize(bytes, 0);
        file_.write(zeros_.data(), static_cast<std::streamsize>(bytes));
        dataBytes_ += bytes;
    }

    void close() {
        if (!file_.is_open()) return;
        const auto h = wav::header16(2, rate_, static_cast<std::uint32_t>(dataBytes_));
        file_.seekp(0);
        file_.write(reinterpret_cast<const char*>(h.data()),
                    static_cast<std::streamsize>(h.size()));
        file_.close();
        if (!file_)
            Log::error("audio: cannot finish output file " + path_ + ": " + std::strerror(errno));
    }

    ~WavOutput() { close(); }

private:
    bool fits(std::size_t bytes) {
        if (full_ || !file_) return false;
        constexpr std::uint64_t kMaxData =
            std::numeric_limits<std::uint32_t>::max() - wav::kHeaderSize;
        if (dataBytes_ + bytes > kMaxData) {
            full_ = true;
            Log::warning("audio: output file " + path_ +
                         " reached the WAV size limit; later sound is not written");
            return false;
        }
        return true;
    }

    std::ofstream file_;
    std::string path_;
    int rate_ = 0;
    std::uint64_t dataBytes_ = 0;
    bool full_ = false;
    std::vector<char> scratch_;
    std::vector<char> zeros_;
};

struct BufferEntry {
    std::weak_ptr<const AudioClip> clip;
    ALuint buffer = 0;
};

}  // namespace

const char* audioBackendName(AudioBackend backend) {
    switch (backend) {
        case AudioBackend::Device:
            return "device";
        case AudioBackend::Loopback:
            return "loopback";
        case AudioBackend::Recording:
            return "recording";
    }
    return "?";
}

float audioDistanceGain(RolloffMode mode, float distance, float minDistance, float maxDistance,
                        float rolloffFactor) {
    // OpenAL's clamped models, so the Recording backend and 2D sources match what OpenAL mixes.
    const float d = std::clamp(distance, minDistance, std::max(maxDistance, minDistance));
    if (mode == RolloffMode::Linear) {
        if (maxDistance <= minDistance) return 1.0f;
        return std::clamp(1.0f - rolloffFactor * (d - minDistance) / (maxDistance - minDistance),
                          0.0f, 1.0f);
    }
    const float denominator = minDistance + rolloffFactor * (d - minDistance);
    if (denominator <= 0.0f) return 1.0f;
    return std::clamp(minDistance / denominator, 0.0f, 1.0f);
}

struct AudioSystem::Impl {
    AudioSystemConfig config;
    AudioBackend backend = AudioBackend::Recording;
    int rate = 44100;  // the output's (Loopback: its files')
    double time = 0.0;

    // OpenAL (Device and Loopback)
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<ALuint> idleAlSources;
    std::size_t alSourceCount = 0;
    bool outOfSourcesWarned = false;
    std::unordered_map<std::uint64_t, BufferEntry> buffers;
    int updatesSinceGc = 0;

    // Loopback mixing. The clock counts frames of `rate` whatever the device mixes at.
    int quietRate = 0;  // the rate while no file takes the mix; 0: `rate`
    int mixRate = 44100;
    double mixRemainder = 0.0;
    std::vector<float> mix;
    bool mixIsSilence = false;
    std::uint64_t mixedFrames = 0;
    std::unique_ptr<WavOutput> output;

    std::vector<Source> sources;
    std::vector<std::uint32_t> freeSlots;
    std::size_t liveSources = 0;

    Vec3 listenerPos{0.0f};
    Vec3 listenerFwd = kVecForward;
    Vec3 listenerUp = kVecUp;
    Vec3 listenerVel{0.0f};
    float listenerVolume = 1.0f;
    bool listenerMoved = false;
    bool canDefer = false;
    mutable bool deferring = false;

    std::vector<PlayRecord> plays;

    bool al() const { return context != nullptr; }
    bool recording() const { return backend == AudioBackend::Recording || config.recordPlays; }

    // Several systems may live at once (tests, tools): each AL call goes to its own context.
    // The loopback batches the changes between two updates (AL_SOFT_deferred_updates): OpenAL
    // then prepares each changed source once for the mix instead of once per call.
    void makeCurrent() const {
        if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
        if (canDefer && !deferring) {
            alDeferUpdatesSOFT();
            deferring = true;
        }
    }
    void applyDeferred() const {
        if (!deferring) return;
        alProcessUpdatesSOFT();
        deferring = false;
    }

    // --- start-up ----------------------------------------------------------------------------
    void start() {
        if (config.backend == AudioBackend::Device) {
            startDevice();
        } else if (config.backend == AudioBackend::Loopback) {
            startLoopback();
        } else {
            backend = AudioBackend::Recording;
            rate = config.sampleRate > 0 ? config.sampleRate : 44100;
        }
        if (al()) initContext();
    }

    void fallBack(const std::string& why) {
        // The one line that says why there is no sound.
        Log::warning("audio: " + why + "; sound is off (recording backend)");
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
        context = nullptr;
        device = nullptr;
        backend = AudioBackend::Recording;
    }

    void startDevice() {
        const char* name = config.deviceName.empty() ? nullptr : config.deviceName.c_str();
        const std::string shown = name ? "sound device '" + config.deviceName + "'"
                                       : std::string("the default sound device");
        device = alcOpenDevice(name);
        if (!device) return fallBack("cannot open " + shown);
        context = alcCreateContext(device, nullptr);
        if (!context || !alcMakeContextCurrent(context))
            return fallBack("cannot create an OpenAL context on " + shown);
        ALCint frequency = 0;
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
        rate = frequency > 0 ? frequency : 44100;
        backend = AudioBackend::Device;
    }

    static bool loopbackRateInRange(int r) {
        return r >= kMinLoopbackRate && r <= kMaxLoopbackRate;
    }
    static std::string rangeText() {
        return std::to_string(kMinLoopbackRate) + ".." + std::to_string(kMaxLoopbackRate);
    }

    // Plain stereo panning, no HRTF or limiter: the mix is exact and repeatable.
    static std::array<ALCint, 15> loopbackAttributes(int r) {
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

    void startLoopback() {
        rate = config.sampleRate;
        if (!loopbackRateInRange(rate)) {
            Log::error("audio: loopback sample rate " + std::to_string(config.sampleRate) +
                       " Hz is out of range (" + rangeText() + "); using 44100");
            rate = 44100;
        }
        quietRate = config.uncapturedSampleRate == rate ? 0 : config.uncapturedSampleRate;
        if (quietRate != 0 && !loopbackRateInRange(quietRate)) {
            Log::error("audio: loopback uncaptured sample rate " + std::to_string(quietRate) +
                       " Hz is out of range (" + rangeText() + "); mixing at " +
                       std::to_string(rate));
            quietRate = 0;
        }
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
            return fallBack("OpenAL has no loopback device (ALC_SOFT_loopback)");
        device = alcLoopbackOpenDeviceSOFT(nullptr);
        if (!device) return fallBack("cannot open an OpenAL loopback device");
        if (!alcIsRenderFormatSupportedSOFT(device, rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT))
            return fallBack("the OpenAL loopback device cannot mix stereo float at " +
                            std::to_string(rate) + " Hz");
        // Switching rates needs alcResetDeviceSOFT (ALC_SOFT_HRTF).
        if (quietRate != 0 &&
            (!alcIsRenderFormatSupportedSOFT(device, quietRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) ||
             !alcIsExtensionPresent(device, "ALC_SOFT_HRTF"))) {
            Log::warning("audio: the OpenAL loopback device cannot switch to " +
                         std::to_string(quietRate) + " Hz; mixing at " + std::to_string(rate));
            quietRate = 0;
        }
        mixRate = uncapturedRate();
        const auto attributes = loopbackAttributes(mixRate);
        context = alcCreateContext(device, attributes.data());
        if (!context || !alcMakeContextCurrent(context))
            return fallBack("cannot create an OpenAL context on the loopback device");
        backend = AudioBackend::Loopback;
    }

    int uncapturedRate() const { return quietRate != 0 ? quietRate : rate; }

    // Playing sources keep their place in their clips across the switch.
    bool switchMixRate(int r) {
        if (backend != AudioBackend::Loopback || r == mixRate) return true;
        const auto attributes = loopbackAttributes(r);
        if (!alcResetDeviceSOFT(device, attributes.data())) {
            Log::error("audio: the OpenAL loopback device cannot switch to " + std::to_string(r) +
                       " Hz; it stays at " + std::to_string(mixRate));
            return false;
        }
        mixRate = r;
        return true;
    }

    void initContext() {
        makeCurrent();
        alGetError();
        alEnable(AL_SOURCE_DISTANCE_MODEL);  // roll-off is per source
        // Only where nothing mixes between updates: a device mixes all the time.
        canDefer =
            backend == AudioBackend::Loopback && alIsExtensionPresent("AL_SOFT_deferred_updates");
        alDopplerFactor(1.0f);
        if (const ALenum e = alGetError(); e != AL_NO_ERROR)
            Log::warning("audio: OpenAL set-up: " + alErrorName(e) +
                         "; per-source roll-off may be wrong");
        applyListener();
    }

    void shutDown() {
        output.reset();
        if (!al()) return;
        makeCurrent();
        for (Source& s : sources)
            for (Voice& v : s.voices) releaseAl(v);
        if (!idleAlSources.empty())
            alDeleteSources(static_cast<ALsizei>(idleAlSources.size()), idleAlSources.data());
        for (auto& [id, entry] : buffers) alDeleteBuffers(1, &entry.buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        context = nullptr;
        device = nullptr;
    }

    // --- sources -------------------------------------------------------------------------------
    Source* find(SourceHandle h) {
        if (h.index >= sources.size()) return nullptr;
        Source& s = sources[h.index];
        return (s.alive && s.generation == h.generation) ? &s : nullptr;
    }
    const Source* find(SourceHandle h) const { return const_cast<Impl*>(this)->find(h); }

    float distanceGain(const SourceSettings& s) const {
        return audioDistanceGain(s.rolloff, glm::distance(listenerPos, s.position), s.minDistance,
                                 s.maxDistance, s.spatialBlend);
    }

    // Source gain before the listener's, capped at OpenAL's default AL_MAX_GAIN of 1.
    float sourceGain(const SourceSettings& s, float volumeScale) const {
        return std::min(s.volume * volumeScale * distanceGain(s), 1.0f);
    }

    void applyMotion(const SourceSettings& s, Voice& v) const {
        std::array<ALfloat, 3> p{0, 0, 0};
        std::array<ALfloat, 3> vel{0, 0, 0};
        float gain;
        if (isSpatial(s)) {
            toAl(s.position, p.data());
            toAl(listenerVel + s.dopplerLevel * (s.velocity - listenerVel), vel.data());
            // OpenAL caps at AL_MAX_GAIN (1) after its attenuation, as sourceGain() does.
            gain = s.volume * v.volumeScale;
        } else {
            // Head-relative at the listener: no panning, no OpenAL attenuation, no Doppler.
            gain = sourceGain(s, v.volumeScale);
        }
        const bool all = !v.motionSent;
        if (all || !sameBits(gain, v.sentGain)) alSourcef(v.al, AL_GAIN, gain);
        if (all || !sameBits(p, v.sentPosition)) alSourcefv(v.al, AL_POSITION, p.data());
        if (all || !sameBits(vel, v.sentVelocity)) alSourcefv(v.al, AL_VELOCITY, vel.data());
        v.motionSent = true;
        v.sentGain = gain;
        v.sentPosition = p;
        v.sentVelocity = vel;
    }

    void applyAll(const SourceSettings& s, Voice& v) const {
        const bool spatial = isSpatial(s);
        alSourcef(v.al, AL_PITCH, s.pitch);
        alSourcei(v.al, AL_LOOPING, (!v.oneShot && s.loop) ? AL_TRUE : AL_FALSE);
        alSourcei(v.al, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
        alSourcei(v.al, AL_DISTANCE_MODEL,
                  s.rolloff == RolloffMode::Linear ? AL_LINEAR_DISTANCE_CLAMPED
                                                   : AL_INVERSE_DISTANCE_CLAMPED);
        alSourcef(v.al, AL_REFERENCE_DISTANCE, s.minDistance);
        alSourcef(v.al, AL_MAX_DISTANCE, s.maxDistance);
        alSourcef(v.al, AL_ROLLOFF_FACTOR, spatial ? s.spatialBlend : 0.0f);
        v.motionSent = false;
        applyMotion(s, v);
    }

    void applySource(Source& s, bool all) const {
        if (!al() || s.voices.empty()) return;
        makeCurrent();
        for (Voice& v : s.voices) all ? applyAll(s.settings, v) : applyMotion(s.settings, v);
    }

    ALuint bufferFor(const AudioClipPtr& clip) {
        auto it = buffers.find(clip->id());
        if (it != buffers.end()) return it->second.buffer;
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        const ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        const auto samples = clip->samples();
        alBufferData(buffer, format, samples.data(), static_cast<ALsizei>(samples.size_bytes()),
                     clip->sampleRate());
        if (const ALenum e = alGetError(); e != AL_NO_ERROR) {
            Log::error("audio: cannot load clip '" + clip->name() +
                       "' into OpenAL: " + alErrorName(e));
            if (buffer) alDeleteBuffers(1, &buffer);
            return 0;
        }
        buffers.emplace(clip->id(), BufferEntry{clip, buffer});
        return buffer;
    }

    ALuint acquireAlSource() {
        if (!idleAlSources.empty()) {
            const ALuint s = idleAlSources.back();
            idleAlSources.pop_back();
            return s;
        }
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) {
            if (!outOfSourcesWarned)
                Log::warning("audio: out of OpenAL sources (" + std::to_string(alSourceCount) +
                             " playing); further sounds are dropped while that many play");
            outOfSourcesWarned = true;
            return 0;
        }
        ++alSourceCount;
        return s;
    }

    void releaseAl(Voice& v) {
        if (!v.al) return;
        alSourceStop(v.al);
        alSourcei(v.al, AL_BUFFER, 0);  // lets the clip's buffer go once the clip does
        idleAlSources.push_back(v.al);
        v.al = 0;
    }

    void record(SourceHandle h, const Source& s, const AudioClip& clip, float volumeScale,
                bool oneShot) {
        if (!recording()) return;
        PlayRecord r;
        r.source = h;
        r.clip = clip.name();
        r.startTime = time;
        r.volume = s.settings.volume;
        r.volumeScale = volumeScale;
        r.pitch = s.settings.pitch;
        r.spatialBlend = s.settings.spatialBlend;
        r.position = s.settings.position;
        r.loop = !oneShot && s.settings.loop;
        r.oneShot = oneShot;
        r.effectiveGain = sourceGain(s.settings, volumeScale) * listenerVolume;
        plays.push_back(std::move(r));
    }

    void startVoice(SourceHandle h, Source& s, AudioClipPtr clip, float volumeScale, bool oneShot) {
        Voice v;
        v.clip = std::move(clip);
        v.volumeScale = volumeScale;
        v.oneShot = oneShot;
        if (al()) {
            makeCurrent();
            const ALuint buffer = bufferFor(v.clip);
            if (!buffer) return;
            v.al = acquireAlSource();
            if (!v.al) return;
            alSourcei(v.al, AL_BUFFER, static_cast<ALint>(buffer));
            applyAll(s.settings, v);
            alSourcePlay(v.al);
        }
        record(h, s, *v.clip, volumeScale, oneShot);
        s.voices.push_back(std::move(v));
    }

    void stopVoices(Source& s, bool oneShotsToo) {
        if (al()) makeCurrent();
        std::erase_if(s.voices, [&](Voice& v) {
            if (v.oneShot && !oneShotsToo) return false;
            releaseAl(v);
            return true;
        });
    }

    // --- time ------------------------------------------------------------------------------------
    bool anySounding() const {
        for (const Source& s : sources) {
            if (!s.alive) continue;
            for (const Voice& v : s.voices)
                if (!v.paused) return true;
        }
        return false;
    }

    void mixFor(double dt) {
        const double exact = mixRemainder + dt * rate;
        // The epsilon keeps 1/60 s at 44.1 kHz at 735 frames every frame instead of 734 or 736.
        const auto frames = static_cast<std::uint64_t>(std::floor(exact + 1e-7));
        mixRemainder = exact - static_cast<double>(frames);
        const std::uint64_t from = mixedFrames;
        mixedFrames += frames;
        // A lower mix rate counts its frames off the output clock, so its frame edges lie on the
        // output's. A source ends after the first output frame at which its clip position passes
        // the end, and the position moves by pitch * clip rate / mix rate per frame in OpenAL's
        // fixed point: when that step is exact at both rates (clip rates that are multiples of
        // 11025 Hz with 44.1 kHz and 8820 Hz, at pitch 1) and an update spans whole frames of the
        // lower rate (735 frames at 44.1 kHz are 147 at 8820), the source ends within the same
        // update at either rate. Doppler shifts and other pitches may move an end that falls
        // within a fraction of a millisecond of an update's edge to the neighbouring update.
        std::uint64_t remaining = frames;
        if (mixRate != rate) {
            const auto mr = static_cast<std::uint64_t>(mixRate);
            const auto r = static_cast<std::uint64_t>(rate);
            remaining = mixedFrames * mr / r - from * mr / r;
        }
        if (remaining == 0) {
            mix.clear();
            mixIsSilence = false;
            return;
        }
        // With nothing playing OpenAL would mix exact silence and no source would move: skip it.
        const bool silent = !anySounding();
        // Long steps mix a second at a time: bounded memory, and within ALCsizei.
        while (remaining > 0) {
            const auto n = static_cast<std::size_t>(
                std::min<std::uint64_t>(remaining, static_cast<std::uint64_t>(mixRate)));
            remaining -= n;
            if (silent) {
                if (!mixIsSilence || mix.size() != n * 2) mix.assign(n * 2, 0.0f);
                mixIsSilence = true;
                if (output) output->writeSilence(n);
                continue;
            }
            mix.resize(n * 2);
            mixIsSilence = false;
            alcRenderSamplesSOFT(device, mix.data(), static_cast<ALCsizei>(n));
            if (output) output->write(mix);
        }
    }

    bool finished(const Source& s, Voice& v, double dt) const {
        if (v.paused) return false;
        if (al()) {
            // A looping clip plays until it is stopped: no need to ask OpenAL every update.
            if (!v.oneShot && s.settings.loop) return false;
            ALint state = AL_STOPPED;
            alGetSourcei(v.al, AL_SOURCE_STATE, &state);
            return state == AL_STOPPED;
        }
        v.cursor += dt * s.settings.pitch;
        const double length = v.clip->length();
        if (!v.oneShot && s.settings.loop) {
            v.cursor = std::fmod(v.cursor, length);
            return false;
        }
        // Sums of frame times drift by a few ulps: an end within a nanosecond has been reached.
        return v.cursor >= length - 1e-9;
    }

    void update(double dt) {
        if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
        if (al()) {
            makeCurrent();
            // Only what depends on the listener changes: 2D gains with its position, 3D
            // velocities with its velocity; applyMotion sends just the values that moved.
            if (listenerMoved) {
                for (Source& s : sources)
                    if (s.alive) applySource(s, false);
            }
            applyDeferred();
            if (backend == AudioBackend::Loopback) mixFor(dt);
        }
        listenerMoved = false;
        time += dt;
        for (Source& s : sources) {
            if (!s.alive) continue;
            std::erase_if(s.voices, [&](Voice& v) {
                if (!finished(s, v, dt)) return false;
                if (al()) releaseAl(v);
                return true;
            });
        }
        if (al() && ++updatesSinceGc >= kBufferGcInterval) {
            updatesSinceGc = 0;
            std::erase_if(buffers, [](auto& item) {
                if (!item.second.clip.expired()) return false;
                alDeleteBuffers(1, &item.second.buffer);
                return true;
            });
        }
    }

    // --- listener ------------------------------------------------------------------------------
    enum ListenerPart : unsigned {
        kListenerPosition = 1,
        kListenerVelocity = 2,
        kListenerOrientation = 4,
        kListenerGain = 8,
        kListenerAll = 15
    };

    void applyListener(unsigned parts = kListenerAll) const {
        if (!al()) return;
        makeCurrent();
        ALfloat p[3];
        ALfloat v[3];
        ALfloat orientation[6];
        toAl(listenerPos, p);
        toAl(listenerVel, v);
        toAl(listenerFwd, orientation);
        toAl(listenerUp, orientation + 3);
        if (parts & kListenerPosition) alListenerfv(AL_POSITION, p);
        if (parts & kListenerVelocity) alListenerfv(AL_VELOCITY, v);
        if (parts & kListenerOrientation) alListenerfv(AL_ORIENTATION, orientation);
        if (parts & kListenerGain) alListenerf(AL_GAIN, listenerVolume);
    }
};

AudioSystem::AudioSystem(const AudioSystemConfig& config) : impl_(std::make_unique<Impl>()) {
    impl_->config = config;
    impl_->start();
}

AudioSystem::~AudioSystem() {
    impl_->shutDown();
}

AudioBackend AudioSystem::backend() const {
    return impl_->backend;
}
int AudioSystem::sampleRate() const {
    return impl_->rate;
}
int AudioSystem::mixRate() const {
    return impl_->backend == AudioBackend::Loopback ? impl_->mixRate : impl_->rate;
}
double AudioSystem::time() const {
    return impl_->time;
}
void AudioSystem::update(double dt) {
    impl_->update(dt);
}

SourceHandle AudioSystem::createSource(const SourceSettings& settings) {
    Impl& m = *impl_;
    std::uint32_t index;
    if (!m.freeSlots.empty()) {
        index = m.freeSlots.back();
        m.freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m.sources.size());
        m.sources.emplace_back();
    }
    Source& s = m.sources[index];
    s.alive = true;
    s.settings = settings;
    sanitize(s.settings);
    ++m.liveSources;
    return {index, s.generation};
}

void AudioSystem::destroySource(SourceHandle h) {
    Impl& m = *impl_;
    Source* s = m.find(h);
    if (!s) return;
    m.stopVoices(*s, true);
    s->alive = false;
    s->settings = {};
    if (++s->generation == 0) s->generation = 1;
    m.freeSlots.push_back(h.index);
    --m.liveSources;
}

bool AudioSystem::isValid(SourceHandle h) const {
    return impl_->find(h) != nullptr;
}
std::size_t AudioSystem::sourceCount() const {
    return impl_->liveSources;
}

const SourceSettings* AudioSystem::settings(SourceHandle h) const {
    const Source* s = impl_->find(h);
    return s ? &s->settings : nullptr;
}

void AudioSystem::setSettings(SourceHandle h, const SourceSettings& settings) {
    Source* s = impl_->find(h);
    if (!s) return;
    SourceSettings next = settings;
    sanitize(next);
    const bool clipChanged = s->settings.clip != next.clip;
    // Moving sources come through here every frame: send only what their motion changes.
    const bool all = changesMoreThanMotion(s->settings, next);
    s->settings = std::move(next);
    if (clipChanged) impl_->stopVoices(*s, false);
    impl_->applySource(*s, all);
}

namespace {
template <typename F>
void edit(AudioSystem& system, SourceHandle h, F&& change) {
    const SourceSettings* current = system.settings(h);
    if (!current) return;
    SourceSettings s = *current;
    change(s);
    system.setSettings(h, s);
}
}  // namespace

void AudioSystem::setClip(SourceHandle h, AudioClipPtr clip) {
    edit(*this, h, [&](SourceSettings& s) { s.clip = std::move(clip); });
}
void AudioSystem::setVolume(SourceHandle h, float v) {
    edit(*this, h, [&](SourceSettings& s) { s.volume = v; });
}
void AudioSystem::setPitch(SourceHandle h, float v) {
    edit(*this, h, [&](SourceSettings& s) { s.pitch = v; });
}
void AudioSystem::setSpatialBlend(SourceHandle h, float v) {
    edit(*this, h, [&](SourceSettings& s) { s.spatialBlend = v; });
}
void AudioSystem::setDopplerLevel(SourceHandle h, float v) {
    edit(*this, h, [&](SourceSettings& s) { s.dopplerLevel = v; });
}
void AudioSystem::setBypassEffects(SourceHandle h, bool v) {
    edit(*this, h, [&](SourceSettings& s) { s.bypassEffects = v; });
}
void AudioSystem::setBypassListenerEffects(SourceHandle h, bool v) {
    edit(*this, h, [&](SourceSettings& s) { s.bypassListenerEffects = v; });
}
void AudioSystem::setBypassReverbZones(SourceHandle h, bool v) {
    edit(*this, h, [&](SourceSettings& s) { s.bypassReverbZones = v; });
}
void AudioSystem::setMinDistance(SourceHandle h, float v) {
    edit(*this, h, [&](SourceSettings& s) { s.minDistance = v; });
}
void AudioSystem::setMaxDistance(SourceHandle h, float v) {
    edit(*this, h, [&](SourceSettings& s) { s.maxDistance = v; });
}
void AudioSystem::setRolloff(SourceHandle h, RolloffMode v) {
    edit(*this, h, [&](SourceSettings& s) { s.rolloff = v; });
}
void AudioSystem::setLoop(SourceHandle h, bool v) {
    edit(*this, h, [&](SourceSettings& s) { s.loop = v; });
}

// Position and velocity change every frame: only the motion-dependent values are re-sent.
void AudioSystem::setPosition(SourceHandle h, const Vec3& position) {
    Source* s = impl_->find(h);
    if (!s) return;
    s->settings.position = finiteOr(position, s->settings.position);
    impl_->applySource(*s, false);
}
void AudioSystem::setVelocity(SourceHandle h, const Vec3& velocity) {
    Source* s = impl_->find(h);
    if (!s) return;
    s->settings.velocity = finiteOr(velocity, s->settings.velocity);
    impl_->applySource(*s, false);
}

void AudioSystem::play(SourceHandle h) {
    Source* s = impl_->find(h);
    if (!s || !s->settings.clip) return;
    impl_->stopVoices(*s, false);
    impl_->startVoice(h, *s, s->settings.clip, 1.0f, false);
}

void AudioSystem::playOneShot(SourceHandle h, AudioClipPtr clip, float volumeScale) {
    Source* s = impl_->find(h);
    if (!s) return;
    if (!clip) {
        Log::warning("audio: playOneShot called with no clip");
        return;
    }
    impl_->startVoice(h, *s, std::move(clip), std::max(finiteOr(volumeScale, 1.0f), 0.0f), true);
}

void AudioSystem::stop(SourceHandle h) {
    if (Source* s = impl_->find(h)) impl_->stopVoices(*s, true);
}

void AudioSystem::pause(SourceHandle h) {
    Source* s = impl_->find(h);
    if (!s) return;
    if (impl_->al()) impl_->makeCurrent();
    for (Voice& v : s->voices) {
        if (v.paused) continue;
        v.paused = true;
        if (v.al) alSourcePause(v.al);
    }
}

void AudioSystem::unpause(SourceHandle h) {
    Source* s = impl_->find(h);
    if (!s) return;
    if (impl_->al()) impl_->makeCurrent();
    for (Voice& v : s->voices) {
        if (!v.paused) continue;
        v.paused = false;
        if (v.al) alSourcePlay(v.al);
    }
}

bool AudioSystem::isPlaying(SourceHandle h) const {
    const Source* s = impl_->find(h);
    return s && std::any_of(s->voices.begin(), s->voices.end(),
                            [](const Voice& v) { return !v.paused; });
}

bool AudioSystem::isPaused(SourceHandle h) const {
    const Source* s = impl_->find(h);
    return s &&
           std::any_of(s->voices.begin(), s->voices.end(), [](const Voice& v) { return v.paused; });
}

float AudioSystem::effectiveGain(SourceHandle h) const {
    const Source* s = impl_->find(h);
    return s ? impl_->sourceGain(s->settings, 1.0f) * impl_->listenerVolume : 0.0f;
}

std::size_t AudioSystem::voiceCount() const {
    std::size_t n = 0;
    for (const Source& s : impl_->sources)
        if (s.alive) n += s.voices.size();
    return n;
}

// The listener is set every frame: each setter sends only its own value, and only when it
// changed, since any listener change makes OpenAL recompute every playing source at the next mix.
void AudioSystem::setListenerPosition(const Vec3& position) {
    const Vec3 p = finiteOr(position, impl_->listenerPos);
    if (sameBits(p, impl_->listenerPos)) return;
    impl_->listenerPos = p;
    impl_->listenerMoved = true;
    impl_->applyListener(Impl::kListenerPosition);
}

void AudioSystem::setListenerOrientation(const Vec3& forward, const Vec3& up) {
    const Vec3 f = finiteOr(forward, Vec3(0.0f));
    const Vec3 u = finiteOr(up, Vec3(0.0f));
    if (glm::length(glm::cross(f, u)) < 1e-6f) {
        Log::warning("audio: listener forward and up are parallel or zero; orientation unchanged");
        return;
    }
    const Vec3 nf = glm::normalize(f);
    const Vec3 nu = glm::normalize(u);
    if (sameBits(nf, impl_->listenerFwd) && sameBits(nu, impl_->listenerUp)) return;
    impl_->listenerFwd = nf;
    impl_->listenerUp = nu;
    impl_->applyListener(Impl::kListenerOrientation);
}

void AudioSystem::setListenerOrientation(const Quat& rotation) {
    setListenerOrientation(rotation * kVecForward, rotation * kVecUp);
}

void AudioSystem::setListenerVelocity(const Vec3& velocity) {
    const Vec3 v = finiteOr(velocity, impl_->listenerVel);
    if (sameBits(v, impl_->listenerVel)) return;
    impl_->listenerVel = v;
    impl_->listenerMoved = true;
    impl_->applyListener(Impl::kListenerVelocity);
}

Vec3 AudioSystem::listenerPosition() const {
    return impl_->listenerPos;
}
Vec3 AudioSystem::listenerForward() const {
    return impl_->listenerFwd;
}
Vec3 AudioSystem::listenerUp() const {
    return impl_->listenerUp;
}
Vec3 AudioSystem::listenerVelocity() const {
    return impl_->listenerVel;
}

void AudioSystem::setListenerVolume(float volume) {
    const float v = clampFinite(volume, 0.0f, 1.0f, impl_->listenerVolume);
    if (sameBits(v, impl_->listenerVolume)) return;
    impl_->listenerVolume = v;
    impl_->applyListener(Impl::kListenerGain);
}

float AudioSystem::listenerVolume() const {
    return impl_->listenerVolume;
}

bool AudioSystem::setOutputFile(const std::string& path) {
    Impl& m = *impl_;
    m.output.reset();
    // Without a file the loopback goes back to its uncaptured rate; a file gets the full rate.
    auto uncaptured = [&m] { m.switchMixRate(m.uncapturedRate()); };
    if (path.empty()) {
        uncaptured();
        return true;
    }
    if (m.backend != AudioBackend::Loopback) {
        Log::error("audio: cannot write " + path +
                   ": sound output files need the loopback backend (this is " +
                   audioBackendName(m.backend) + ")");
        return false;
    }
    auto out = std::make_unique<WavOutput>();
    std::string error;
    if (!out->open(path, m.rate, error)) {
        Log::error("audio: cannot create output file " + path + ": " + error);
        uncaptured();
        return false;
    }
    if (!m.switchMixRate(m.rate)) {
        Log::error("audio: cannot write " + path + " at " + std::to_string(m.rate) + " Hz");
        uncaptured();
        return false;
    }
    m.output = std::move(out);
    return true;
}

std::span<const float> AudioSystem::lastMix() const {
    return impl_->mix;
}
std::uint64_t AudioSystem::mixedFrames() const {
    return impl_->mixedFrames;
}

const std::vector<PlayRecord>& AudioSystem::plays() const {
    return impl_->plays;
}
void AudioSystem::clearPlays() {
    impl_->plays.clear();
}

std::uint32_t AudioSystem::nativeSourceId(SourceHandle h) const {
    const Source* s = impl_->find(h);
    if (!s) return 0;
    for (const Voice& v : s->voices)
        if (!v.oneShot) {
            impl_->makeCurrent();
            return v.al;
        }
    return 0;
}

}  // namespace engine
