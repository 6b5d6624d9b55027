// The OpenAL path, through the loopback device: what the system sends to OpenAL and what comes out.

#include <gtest/gtest.h>

#include <AL/al.h>

#include <filesystem>

#include "engine/audio/AudioSystem.h"
#include "tests/engine/audio/AudioTestUtil.h"

namespace engine {
namespace {

using testing::rms;
using testing::sineClip;

float sourcef(ALuint id, ALenum param) {
    ALfloat v = -1;
    alGetSourcef(id, param, &v);
    return v;
}
ALint sourcei(ALuint id, ALenum param) {
    ALint v = -1;
    alGetSourcei(id, param, &v);
    return v;
}
Vec3 sourcev(ALuint id, ALenum param) {
    ALfloat v[3] = {0, 0, 0};
    alGetSourcefv(id, param, v);
    return {v[0], v[1], v[2]};
}

class Loopback : public ::testing::Test {
protected:
    AudioSystem audio{AudioSystemConfig{.backend = AudioBackend::Loopback, .sampleRate = 44100}};
    // 500 Hz for exactly 250 periods: loops without a seam, so every window has the same RMS.
    AudioClipPtr tone = sineClip("tone", 0.5);

    void SetUp() override { ASSERT_EQ(audio.backend(), AudioBackend::Loopback); }

    // Lets gain changes settle (OpenAL ramps them), then measures `seconds` of output.
    double settledRms(double seconds = 0.1, int channel = -1) {
        audio.update(0.02);
        audio.update(seconds);
        return rms(audio.lastMix(), channel);
    }
};

TEST_F(Loopback, SourceSettingsReachOpenAL) {
    SourceSettings s;
    s.clip = tone;
    s.volume = 0.6f;
    s.pitch = 1.25f;
    s.spatialBlend = 1.0f;
    s.rolloff = RolloffMode::Linear;
    s.minDistance = 2.0f;
    s.maxDistance = 30.0f;
    s.loop = true;
    s.position = {1, 2, 3};
    const SourceHandle h = audio.createSource(s);
    audio.play(h);
    const ALuint id = audio.nativeSourceId(h);
    ASSERT_NE(id, 0u);
    EXPECT_FLOAT_EQ(sourcef(id, AL_GAIN), 0.6f);
    EXPECT_FLOAT_EQ(sourcef(id, AL_PITCH), 1.25f);
    EXPECT_FLOAT_EQ(sourcef(id, AL_REFERENCE_DISTANCE), 2.0f);
    EXPECT_FLOAT_EQ(sourcef(id, AL_MAX_DISTANCE), 30.0f);
    EXPECT_FLOAT_EQ(sourcef(id, AL_ROLLOFF_FACTOR), 1.0f);
    EXPECT_EQ(sourcei(id, AL_DISTANCE_MODEL), AL_LINEAR_DISTANCE_CLAMPED);
    EXPECT_EQ(sourcei(id, AL_LOOPING), AL_TRUE);
    EXPECT_EQ(sourcei(id, AL_SOURCE_RELATIVE), AL_FALSE);
    EXPECT_EQ(sourcev(id, AL_POSITION),
              Vec3(1, 2, -3));  // z mirrored into OpenAL's right-handed space
    EXPECT_EQ(sourcei(id, AL_SOURCE_STATE), AL_PLAYING);

    // Changes reach a playing source at once.
    audio.setVolume(h, 0.3f);
    audio.setPitch(h, 0.8f);
    audio.setRolloff(h, RolloffMode::Logarithmic);
    audio.setMaxDistance(h, 10.0f);
    audio.setSpatialBlend(h, 0.75f);
    audio.setLoop(h, false);
    EXPECT_FLOAT_EQ(sourcef(id, AL_GAIN), 0.3f);
    EXPECT_FLOAT_EQ(sourcef(id, AL_PITCH), 0.8f);
    EXPECT_EQ(sourcei(id, AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);
    EXPECT_FLOAT_EQ(sourcef(id, AL_MAX_DISTANCE), 10.0f);
    EXPECT_FLOAT_EQ(sourcef(id, AL_ROLLOFF_FACTOR), 0.75f);
    EXPECT_EQ(sourcei(id, AL_LOOPING), AL_FALSE);

    // Below a blend of 0.5 the source is flat: at the listener, attenuated by the system.
    audio.setRolloff(h, RolloffMode::Linear);
    audio.setMaxDistance(h, 30.0f);
    audio.setSpatialBlend(h, 0.25f);
    audio.setPosition(h, {0, 0, 16});
    EXPECT_EQ(sourcei(id, AL_SOURCE_RELATIVE), AL_TRUE);
    EXPECT_FLOAT_EQ(sourcef(id, AL_ROLLOFF_FACTOR), 0.0f);
    EXPECT_EQ(sourcev(id, AL_POSITION), Vec3(0));
    EXPECT_NEAR(sourcef(id, AL_GAIN), 0.3f * (1.0f - 0.25f * 14.0f / 28.0f), 1e-6f);
    EXPECT_NEAR(audio.effectiveGain(h), 0.3f * (1.0f - 0.25f * 14.0f / 28.0f), 1e-6f);

    // Per-source Doppler level scales the velocity relative to the listener.
    audio.setSpatialBlend(h, 1.0f);
    audio.setDopplerLevel(h, 0.5f);
    audio.setVelocity(h, {0, 0, -10});
    audio.setListenerVelocity({0, 0, 5});
    audio.update(0.0);
    EXPECT_EQ(sourcev(id, AL_VELOCITY), Vec3(0, 0, 2.5f));

    audio.setListenerVolume(0.25f);
    ALfloat listenerGain = -1;
    alGetListenerf(AL_GAIN, &listenerGain);
    EXPECT_FLOAT_EQ(listenerGain, 0.25f);
    EXPECT_FLOAT_EQ(audio.listenerVolume(), 0.25f);
    audio.setListenerOrientation(kVecRight, kVecUp);
    ALfloat orientation[6];
    alGetListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(Vec3(orientation[0], orientation[1], orientation[2]), Vec3(1, 0, 0));
    EXPECT_EQ(Vec3(orientation[3], orientation[4], orientation[5]), Vec3(0, 1, 0));
}

TEST_F(Loopback, RenderedLevelFollowsTheRollOff) {
    SourceSettings s;
    s.clip = tone;
    s.spatialBlend = 1.0f;
    s.loop = true;
    s.minDistance = 2.0f;
    s.maxDistance = 12.0f;
    s.rolloff = RolloffMode::Linear;
    s.position = {0, 0, 2};  // straight ahead: both channels alike
    const SourceHandle h = audio.createSource(s);
    audio.play(h);
    const double reference = settledRms();
    ASSERT_GT(reference, 0.05);
    for (const float d : {4.5f, 7.0f, 9.5f, 11.0f}) {
        audio.setPosition(h, {0, 0, d});
        EXPECT_NEAR(settledRms() / reference, audioDistanceGain(RolloffMode::Linear, d, 2, 12),
                    0.01)
            << "at " << d;
    }
    audio.setPosition(h, {0, 0, 15});
    EXPECT_LT(settledRms(), 1e-5) << "beyond the maximum distance linear roll-off is silent";

    // Gain above 1 is capped after the roll-off (as effectiveGain reports it): a one-shot at
    // twice the volume half-way out sounds as loud as the source at its minimum distance.
    audio.stop(h);
    audio.setPosition(h, {0, 0, 7});
    audio.playOneShot(h, sineClip("long", 1.0), 2.0f);
    EXPECT_NEAR(settledRms() / reference, 1.0, 0.01);
    audio.stop(h);
    audio.play(h);

    audio.setRolloff(h, RolloffMode::Logarithmic);
    audio.setMaxDistance(h, 100.0f);
    for (const float d : {4.0f, 8.0f}) {
        audio.setPosition(h, {0, 0, d});
        EXPECT_NEAR(settledRms() / reference, 2.0 / d, 0.01) << "at " << d;
    }

    // Half-way blend with linear roll-off: lerp(1, distance gain, 0.5), in 3D and in 2D.
    audio.setRolloff(h, RolloffMode::Linear);
    audio.setMaxDistance(h, 12.0f);
    audio.setPosition(h, {0, 0, 7});
    for (const float blend : {0.5f, 0.4f}) {
        audio.setSpatialBlend(h, blend);
        // 2D plays unpanned, so each blend is compared with its own level at the minimum distance.
        audio.setPosition(h, {0, 0, 2});
        const double near = settledRms();
        audio.setPosition(h, {0, 0, 7});
        EXPECT_NEAR(settledRms() / near, 1.0 - blend * 0.5, 0.01) << "blend " << blend;
    }
}

TEST_F(Loopback, PansInTheEngineFrame) {
    SourceSettings s;
    s.clip = tone;
    s.spatialBlend = 1.0f;
    s.loop = true;
    s.position = {5, 0, 0};  // engine +x is the listener's right while it looks down +z
    audio.play(audio.createSource(s));
    double right = settledRms(0.1, 1);
    double left = rms(audio.lastMix(), 0);
    EXPECT_GT(right, 2 * left);
    audio.setListenerOrientation(glm::angleAxis(glm::radians(180.0f), kVecUp));  // now facing -z
    right = settledRms(0.1, 1);
    left = rms(audio.lastMix(), 0);
    EXPECT_GT(left, 2 * right);
}

// A listener move sends OpenAL only what depends on the listener, and that it does send: the
// gains of flat sources (they are attenuated here) and, with a Doppler level below 1, velocities.
TEST_F(Loopback, ListenerMovesReachTheValuesThatDependOnTheListener) {
    const SourceHandle flat = audio.createSource({.clip = tone,
                                                  .spatialBlend = 0.25f,
                                                  .minDistance = 2.0f,
                                                  .maxDistance = 30.0f,
                                                  .rolloff = RolloffMode::Linear,
                                                  .loop = true,
                                                  .position = {0, 0, 16}});
    const SourceHandle moving = audio.createSource({.clip = tone,
                                                    .spatialBlend = 1.0f,
                                                    .dopplerLevel = 0.5f,
                                                    .loop = true,
                                                    .position = {0, 0, 4},
                                                    .velocity = {0, 0, -10}});
    audio.play(flat);
    audio.play(moving);
    const ALuint flatId = audio.nativeSourceId(flat);
    const ALuint movingId = audio.nativeSourceId(moving);
    struct Step {
        Vec3 listener;
        Vec3 listenerVelocity;
    };
    for (const Step& step : {Step{{0, 0, 10}, {0, 0, 0}}, Step{{0, 0, 10}, {0, 0, 4}},
                             Step{{3, 0, -8}, {0, 0, 4}}, Step{{0, 0, 0}, {0, 0, 0}}}) {
        audio.setListenerPosition(step.listener);
        audio.setListenerVelocity(step.listenerVelocity);
        audio.update(0.0);
        const float d = glm::distance(step.listener, Vec3(0, 0, 16));
        EXPECT_NEAR(sourcef(flatId, AL_GAIN),
                    audioDistanceGain(RolloffMode::Linear, d, 2, 30, 0.25f), 1e-6f)
            << "listener at z " << step.listener.z;
        const Vec3 v = step.listenerVelocity + 0.5f * (Vec3(0, 0, -10) - step.listenerVelocity);
        EXPECT_EQ(sourcev(movingId, AL_VELOCITY), Vec3(v.x, v.y, -v.z));
        EXPECT_EQ(sourcev(movingId, AL_POSITION), Vec3(0, 0, -4)) << "a 3D position is its own";
    }
}

TEST_F(Loopback, ListenerVolumeZeroSilencesEverythingUntilRestored) {
    const SourceHandle flat = audio.createSource({.clip = tone, .loop = true});
    const SourceHandle spatial =
        audio.createSource({.clip = tone, .spatialBlend = 1, .loop = true, .position = {0, 0, 3}});
    audio.play(flat);
    audio.play(spatial);
    audio.playOneShot(flat, sineClip("long", 2.0));
    const double on = settledRms();
    ASSERT_GT(on, 0.05);
    audio.setListenerVolume(0.0f);
    EXPECT_LT(settledRms(), 1e-6);
    EXPECT_TRUE(audio.isPlaying(flat)) << "muting does not stop anything";
    audio.setListenerVolume(1.0f);
    EXPECT_NEAR(settledRms() / on, 1.0, 0.02);
}

TEST_F(Loopback, SoundsEndWithSimulatedTime) {
    const AudioClipPtr quarter = sineClip("quarter", 0.25, 22050);  // resampled to 44.1 kHz
    const SourceHandle h = audio.createSource({.clip = quarter});
    auto endsAfter = [&](float pitch) {
        audio.setPitch(h, pitch);
        const double start = audio.time();
        audio.play(h);
        while (audio.isPlaying(h) && audio.time() - start < 2.0) audio.update(1.0 / 60.0);
        return audio.time() - start;
    };
    const double normal = endsAfter(1.0f);
    EXPECT_GE(normal, 0.25);
    EXPECT_LE(normal, 0.25 + 2.0 / 60.0);
    const double fast = endsAfter(2.0f);
    EXPECT_GE(fast, 0.125);
    EXPECT_LE(fast, 0.125 + 2.0 / 60.0);
    EXPECT_EQ(audio.voiceCount(), 0u);

    audio.setLoop(h, true);
    audio.play(h);
    for (int i = 0; i < 60; ++i) audio.update(1.0 / 60.0);
    EXPECT_TRUE(audio.isPlaying(h));
    audio.stop(h);
    EXPECT_FALSE(audio.isPlaying(h));
}

TEST_F(Loopback, OneShotsOverlapOnOneSource) {
    const AudioClipPtr shot = sineClip("shot", 0.2);
    const SourceHandle h = audio.createSource({});
    audio.playOneShot(h, shot);
    audio.update(0.05);
    const double one = rms(audio.lastMix());
    audio.update(0.3);
    ASSERT_FALSE(audio.isPlaying(h));

    for (int i = 0; i < 3; ++i) audio.playOneShot(h, shot, 1.0f);
    EXPECT_EQ(audio.voiceCount(), 3u);
    audio.update(0.05);
    EXPECT_NEAR(rms(audio.lastMix()) / one, 3.0, 0.1)
        << "three in-phase copies triple the amplitude";
    audio.update(0.3);
    EXPECT_FALSE(audio.isPlaying(h));
    EXPECT_EQ(audio.voiceCount(), 0u);
}

TEST_F(Loopback, MixesExactFrameCountsAndWritesThemToAWav) {
    const std::string path =
        (std::filesystem::path(SORTIE_BINARY_DIR) / "audio-loopback-out.wav").string();
    ASSERT_TRUE(audio.setOutputFile(path));
    audio.play(audio.createSource({.clip = tone, .loop = true}));
    for (int i = 0; i < 60; ++i) {
        audio.update(1.0 / 60.0);
        ASSERT_EQ(audio.lastMix().size(), 2u * 735u);
    }
    for (int i = 0; i < 100; ++i) audio.update(0.001);  // 44.1 frames each: the remainder carries
    EXPECT_EQ(audio.mixedFrames(), 44100u + 4410u);
    audio.update(2.5);  // long steps mix in one-second pieces
    EXPECT_EQ(audio.mixedFrames(), 44100u + 4410u + 110250u);
    EXPECT_EQ(audio.lastMix().size(), 2u * 22050u);
    ASSERT_TRUE(audio.setOutputFile(""));  // closes the file

    const AudioClipResult written = AudioClip::loadWav(path);
    ASSERT_TRUE(written) << written.error;
    EXPECT_EQ(written.clip->channels(), 2);
    EXPECT_EQ(written.clip->sampleRate(), 44100);
    EXPECT_EQ(written.clip->frameCount(), 44100u + 4410u + 110250u);
    double sum = 0;
    for (const std::int16_t v : written.clip->samples()) sum += double(v) * v;
    EXPECT_GT(std::sqrt(sum / written.clip->samples().size()), 0.05 * 32767);
}

// The file records both channels as mixed: a source on the listener's right is louder on the
// right, and one on the left louder on the left.
TEST_F(Loopback, OutputFileKeepsThePanning) {
    struct Case {
        const char* name;
        Vec3 position;
        int louder;  // channel: 0 left, 1 right
    };
    const Case cases[] = {{"right", {4, 0, 0}, 1}, {"left", {-4, 0, 0}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (std::filesystem::path(SORTIE_BINARY_DIR) /
                                  (std::string("audio-loopback-pan-") + c.name + ".wav"))
                                     .string();
        ASSERT_TRUE(audio.setOutputFile(path));
        SourceSettings s;
        s.clip = tone;
        s.spatialBlend = 1.0f;
        s.loop = true;
        s.position = c.position;
        const SourceHandle h = audio.createSource(s);
        audio.play(h);
        for (int i = 0; i < 30; ++i) audio.update(1.0 / 60.0);
        audio.destroySource(h);
        ASSERT_TRUE(audio.setOutputFile(""));
        const AudioClipResult written = AudioClip::loadWav(path);
        ASSERT_TRUE(written) << written.error;
        ASSERT_EQ(written.clip->channels(), 2);
        double sum[2] = {0, 0};
        const auto samples = written.clip->samples();
        for (std::size_t i = 0; i < samples.size(); ++i)
            sum[i % 2] += double(samples[i]) * samples[i];
        EXPECT_GT(sum[c.louder], 4 * sum[1 - c.louder]);
    }
}

// Many loud sounds at once: the limiter holds the mix under full scale, so nothing clips and
// nothing in the file wraps around; it lets go again once the sounds stop.
TEST_F(Loopback, ManyLoudSourcesNeverReachFullScale) {
    const std::string path =
        (std::filesystem::path(SORTIE_BINARY_DIR) / "audio-loopback-loud.wav").string();
    ASSERT_TRUE(audio.setOutputFile(path));
    const AudioClipPtr loud = sineClip("loud", 0.5, 44100, 500.0, 0.95);
    std::vector<SourceHandle> all;
    for (int i = 0; i < 32; ++i) {
        const SourceHandle h = audio.createSource({.clip = loud, .loop = true});
        audio.play(h);
        all.push_back(h);
    }
    float peak = 0.0f;
    for (int i = 0; i < 60; ++i) {
        audio.update(1.0 / 60.0);
        for (const float v : audio.lastMix()) peak = std::max(peak, std::abs(v));
    }
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.5f);  // limited, not silenced
    for (const SourceHandle h : all) audio.destroySource(h);
    audio.play(audio.createSource({.clip = tone, .loop = true}));  // a quiet tone after them
    for (int i = 0; i < 60; ++i) audio.update(1.0 / 60.0);
    AudioSystem unlimited{
        AudioSystemConfig{.backend = AudioBackend::Loopback, .sampleRate = 44100}};
    unlimited.play(unlimited.createSource({.clip = tone, .loop = true}));
    for (int i = 0; i < 60; ++i) unlimited.update(1.0 / 60.0);
    const double expected = rms(unlimited.lastMix());
    ASSERT_GT(expected, 0.1);
    EXPECT_NEAR(rms(audio.lastMix()), expected, 0.02 * expected);  // back to unity gain
    ASSERT_TRUE(audio.setOutputFile(""));

    const AudioClipResult written = AudioClip::loadWav(path);
    ASSERT_TRUE(written) << written.error;
    const auto samples = written.clip->samples();
    ASSERT_FALSE(samples.empty());
    std::size_t atFullScale = 0, jumps = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] >= 32767 || samples[i] <= -32767) ++atFullScale;
        // A 500 Hz tone moves at most ~2 % of full scale a frame: a wrap jumps by nearly 200 %.
        if (i >= 2 && std::abs(int(samples[i]) - int(samples[i - 2])) > 32767) ++jumps;
    }
    EXPECT_EQ(atFullScale, 0u);
    EXPECT_EQ(jumps, 0u);
}

TEST(LoopbackPlays, AreRecordedOnlyWhenAsked) {
    for (const bool record : {false, true}) {
        AudioSystem audio(
            AudioSystemConfig{.backend = AudioBackend::Loopback, .recordPlays = record});
        ASSERT_EQ(audio.backend(), AudioBackend::Loopback);
        audio.playOneShot(audio.createSource({}), sineClip("blip", 0.05));
        audio.update(0.1);
        EXPECT_EQ(audio.plays().size(), record ? 1u : 0u);
    }
}

}  // namespace
}  // namespace engine
