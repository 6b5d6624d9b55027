// Frame cost of the audio layer: 64 sources through the OpenAL loopback device (mixing included)
// and through the Recording backend, at 60 Hz frames. "Uncaptured" runs mix at 8820 Hz while no
// file takes the mix, as the headless game does.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"

namespace {

using namespace engine;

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

BENCHMARK_MAIN();
