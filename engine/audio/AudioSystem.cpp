#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <utility>

#include "engine/audio/WavFormat.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr float kMaxDopplerLevel = 5.0f;
constexpr int kBufferGcInterval = 64;  // updates between sweeps of buffers whose clip is gone

AudioDeviceOpener& deviceOpener() {
    static AudioDeviceOpener opener;
    return opener;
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

struct Voice {
    AudioClipPtr clip;
    float volumeScale = 1.0f;
    bool oneShot = false;
    bool paused = false;
    double cursor = 0.0;          // clip seconds played (Recording)
    AudioDevice::VoiceId id = 0;  // the device's voice (0: none)
    // The motion the device last got, so that unchanged values are not sent again: any sent
    // value makes OpenAL recompute the source at the next mix.
    VoiceMotion sent;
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

void setAudioDeviceOpener(AudioDeviceOpener opener) {
    deviceOpener() = std::move(opener);
}

bool hasAudioDeviceOpener() {
    return static_cast<bool>(deviceOpener());
}

// Keeps the mix below full scale. The gain falls at once to what holds a frame's louder channel
// at the ceiling and comes back towards 1 with a release time constant, so a loud moment ducks
// the mix briefly instead of clipping; a mix that stays under the ceiling passes unchanged.
class MixLimiter {
public:
    static constexpr float kCeiling = 0.97f;
    static constexpr double kReleaseSeconds = 0.2;

    void apply(std::span<float> stereo, int rate) {
        if (gain_ == 1.0f) {
            float peak = 0.0f;
            for (const float v : stereo) peak = std::max(peak, std::abs(v));
            if (peak <= kCeiling) return;
        }
        if (rate != rate_) {
            rate_ = rate;
            release_ = static_cast<float>(1.0 - std::exp(-1.0 / (kReleaseSeconds * rate)));
        }
        float g = gain_;
        for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
            g += (1.0f - g) * release_;
            if (g > 0.9999f) g = 1.0f;
            const float peak = std::max(std::abs(stereo[i]), std::abs(stereo[i + 1]));
            if (peak * g > kCeiling) g = kCeiling / peak;
            stereo[i] *= g;
            stereo[i + 1] *= g;
        }
        gain_ = g;
    }
    float gain() const { return gain_; }

private:
    float gain_ = 1.0f;
    int rate_ = 0;
    float release_ = 0.0f;
};

struct AudioSystem::Impl {
    AudioSystemConfig config;
    AudioBackend backend = AudioBackend::Recording;
    int rate = 44100;  // the output's (Loopback: its files')
    double time = 0.0;

    std::unique_ptr<AudioDevice> device;  // Device and Loopback
    int updatesSinceGc = 0;

    // Loopback mixing. The clock counts frames of `rate` whatever the device mixes at.
    double mixRemainder = 0.0;
    std::vector<float> mix;
    bool mixIsSilence = false;
    std::uint64_t mixedFrames = 0;
    std::unique_ptr<WavOutput> output;
    MixLimiter limiter;

    std::vector<Source> sources;
    std::vector<std::uint32_t> freeSlots;
    std::size_t liveSources = 0;

    Vec3 listenerPos{0.0f};
    Vec3 listenerFwd = kVecForward;
    Vec3 listenerUp = kVecUp;
    Vec3 listenerVel{0.0f};
    float listenerVolume = 1.0f;
    bool listenerMoved = false;

    std::vector<PlayRecord> plays;

    bool al() const { return device != nullptr; }
    bool recording() const { return backend == AudioBackend::Recording || config.recordPlays; }
    int mixRate() const { return device ? device->mixRate() : rate; }

    // --- start-up ----------------------------------------------------------------------------
    void start() {
        rate = config.sampleRate > 0 ? config.sampleRate : 44100;
        if (config.backend == AudioBackend::Recording) return;
        std::string why = "this program has no sound device library";
        if (const AudioDeviceOpener& open = deviceOpener()) {
            device = open(
                {config.backend, config.deviceName, config.sampleRate, config.uncapturedSampleRate},
                why);
        }
        if (!device) {
            // The one line that says why there is no sound.
            Log::warning("audio: " + why + "; sound is off (recording backend)");
            return;
        }
        backend = device->backend();
        rate = device->sampleRate();
        device->setListenerPosition(listenerPos);
        device->setListenerVelocity(listenerVel);
        device->setListenerOrientation(listenerFwd, listenerUp);
        device->setListenerGain(listenerVolume);
    }

    int uncapturedRate() const { return device ? device->uncapturedRate() : rate; }

    bool switchMixRate(int r) { return backend != AudioBackend::Loopback || device->setMixRate(r); }

    void shutDown() {
        output.reset();
        if (!al()) return;
        for (Source& s : sources)
            for (Voice& v : s.voices) releaseVoice(v);
        device.reset();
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

    VoiceSettings voiceSettings(const SourceSettings& s, const Voice& v) const {
        const bool spatial = isSpatial(s);
        return {s.pitch,
                !v.oneShot && s.loop,
                !spatial,
                s.rolloff == RolloffMode::Linear,
                s.minDistance,
                s.maxDistance,
                spatial ? s.spatialBlend : 0.0f};
    }

    VoiceMotion voiceMotion(const SourceSettings& s, const Voice& v) const {
        if (isSpatial(s)) {
            // The device caps at a gain of 1 after its attenuation, as sourceGain() does.
            return {s.volume * v.volumeScale, s.position,
                    listenerVel + s.dopplerLevel * (s.velocity - listenerVel)};
        }
        // Head-relative at the listener: no panning, no device attenuation, no Doppler.
        return {sourceGain(s, v.volumeScale), Vec3(0.0f), Vec3(0.0f)};
    }

    void applyMotion(const SourceSettings& s, Voice& v) const {
        const VoiceMotion m = voiceMotion(s, v);
        if (!sameBits(m.gain, v.sent.gain)) device->setGain(v.id, m.gain);
        if (!sameBits(m.position, v.sent.position)) device->setPosition(v.id, m.position);
        if (!sameBits(m.velocity, v.sent.velocity)) device->setVelocity(v.id, m.velocity);
        v.sent = m;
    }

    void applySource(Source& s, bool all) const {
        if (!al() || s.voices.empty()) return;
        for (Voice& v : s.voices) {
            if (all) device->setSettings(v.id, voiceSettings(s.settings, v));
            applyMotion(s.settings, v);
        }
    }

    void releaseVoice(Voice& v) {
        if (!v.id) return;
        device->release(v.id);
        v.id = 0;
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
            v.sent = voiceMotion(s.settings, v);
            v.id = device->startVoice(v.clip, voiceSettings(s.settings, v), v.sent);
            if (!v.id) return;
        }
        record(h, s, *v.clip, volumeScale, oneShot);
        s.voices.push_back(std::move(v));
    }

    void stopVoices(Source& s, bool oneShotsToo) {
        std::erase_if(s.voices, [&](Voice& v) {
            if (v.oneShot && !oneShotsToo) return false;
            if (al()) releaseVoice(v);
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
        const int mr = mixRate();
        std::uint64_t remaining = frames;
        if (mr != rate) {
            const auto m = static_cast<std::uint64_t>(mr);
            const auto r = static_cast<std::uint64_t>(rate);
            remaining = mixedFrames * m / r - from * m / r;
        }
        if (remaining == 0) {
            mix.clear();
            mixIsSilence = false;
            return;
        }
        // With nothing playing the device would mix exact silence and no source would move.
        const bool silent = !anySounding();
        // Long steps mix a second at a time: bounded memory, and within the device's counts.
        while (remaining > 0) {
            const auto n = static_cast<std::size_t>(
                std::min<std::uint64_t>(remaining, static_cast<std::uint64_t>(mr)));
            remaining -= n;
            if (silent) {
                if (!mixIsSilence || mix.size() != n * 2) mix.assign(n * 2, 0.0f);
                mixIsSilence = true;
                if (output) output->writeSilence(n);
                continue;
            }
            mix.resize(n * 2);
            mixIsSilence = false;
            device->render(mix.data(), n);
            limiter.apply(mix, mr);
            if (output) output->write(mix);
        }
    }

    bool finished(const Source& s, Voice& v, double dt) const {
        if (v.paused) return false;
        if (al()) {
            // A looping clip plays until it is stopped: no need to ask the device every update.
            if (!v.oneShot && s.settings.loop) return false;
            return device->finished(v.id);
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
            // Only what depends on the listener changes: 2D gains with its position, 3D
            // velocities with its velocity; applyMotion sends just the values that moved.
            if (listenerMoved) {
                for (Source& s : sources)
                    if (s.alive) applySource(s, false);
            }
            device->applyChanges();
            if (backend == AudioBackend::Loopback) mixFor(dt);
        }
        listenerMoved = false;
        time += dt;
        for (Source& s : sources) {
            if (!s.alive) continue;
            std::erase_if(s.voices, [&](Voice& v) {
                if (!finished(s, v, dt)) return false;
                if (al()) releaseVoice(v);
                return true;
            });
        }
        if (al() && ++updatesSinceGc >= kBufferGcInterval) {
            updatesSinceGc = 0;
            device->collectGarbage();
        }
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
    return impl_->backend == AudioBackend::Loopback ? impl_->mixRate() : impl_->rate;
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
    for (Voice& v : s->voices) {
        if (v.paused) continue;
        v.paused = true;
        if (v.id) impl_->device->pause(v.id);
    }
}

void AudioSystem::unpause(SourceHandle h) {
    Source* s = impl_->find(h);
    if (!s) return;
    for (Voice& v : s->voices) {
        if (!v.paused) continue;
        v.paused = false;
        if (v.id) impl_->device->unpause(v.id);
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
    if (impl_->al()) impl_->device->setListenerPosition(p);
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
    if (impl_->al()) impl_->device->setListenerOrientation(nf, nu);
}

void AudioSystem::setListenerOrientation(const Quat& rotation) {
    setListenerOrientation(rotation * kVecForward, rotation * kVecUp);
}

void AudioSystem::setListenerVelocity(const Vec3& velocity) {
    const Vec3 v = finiteOr(velocity, impl_->listenerVel);
    if (sameBits(v, impl_->listenerVel)) return;
    impl_->listenerVel = v;
    impl_->listenerMoved = true;
    if (impl_->al()) impl_->device->setListenerVelocity(v);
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
    if (impl_->al()) impl_->device->setListenerGain(v);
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
            return v.id;
        }
    return 0;
}

}  // namespace engine
