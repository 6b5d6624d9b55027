// The committed clips under assets/audio: all there, all loadable, and what the synthesiser makes
// today (a recipe changed without regenerating the files fails here).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/audio/AudioClip.h"
#include "tools/synth-audio/Synth.h"

namespace engine {
namespace {

// Each recipe is run in memory and compared with its committed WAV file, after checks on length
// and loudness that need no file.
TEST(SynthAudio, CommittedClipsMatchTheRecipes) {
    const std::vector<synth::Clip> clips = synth::makeAllClips();
    const std::filesystem::path dir = std::filesystem::path(SORTIE_SOURCE_DIR) / "assets" / "audio";
    std::set<std::string> names;
    std::uintmax_t bytes = 0;
    for (const synth::Clip& c : clips) {
        SCOPED_TRACE(c.name);
        // The name is also the file name, so two recipes sharing one would be compared with the
        // same WAV.
        EXPECT_TRUE(names.insert(c.name).second) << "duplicate name";
        const double seconds = double(c.samples.size()) / synth::kSampleRate;
        EXPECT_GT(seconds, 0.03);
        EXPECT_LT(seconds, 10.0);
        int peak = 0;
        // Samples are widened to int first, so -32768 becomes 32768, which 16 bits can't hold, and
        // then fails the clipping limit below.
        for (const std::int16_t s : c.samples) peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 8000) << "near silent";
        EXPECT_LT(peak, 32767) << "clipped";

        // Loading is asserted, not just expected, because the lines below dereference the clip.
        // The first file that fails to load therefore ends the whole test.
        const AudioClipResult file = AudioClip::loadWav((dir / (c.name + ".wav")).string());
        ASSERT_TRUE(file) << file.error
                          << " (regenerate with synth-audio, see assets/audio/README.md)";
        bytes += std::filesystem::file_size(dir / (c.name + ".wav"));
        EXPECT_EQ(file.clip->channels(), 1);
        EXPECT_EQ(file.clip->sampleRate(), synth::kSampleRate);
        // The loop below indexes both sample arrays by the same counter, so unequal lengths must
        // stop here or it could read past the end of the file's samples.
        ASSERT_EQ(file.clip->frameCount(), c.samples.size())
            << "stale file: regenerate with synth-audio";
        int worst = 0;  // a libm update may move a sample by a step; a changed recipe moves many
        for (std::size_t i = 0; i < c.samples.size(); ++i)
            worst = std::max(worst, std::abs(int(file.clip->samples()[i]) - int(c.samples[i])));
        EXPECT_LE(worst, 4) << "stale file: regenerate with synth-audio";
    }
    // The committed clips together must stay under 2 MiB, 2,097,152 bytes.
    EXPECT_LT(bytes, 2u * 1024 * 1024);
    // The loop above sees only clips that still have a recipe. This list catches a recipe that was
    // removed or renamed.
    for (const char* expected :
         {"ui_click",          "rifle_shot",      "sniper_shot",  "pistol_shot",
          "minigun_shot",      "reload",          "empty_click",  "footstep_1",
          "grenade_explosion", "impact",          "hurt_1",       "voice_stay_1",
          "voice_follow_1",    "voice_move_1",    "voice_joke_1", "voice_taunt_1",
          "voice_alert_1",     "pickup_chime",    "coin",         "mission_complete",
          "mission_failed",    "menu_music_loop", "ambient_loop"})
        EXPECT_TRUE(names.count(expected)) << expected;
}

}  // namespace
}  // namespace engine
