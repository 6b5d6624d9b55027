// Frame cost of the audio layer: 64 sources through the OpenAL loopback device (mixing included)
// and through the Recording backend, at 60 Hz frames. "Uncaptured" runs mix at 8820 Hz while no
// file takes the mix, as the headless game does. The Bare runs are the anchor: the same sources,
// motion and mix on a loopback device driven by hand-written OpenAL calls, the ones a program
// without our layer would make (a position per moving 3D source, the listener's position
// and orientation, one render; the flat 2D sources need nothing).

#include <benchmark/benchmark.h>

#include "bench/common/BenchMain.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/openal/OpenAlDevice.h"

namespace {

using namespace engine;

const bool kOpenAl = (installOpenAlAudio(), true);

constexpr double kFrame = 1.0 / 60.0;
constexpr int kSources = 64;

// The game's own clips when they are there (mono, 22.05 kHz: resampled by the mix).
std::vector<AudioClipPtr> clips() {
    std::vector<AudioClipPtr> out;
    const auto dir = std::filesystem::path(SORTIE_SOURCE_DIR) / "assets" / "audio";
    for (const char* name :
         {"rifle_shot", "footstep_1", "voice_taunt_1", "ambient_loop", "menu_music_loop",
          "grenade_explosion", "reload", "sniper_shot", "pistol_shot", "minigun_shot"}) {
        AudioClipResult r = AudioClip::loadWav((dir / (std::string(name) + ".wav")).string());
        if (r) out.push_back(r.clip);
    }
    if (out.empty()) {
        std::vector<std::int16_t> s(22050);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<std::int16_t>(8000 * std::sin(0.1 * i));
        out.push_back(AudioClip::fromSamples("tone", std::move(s), 1, 22050).clip);
    }
    return out;
}

// 64 looping 3D sources around a moving listener; every frame each source and the listener move
// (as transforms would push them) and the system updates.
void runFrames(benchmark::State& state, AudioBackend backend, int rate, bool moving = true,
               int uncapturedRate = 0, bool playing = true) {
    AudioSystem audio(AudioSystemConfig{
        .backend = backend, .sampleRate = rate, .uncapturedSampleRate = uncapturedRate});
    if (audio.backend() != backend) {
        state.SkipWithError("backend unavailable");
        return;
    }
    const std::vector<AudioClipPtr> pool = clips();
    std::vector<SourceHandle> sources;
    for (int i = 0; i < kSources; ++i) {
        const float angle = 0.1f * static_cast<float>(i);
        SourceSettings s;
        s.clip = pool[static_cast<std::size_t>(i) % pool.size()];
        s.spatialBlend = (i % 4 == 0) ? 0.0f : 1.0f;  // a quarter are 2D (music, UI)
        s.rolloff = (i % 2) ? RolloffMode::Linear : RolloffMode::Logarithmic;
        s.maxDistance = 40.0f;
        s.loop = true;
        s.position = {10.0f * std::cos(angle), 0.0f, 10.0f * std::sin(angle)};
        sources.push_back(audio.createSource(s));
        if (playing) audio.play(sources.back());
    }
    double t = 0;
    for (auto _ : state) {
        t += kFrame;
        if (!moving) {
            audio.update(kFrame);
            continue;
        }
        audio.setListenerPosition({std::sin(t), 0.0f, std::cos(t)});
        audio.setListenerOrientation(glm::angleAxis(static_cast<float>(t), kVecUp));
        for (std::size_t i = 0; i < sources.size(); ++i)
            audio.setPosition(
                sources[i], {10.0f * std::cos(0.1f * i + t), 1.0f, 10.0f * std::sin(0.1f * i + t)});
        audio.update(kFrame);
        benchmark::DoNotOptimize(audio.lastMix().data());
    }
    state.counters["voices"] = static_cast<double>(audio.voiceCount());
    // Simulated seconds per wall second: how much faster than real time the mix runs.
    state.counters["x_realtime"] = benchmark::Counter(
        kFrame * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Loopback64Sources(benchmark::State& state) {
    runFrames(state, AudioBackend::Loopback, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_Loopback64Sources)->Arg(22050)->Arg(44100)->Unit(benchmark::kMicrosecond);

// The same with nothing moving: the mix alone.
void BM_Loopback64SourcesStill(benchmark::State& state) {
    runFrames(state, AudioBackend::Loopback, static_cast<int>(state.range(0)), false);
}
BENCHMARK(BM_Loopback64SourcesStill)->Arg(44100)->Unit(benchmark::kMicrosecond);

// 44.1 kHz output mixed at 8820 Hz while nothing captures it.
void BM_Loopback64SourcesUncaptured(benchmark::State& state) {
    runFrames(state, AudioBackend::Loopback, 44100, true, 8820);
}
BENCHMARK(BM_Loopback64SourcesUncaptured)->Unit(benchmark::kMicrosecond);

// 64 moving sources of which none plays (between shots): nothing is mixed.
void BM_Loopback64SourcesSilent(benchmark::State& state) {
    runFrames(state, AudioBackend::Loopback, 44100, true, 0, false);
}
BENCHMARK(BM_Loopback64SourcesSilent)->Unit(benchmark::kMicrosecond);

// ---- the anchor: bare OpenAL doing the same work as runFrames(moving)
// ----------------------------
void bareFrames(benchmark::State& state, int rate) {
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    // clang-format off
    const ALCint attributes[] = {
        ALC_FREQUENCY, rate, ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
        ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_HRTF_SOFT, ALC_FALSE,
        ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, ALC_MONO_SOURCES, 240, ALC_STEREO_SOURCES, 16, 0};
    // clang-format on
    ALCcontext* context = device ? alcCreateContext(device, attributes) : nullptr;
    if (!context || !alcMakeContextCurrent(context)) {
        state.SkipWithError("no OpenAL loopback device");
        if (device) alcCloseDevice(device);
        return;
    }
    alEnable(AL_SOURCE_DISTANCE_MODEL);
    const std::vector<AudioClipPtr> pool = clips();
    std::vector<ALuint> buffers(pool.size());
    alGenBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
    for (std::size_t i = 0; i < pool.size(); ++i) {
        const auto samples = pool[i]->samples();
        alBufferData(buffers[i], pool[i]->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                     samples.data(), static_cast<ALsizei>(samples.size_bytes()),
                     pool[i]->sampleRate());
    }
    std::vector<ALuint> sources(kSources);
    alGenSources(kSources, sources.data());
    auto spatial = [](int i) { return i % 4 != 0; };
    auto linear = [](int i) { return i % 2 != 0; };
    for (int i = 0; i < kSources; ++i) {
        const ALuint s = sources[static_cast<std::size_t>(i)];
        alSourcei(s, AL_BUFFER,
                  static_cast<ALint>(buffers[static_cast<std::size_t>(i) % buffers.size()]));
        alSourcei(s, AL_LOOPING, AL_TRUE);
        alSourcei(s, AL_DISTANCE_MODEL,
                  linear(i) ? AL_LINEAR_DISTANCE_CLAMPED : AL_INVERSE_DISTANCE_CLAMPED);
        alSourcef(s, AL_MAX_DISTANCE, 40.0f);
        alSourcei(s, AL_SOURCE_RELATIVE, spatial(i) ? AL_FALSE : AL_TRUE);
        alSourcef(s, AL_ROLLOFF_FACTOR, spatial(i) ? 1.0f : 0.0f);
        alSourcePlay(s);
    }
    std::vector<float> mix(static_cast<std::size_t>(rate) * 2);
    const auto framesPerUpdate = static_cast<ALCsizei>(std::lround(rate * kFrame));
    double t = 0;
    for (auto _ : state) {
        t += kFrame;
        const Vec3 listener(std::sin(t), 0.0f, std::cos(t));
        const Quat turn = glm::angleAxis(static_cast<float>(t), kVecUp);
        const Vec3 f = turn * kVecForward, u = turn * kVecUp;
        const ALfloat p[3] = {listener.x, listener.y, -listener.z};
        const ALfloat o[6] = {f.x, f.y, -f.z, u.x, u.y, -u.z};
        alListenerfv(AL_POSITION, p);
        alListenerfv(AL_ORIENTATION, o);
        for (int i = 0; i < kSources; ++i) {
            const float a = 0.1f * static_cast<float>(i) + static_cast<float>(t);
            const Vec3 at(10.0f * std::cos(a), 1.0f, 10.0f * std::sin(a));
            // The 2D ones (spatial blend 0) play flat at the listener: nothing to send.
            if (!spatial(i)) continue;
            const ALfloat sp[3] = {at.x, at.y, -at.z};
            alSourcefv(sources[static_cast<std::size_t>(i)], AL_POSITION, sp);
        }
        alcRenderSamplesSOFT(device, mix.data(), framesPerUpdate);
        benchmark::DoNotOptimize(mix.data());
    }
    state.counters["voices"] = kSources;
    state.counters["x_realtime"] = benchmark::Counter(
        kFrame * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    alDeleteSources(kSources, sources.data());
    alDeleteBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

void BM_BareOpenAl64Sources(benchmark::State& state) {
    bareFrames(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_BareOpenAl64Sources)->Arg(44100)->Arg(8820)->Unit(benchmark::kMicrosecond);

void BM_Recording64Sources(benchmark::State& state) {
    runFrames(state, AudioBackend::Recording, 44100);
}
BENCHMARK(BM_Recording64Sources)->Unit(benchmark::kMicrosecond);

// Automatic fire: 4 guns each start a one-shot every frame (60 rounds/s, overlapping on pooled
// OpenAL sources, about 60 playing at once) and the short clips retire as they end.
void oneShots(benchmark::State& state, AudioBackend backend, int uncapturedRate = 0) {
    AudioSystem audio(
        AudioSystemConfig{.backend = backend, .uncapturedSampleRate = uncapturedRate});
    if (audio.backend() != backend) {
        state.SkipWithError("backend unavailable");
        return;
    }
    std::vector<AudioClipPtr> pool;
    for (const AudioClipPtr& c : clips())
        if (c->length() < 0.5) pool.push_back(c);
    if (pool.empty()) pool = clips();
    std::vector<SourceHandle> guns;
    for (int i = 0; i < 4; ++i)
        guns.push_back(
            audio.createSource({.spatialBlend = 1.0f, .position = {float(i), 0.0f, 5.0f}}));
    std::size_t n = 0;
    for (auto _ : state) {
        for (const SourceHandle g : guns) audio.playOneShot(g, pool[n++ % pool.size()], 0.8f);
        audio.update(kFrame);
        if (audio.plays().size() > 4096) audio.clearPlays();
    }
    state.counters["voices"] = static_cast<double>(audio.voiceCount());
}

void BM_LoopbackOneShots(benchmark::State& state) {
    oneShots(state, AudioBackend::Loopback);
}
BENCHMARK(BM_LoopbackOneShots)->Unit(benchmark::kMicrosecond);

void BM_LoopbackOneShotsUncaptured(benchmark::State& state) {
    oneShots(state, AudioBackend::Loopback, 8820);
}
BENCHMARK(BM_LoopbackOneShotsUncaptured)->Unit(benchmark::kMicrosecond);

void BM_RecordingOneShots(benchmark::State& state) {
    oneShots(state, AudioBackend::Recording);
}
BENCHMARK(BM_RecordingOneShots)->Unit(benchmark::kMicrosecond);

}  // namespace

SORTIE_BENCHMARK_MAIN()
