// The loopback's cheap paths: a lower mix rate while no file takes the mix, and no mixing while
// nothing plays. Neither may move the update on which a sound ends, and a file still gets the
// full rate.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "tests/engine/audio/AudioTestUtil.h"

namespace engine {
namespace {

using testing::rms;
using testing::sineClip;

constexpr double kFrame = 1.0f / 60.0f;  // the headless step, a float as the game gives it

AudioSystemConfig fullRate() {
    return {.backend = AudioBackend::Loopback, .sampleRate = 44100};
}
AudioSystemConfig lowRate(int rate = 8820) {
    return {.backend = AudioBackend::Loopback, .sampleRate = 44100, .uncapturedSampleRate = rate};
}

AudioClipPtr clipOfFrames(std::size_t frames, int rate) {
    std::vector<std::int16_t> s(frames);
    for (std::size_t i = 0; i < frames; ++i)
        s[i] = static_cast<std::int16_t>(8000.0 * std::sin(0.05 * static_cast<double>(i)));
    return AudioClip::fromSamples("clip", std::move(s), 1, rate).clip;
}

struct Start {
    bool oneShot = false;
    int leadIn = 0;    // idle updates before the start
    int pauseAt = -1;  // update (from the start) at which it pauses
    int pauseFor = 0;
};

// Updates from the start until the source has fallen silent.
int updatesToEnd(AudioSystem& audio, SourceHandle h, const AudioClipPtr& clip, const Start& run) {
    for (int i = 0; i < run.leadIn; ++i) audio.update(kFrame);
    if (run.oneShot) {
        audio.playOneShot(h, clip);
    } else {
        audio.setClip(h, clip);
        audio.play(h);
    }
    int n = 0;
    while ((audio.isPlaying(h) || audio.isPaused(h)) && n < 1000) {
        if (n == run.pauseAt) audio.pause(h);
        if (run.pauseAt >= 0 && n == run.pauseAt + run.pauseFor) audio.unpause(h);
        audio.update(kFrame);
        ++n;
    }
    return n;
}

TEST(LoopbackRate, SoundsEndOnTheSameUpdateAsAtTheFullRate) {
    AudioSystem full(fullRate());
    AudioSystem low(lowRate());
    ASSERT_EQ(full.backend(), AudioBackend::Loopback);
    ASSERT_EQ(low.backend(), AudioBackend::Loopback);
    ASSERT_EQ(low.mixRate(), 8820);
    ASSERT_EQ(low.sampleRate(), 44100);
    const SourceHandle a = full.createSource({.spatialBlend = 1.0f, .position = {2, 0, 3}});
    const SourceHandle b = low.createSource({.spatialBlend = 1.0f, .position = {2, 0, 3}});

    // Lengths of the game's clips and lengths a sample either side of an update's edge
    // (3675 frames at 22.05 kHz are 7350 at 44.1 kHz: exactly ten updates).
    struct Clip {
        std::size_t frames;
        int rate;
        int updates;  // how many updates it sounds for
    };
    const Clip clips[] = {
        {992, 22050, 3},    {9923, 22050, 28}, {19845, 22050, 54}, {3674, 22050, 10},
        {3675, 22050, 10},  {3676, 22050, 11}, {11024, 22050, 30}, {11025, 22050, 30},
        {11026, 22050, 31}, {7350, 44100, 10}, {7351, 44100, 11},  {1837, 11025, 10},
        {1838, 11025, 11},
    };
    const Start runs[] = {
        {}, {.oneShot = true, .leadIn = 3}, {.leadIn = 1, .pauseAt = 4, .pauseFor = 7}};
    for (const Clip& c : clips) {
        const AudioClipPtr clip = clipOfFrames(c.frames, c.rate);
        for (const Start& run : runs) {
            const int paused = run.pauseAt >= 0 && run.pauseAt < c.updates ? run.pauseFor : 0;
            const int atFull = updatesToEnd(full, a, clip, run);
            EXPECT_EQ(atFull, c.updates + paused)
                << c.frames << " frames at " << c.rate << " Hz, lead-in " << run.leadIn;
            EXPECT_EQ(updatesToEnd(low, b, clip, run), atFull)
                << c.frames << " frames at " << c.rate << " Hz, lead-in " << run.leadIn;
        }
    }
    EXPECT_EQ(low.mixedFrames(), full.mixedFrames());
    EXPECT_DOUBLE_EQ(low.time(), full.time());
}

TEST(LoopbackRate, MixesSilenceWithoutSoundsAndAtTheLowRateUntilAFileTakesTheMix) {
    const std::string path =
        (std::filesystem::path(SORTIE_BINARY_DIR) / "audio-loopback-rate-out.wav").string();
    AudioSystem audio(lowRate());
    ASSERT_EQ(audio.backend(), AudioBackend::Loopback);
    const AudioClipPtr tone = sineClip("tone", 0.5);  // loops without a seam
    const SourceHandle h = audio.createSource({.clip = tone, .loop = true});

    audio.update(kFrame);
    EXPECT_EQ(audio.lastMix().size(), 2u * 147u);
    EXPECT_EQ(rms(audio.lastMix()), 0.0) << "nothing plays";
    audio.play(h);
    audio.update(kFrame);
    EXPECT_EQ(audio.lastMix().size(), 2u * 147u);
    const double lowLevel = rms(audio.lastMix());
    EXPECT_GT(lowLevel, 0.1);

    // A file switches the mix to the full rate; the tone plays on through the switch.
    ASSERT_TRUE(audio.setOutputFile(path));
    EXPECT_EQ(audio.mixRate(), 44100);
    const std::uint64_t before = audio.mixedFrames();
    for (int i = 0; i < 30; ++i) {
        audio.update(kFrame);
        ASSERT_EQ(audio.lastMix().size(), 2u * 735u);
    }
    EXPECT_TRUE(audio.isPlaying(h));
    EXPECT_NEAR(rms(audio.lastMix()) / lowLevel, 1.0, 0.02);
    audio.stop(h);
    for (int i = 0; i < 30; ++i) audio.update(kFrame);  // silence, written without mixing
    EXPECT_EQ(rms(audio.lastMix()), 0.0);
    ASSERT_TRUE(audio.setOutputFile(""));
    EXPECT_EQ(audio.mixRate(), 8820) << "closing the file goes back to the low rate";
    audio.update(kFrame);
    EXPECT_EQ(audio.lastMix().size(), 2u * 147u);
    EXPECT_EQ(audio.mixedFrames() - before, 61u * 735u) << "the clock counts full-rate frames";

    const AudioClipResult written = AudioClip::loadWav(path);
    ASSERT_TRUE(written) << written.error;
    EXPECT_EQ(written.clip->sampleRate(), 44100);
    ASSERT_EQ(written.clip->frameCount(), 60u * 735u);
    const auto samples = written.clip->samples();
    auto level = [&](std::size_t fromFrame, std::size_t toFrame) {
        double sum = 0;
        for (std::size_t i = 2 * fromFrame; i < 2 * toFrame; ++i)
            sum += double(samples[i]) * samples[i];
        return std::sqrt(sum / double(2 * (toFrame - fromFrame))) / 32767.0;
    };
    EXPECT_NEAR(level(0, 30 * 735) / lowLevel, 1.0, 0.02);
    EXPECT_EQ(level(31 * 735, 60 * 735), 0.0);
}

TEST(LoopbackRate, BadUncapturedRatesMixAtTheFullRate) {
    for (const int rate : {0, 44100, 100, 1'000'000}) {
        const testing::LogCapture log;
        AudioSystem audio(lowRate(rate));
        ASSERT_EQ(audio.backend(), AudioBackend::Loopback);
        EXPECT_EQ(audio.mixRate(), 44100) << rate;
        const bool bad = rate != 0 && rate != 44100;
        EXPECT_EQ(log.lines.size(), bad ? 1u : 0u) << rate;
    }
}

}  // namespace
}  // namespace engine
