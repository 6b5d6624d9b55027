// The Recording backend (no OpenAL) and the behaviour every backend shares: handles, clamping,
// simulated time, and the fall-back when there is no sound device.

#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "tests/engine/audio/AudioTestUtil.h"

namespace engine {
namespace {

using testing::LogCapture;
using testing::sineClip;

class Recording : public ::testing::Test {
protected:
    // A fresh system is built for each test, so source slots, voices, recorded plays and simulated
    // time all start from nothing. The Recording backend needs no sound device, which lets the
    // tests drive time purely through update().
    AudioSystem audio{AudioSystemConfig{.backend = AudioBackend::Recording}};
    AudioClipPtr half = sineClip("half", 0.5, 22050);
};

TEST_F(Recording, ListsEveryPlayWithItsParameters) {
    audio.setListenerVolume(0.5f);
    // The position is chosen for an easy roll-off: with a listener at the origin, the source is 6
    // away, and the linear curve gives (11 - 6) / (11 - 1) = 0.5.
    const SourceHandle a = audio.createSource({.clip = half,
                                               .volume = 0.8f,
                                               .pitch = 1.5f,
                                               .spatialBlend = 1.0f,
                                               .minDistance = 1.0f,
                                               .maxDistance = 11.0f,
                                               .rolloff = RolloffMode::Linear,
                                               .loop = true,
                                               .position = {0, 0, 6}});
    // This source has no clip of its own. One-shots bring theirs, so it can still sound, and its
    // default volume of 1 leaves only the scale and the listener in the gain.
    const SourceHandle b = audio.createSource({});
    audio.play(a);
    audio.update(0.25);
    audio.playOneShot(b, sineClip("blip", 0.1), 0.5f);
    audio.playOneShot(b, sineClip("loud", 0.1), 3.0f);  // gain is capped at 1 before the listener's

    const std::vector<PlayRecord>& p = audio.plays();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].source, a);
    EXPECT_EQ(p[0].clip, "half");
    // The start time is the simulated clock at the call: 0 before any update, then 0.25 for the
    // one-shots that follow update(0.25).
    EXPECT_DOUBLE_EQ(p[0].startTime, 0.0);
    EXPECT_FLOAT_EQ(p[0].volume, 0.8f);
    EXPECT_FLOAT_EQ(p[0].volumeScale, 1.0f);
    EXPECT_FLOAT_EQ(p[0].pitch, 1.5f);
    EXPECT_FLOAT_EQ(p[0].spatialBlend, 1.0f);
    EXPECT_EQ(p[0].position, Vec3(0, 0, 6));
    EXPECT_TRUE(p[0].loop);
    EXPECT_FALSE(p[0].oneShot);
    EXPECT_FLOAT_EQ(p[0].effectiveGain,
                    0.8f * 0.5f * 0.5f);  // volume, half-way linear roll-off, listener

    EXPECT_EQ(p[1].source, b);
    EXPECT_EQ(p[1].clip, "blip");
    EXPECT_DOUBLE_EQ(p[1].startTime, 0.25);
    EXPECT_FLOAT_EQ(p[1].volumeScale, 0.5f);
    EXPECT_TRUE(p[1].oneShot);
    EXPECT_FALSE(p[1].loop);
    EXPECT_FLOAT_EQ(p[1].effectiveGain, 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(p[2].effectiveGain, 0.5f);

    // A silent listener doesn't suppress the record; the play is still listed, with a gain of
    // zero.
    audio.setListenerVolume(0.0f);
    audio.play(a);
    EXPECT_FLOAT_EQ(audio.plays().back().effectiveGain, 0.0f);
    audio.clearPlays();
    EXPECT_TRUE(audio.plays().empty());
}

TEST_F(Recording, SimulatedTimeEndsSounds) {
    const SourceHandle h = audio.createSource({.clip = half});
    audio.play(h);
    // 29 frames reach about 0.483 s, just short of the end, so the next frame is the one that must
    // finish the sound and free its voice.
    for (int i = 0; i < 29; ++i) audio.update(1.0 / 60.0);
    EXPECT_TRUE(audio.isPlaying(h));
    audio.update(1.0 / 60.0);  // 30 frames: exactly the clip's half second
    EXPECT_FALSE(audio.isPlaying(h));
    EXPECT_EQ(audio.voiceCount(), 0u);

    audio.setPitch(h, 0.5f);  // twice as long
    audio.play(h);
    audio.update(0.9);
    EXPECT_TRUE(audio.isPlaying(h));
    audio.pause(h);
    // Paused time must not count towards the clip. At pitch 0.5 it lasts 1 s: 0.9 s are used
    // before the pause, 0.95 after the first update that follows it and 1.01 after the second,
    // which ends it.
    audio.update(10.0);
    EXPECT_FALSE(audio.isPlaying(h));
    EXPECT_TRUE(audio.isPaused(h));
    audio.unpause(h);
    audio.update(0.05);
    EXPECT_TRUE(audio.isPlaying(h));
    audio.update(0.06);
    EXPECT_FALSE(audio.isPlaying(h));

    audio.setLoop(h, true);
    audio.play(h);
    audio.update(5.0);
    EXPECT_TRUE(audio.isPlaying(h));

    // A new clip stops the old one; one-shots play on.
    audio.playOneShot(h, half);
    // Two voices exist before this call, the looping one and the one-shot. Only the first belongs
    // to the replaced clip, so one voice stays, and isPlaying() remains true on the strength of
    // the one-shot alone.
    audio.setClip(h, sineClip("other", 1.0));
    EXPECT_EQ(audio.voiceCount(), 1u);
    EXPECT_TRUE(audio.isPlaying(h));
    // The source is still set to loop here, so this also shows that a one-shot takes the source's
    // pitch but not its looping.
    audio.update(1.0);  // the one-shot's half second at pitch 0.5
    EXPECT_FALSE(audio.isPlaying(h));
}

TEST_F(Recording, StaleHandlesAreIgnoredAndSettingsAreClamped) {
    const SourceHandle h = audio.createSource({.clip = half});
    audio.setVolume(h, 2.0f);
    audio.setPitch(h, 0.0f);
    audio.setSpatialBlend(h, -1.0f);
    audio.setDopplerLevel(h, 9.0f);
    // The minimum is set first, so the later maximum of 3 falls below it and is raised to 5 to
    // keep the range from inverting.
    audio.setMinDistance(h, 5.0f);
    audio.setMaxDistance(h, 3.0f);
    // NaN compares false with both bounds, so a plain clamp would let it through. The setter must
    // drop it, leaving the 1 that the earlier 2.0 was clamped to.
    audio.setVolume(h, std::nanf(""));
    const SourceSettings* s = audio.settings(h);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->volume, 1.0f);
    EXPECT_FLOAT_EQ(s->pitch, kMinPitch);
    EXPECT_FLOAT_EQ(s->spatialBlend, 0.0f);
    EXPECT_FLOAT_EQ(s->dopplerLevel, 5.0f);
    EXPECT_FLOAT_EQ(s->maxDistance, 5.0f);
    // The flags are read through the pointer fetched earlier, so settings() must expose the live
    // settings and not a snapshot.
    audio.setBypassEffects(h, true);
    audio.setBypassListenerEffects(h, true);
    audio.setBypassReverbZones(h, true);
    EXPECT_TRUE(s->bypassEffects && s->bypassListenerEffects && s->bypassReverbZones);

    audio.play(h);
    // Destroying a source also stops its voice. From here the settings pointer must not be used,
    // and calls with the old handle do nothing.
    audio.destroySource(h);
    EXPECT_FALSE(audio.isValid(h));
    EXPECT_EQ(audio.settings(h), nullptr);
    EXPECT_EQ(audio.voiceCount(), 0u);
    audio.play(h);
    audio.setVolume(h, 0.5f);
    EXPECT_FALSE(audio.isPlaying(h));

    // The new source takes the same index yet compares unequal, so a handle must carry more than
    // its index; otherwise the old one would control the new source.
    const SourceHandle again = audio.createSource({});
    EXPECT_EQ(again.index, h.index) << "slots are reused";
    EXPECT_NE(again, h);
    EXPECT_FALSE(audio.isValid(h));
    EXPECT_EQ(audio.sourceCount(), 1u);
    EXPECT_FALSE(audio.isValid(SourceHandle{}));
}

TEST_F(Recording, RefusesOutputFilesAndEmptyOneShots) {
    LogCapture log;
    EXPECT_FALSE(audio.setOutputFile("out.wav"));
    // A null clip is refused with one log line, even on a valid source.
    audio.playOneShot(audio.createSource({}), nullptr);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find("loopback"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[1].find("no clip"), std::string::npos) << log.lines[1];
    EXPECT_TRUE(audio.lastMix().empty());
}

TEST(AudioSystemDevice, MissingDeviceFallsBackToRecordingWithOneLogLine) {
    // The capture has to exist before the audio system, because the fall-back is logged during
    // construction.
    LogCapture log;
    AudioSystem audio(
        AudioSystemConfig{.backend = AudioBackend::Device, .deviceName = "sortie-no-such-device"});
    // backend() reports the backend in use after the fall-back, not the one that was asked for.
    EXPECT_EQ(audio.backend(), AudioBackend::Recording);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("'sortie-no-such-device'"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("sound is off"), std::string::npos) << log.lines[0];

    // It still works as the silent recorder.
    const SourceHandle h = audio.createSource({.clip = sineClip("x", 0.1)});
    audio.play(h);
    audio.update(0.2);
    EXPECT_FALSE(audio.isPlaying(h));
    EXPECT_EQ(audio.plays().size(), 1u);
    EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
}  // namespace engine
