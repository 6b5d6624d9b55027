/*
 * Checks that WAV bytes turn into audio clips with the right format and samples, and that bad
 * input fails with an error saying what is wrong. A WavFields value goes through build(), which
 * lays out the bytes, and those go to the clip parser directly or by way of a file on disk. Since
 * the defaults describe a valid mono 16-bit file, a test changes only the fields it is about. The
 * last test starts from raw samples instead and sends a clip out to WAV bytes and back.
 */
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as RIFF stores its numbers: 0xFFFE becomes FE FF. The casts keep just the lowest
// eight bits of each shifted value.
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Same byte order as put16, by shifts rather than a memory copy, so the host's endianness plays no
// part: 22050 (0x5622) becomes 22 56 00 00.
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Copies exactly four characters and no terminator, so a shorter tag has to be filled with spaces,
// as in "fmt ".
void putTag(Bytes& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}

// Builds WAV files field by field so each test can break exactly one thing.
struct WavFields {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 22050;
    std::uint16_t bits = 16;
    int blockAlign = -1;  // -1: channels * bits / 8
    // Declared size of the fmt chunk. Values above 16 add zero bytes, but a smaller value does not
    // remove fields: with 14 the header says 14 while 16 bytes are still written. Ignored when
    // `extensible` is set.
    std::uint32_t fmtLength = 16;
    bool extensible = false;  // tag 0xFFFE with `tag` as the sub-format
    std::vector<std::int16_t> samples{100, -200, 300, -400};
    bool withFormat = true;
    bool withData = true;
    std::int64_t declaredDataBytes = -1;  // -1: the real size
    // Bytes dropped from the end of the finished file. The size fields are already written by then
    // and keep describing the uncut file.
    std::size_t cutFromEnd = 0;
    // Copied in as it stands, so it must bring its own chunk headers and padding.
    Bytes before;  // chunks placed between fmt and data
    const char* riff = "RIFF";
    const char* wave = "WAVE";
};

// The body is assembled first because the RIFF header needs its size, which counts the WAVE tag
// but not the 8 header bytes. With the defaults the body is 4 + 24 + 16 = 44 bytes and the file
// 52.
Bytes build(const WavFields& s) {
    Bytes body;
    putTag(body, s.wave);
    if (s.withFormat) {
        putTag(body, "fmt ");
        const std::uint32_t len = s.extensible ? 40 : s.fmtLength;
        put32(body, len);
        const std::size_t start = body.size();
        // Bytes per frame: 2 for 16-bit mono, 4 for 16-bit stereo. The division is integral, so
        // 4-bit mono gives 0.
        const auto align =
            static_cast<std::uint16_t>(s.blockAlign >= 0 ? s.blockAlign : s.channels * s.bits / 8);
        put16(body, s.extensible ? 0xFFFE : s.tag);
        put16(body, s.channels);
        put32(body, s.rate);
        put32(body, s.rate * align);
        put16(body, align);
        put16(body, s.bits);
        // The extension brings the 16 basic bytes to the declared 40: a 2-byte size field, then
        // the 22 bytes it announces (2 valid bits, 4 channel mask, 16 GUID).
        if (s.extensible) {
            put16(body, 22);
            put16(body, s.bits);
            put32(body, 0);      // channel mask
            put16(body, s.tag);  // sub-format GUID, first two bytes
            for (int i = 0; i < 14; ++i) body.push_back(0);
        }
        while (body.size() - start < len) body.push_back(0);
    }
    body.insert(body.end(), s.before.begin(), s.before.end());
    if (s.withData) {
        putTag(body, "data");
        // Samples take two bytes each whatever `bits` says, so cases with another depth must
        // choose a sample count that still fills whole frames.
        const auto real = static_cast<std::uint32_t>(s.samples.size() * 2);
        put32(body,
              s.declaredDataBytes >= 0 ? static_cast<std::uint32_t>(s.declaredDataBytes) : real);
        for (std::int16_t v : s.samples) put16(body, static_cast<std::uint16_t>(v));
    }
    Bytes out;
    putTag(out, s.riff);
    put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    // The clamp keeps the unsigned subtraction from wrapping: cutting more than the file holds
    // leaves it empty.
    out.resize(out.size() - std::min(s.cutFromEnd, out.size()));
    return out;
}

// `length` goes into the header, while the payload gets the larger of `length` and `padTo`.
// chunk("junk", 3, 4) declares 3 bytes but writes 4, the last being the pad byte RIFF wants after
// an odd-sized chunk.
Bytes chunk(const char* tag, std::size_t length, std::size_t padTo = 0) {
    Bytes b;
    putTag(b, tag);
    put32(b, static_cast<std::uint32_t>(length));
    b.resize(b.size() + std::max(length, padTo), 0x55);
    return b;
}

TEST(AudioClip, ReadsPcm16WavVariants) {
    struct Case {
        const char* what;
        WavFields fields;
        int channels;
        int rate;
    };
    WavFields stereo;
    stereo.channels = 2;
    stereo.rate = 44100;
    WavFields withChunks;  // an odd-sized chunk (padded) and a LIST before the data
    withChunks.rate = 48000;
    withChunks.before = chunk("junk", 3, 4);
    const Bytes list = chunk("LIST", 10);
    // LIST comes after the odd chunk on purpose: a reader that forgot the pad byte would look for
    // this header one byte too early.
    withChunks.before.insert(withChunks.before.end(), list.begin(), list.end());
    WavFields extensible;
    extensible.extensible = true;
    extensible.rate = 11025;
    WavFields longFormat;  // fmt chunk with the 2-byte cbSize extension
    longFormat.fmtLength = 18;
    const Case cases[] = {{"mono", WavFields{}, 1, 22050},
                          {"stereo", stereo, 2, 44100},
                          {"extra chunks", withChunks, 1, 48000},
                          {"extensible PCM", extensible, 1, 11025},
                          {"18-byte fmt", longFormat, 1, 22050}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AudioClipResult r = AudioClip::fromWavBytes(build(c.fields), "clip");
        // The clip is dereferenced below, so a failed parse has to end the test here; the
        // remaining cases then do not run.
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(r.clip->name(), "clip");
        EXPECT_EQ(r.clip->channels(), c.channels);
        EXPECT_EQ(r.clip->sampleRate(), c.rate);
        // All cases keep the four default samples, which make four mono frames or two stereo ones.
        EXPECT_EQ(r.clip->frameCount(), 4u / c.channels);
        EXPECT_DOUBLE_EQ(r.clip->length(), (4.0 / c.channels) / c.rate);
        EXPECT_EQ(std::vector<std::int16_t>(r.clip->samples().begin(), r.clip->samples().end()),
                  c.fields.samples);
    }
}

// Each case applies one change to fresh defaults and must produce an error that starts with the
// clip's name and contains the expected text. Some changes also adjust the samples, so that the
// data size does not become a second fault.
TEST(AudioClip, RejectsMalformedAndUnsupportedWav) {
    struct Case {
        const char* what;
        std::function<void(WavFields&)> change;
        const char* expected;  // part of the error
    };
    const Case cases[] = {
        {"not RIFF", [](WavFields& s) { s.riff = "RIFX"; }, "not a WAV file"},
        {"not WAVE", [](WavFields& s) { s.wave = "AVI "; }, "not a WAV file"},
        {"8-bit",
         [](WavFields& s) {
             s.bits = 8;
             s.samples = {1, 2};
         },
         "8-bit samples are not supported"},
        {"24-bit",
         [](WavFields& s) {
             s.bits = 24;
             // Three 16-bit samples are 6 bytes, exactly two 3-byte frames, which leaves the bit
             // depth as the only thing to reject.
             s.samples = {1, 2, 3};
         },
         "24-bit samples are not supported"},
        {"float",
         [](WavFields& s) {
             s.tag = 3;
             s.bits = 32;
         },
         "32-bit float samples are not supported"},
        {"extensible float",
         [](WavFields& s) {
             s.extensible = true;
             s.tag = 3;
             s.bits = 32;
         },
         "float samples"},
        {"ADPCM",
         [](WavFields& s) {
             s.tag = 2;
             s.bits = 4;
         },
         "compressed sample format 0x0002"},
        {"no channels", [](WavFields& s) { s.channels = 0; }, "0 channels are not supported"},
        {"5.1",
         [](WavFields& s) {
             s.channels = 6;
             // Twelve samples are 24 bytes, two whole 12-byte frames, so only the channel count is
             // at fault.
             s.samples.resize(12);
         },
         "6 channels are not supported"},
        {"rate 0", [](WavFields& s) { s.rate = 0; }, "sample rate 0 Hz is out of range"},
        {"bad block align", [](WavFields& s) { s.blockAlign = 3; }, "block align 3"},
        {"fmt too short", [](WavFields& s) { s.fmtLength = 14; }, "fmt chunk too short"},
        {"no fmt", [](WavFields& s) { s.withFormat = false; }, "no fmt chunk"},
        {"no data", [](WavFields& s) { s.withData = false; }, "no data chunk"},
        {"empty data", [](WavFields& s) { s.samples.clear(); }, "holds no samples"},
        {"truncated data", [](WavFields& s) { s.cutFromEnd = 3; },
         "data chunk truncated: it declares 8 bytes but the file holds 5"},
        {"data size lies", [](WavFields& s) { s.declaredDataBytes = 1000; },
         "data chunk truncated"},
        {"partial frame",
         [](WavFields& s) {
             s.channels = 2;
             // Six bytes of data against 4-byte stereo frames: one and a half frames.
             s.samples = {1, 2, 3};
         },
         "not a whole number of 4-byte frames"},
        {"chunk past end",
         [](WavFields& s) {
             s.withData = false;
             s.before = chunk("LIST", 100);
             // Keeps the 8-byte header and 12 of the 100 declared payload bytes. The data chunk is
             // left out above so that nothing follows to make up the missing length.
             s.before.resize(20);
         },
         "chunk 'LIST' runs past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WavFields fields;
        c.change(fields);
        const AudioClipResult r = AudioClip::fromWavBytes(build(fields), "bad.wav");
        EXPECT_FALSE(r);
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(r.error.rfind("bad.wav: ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
    }
    const Bytes whole = build(WavFields{});
    // RIFF tag, size and WAVE tag take 12 bytes; 11 is the longest input that cannot hold them.
    for (const std::size_t size : {0, 4, 11}) {
        const Bytes tiny(whole.begin(), whole.begin() + static_cast<long>(size));
        EXPECT_NE(AudioClip::fromWavBytes(tiny, "tiny").error.find("too short for a WAV file"),
                  std::string::npos);
    }
}

TEST(AudioClip, FileErrorsNameThePath) {
    const auto dir = std::filesystem::path(SORTIE_BINARY_DIR) / "audio-clip-test";
    std::filesystem::create_directories(dir);
    const std::string good = (dir / "rifle_shot.wav").string();
    const std::string bad = (dir / "broken.wav").string();
    {
        WavFields fields;
        const Bytes b = build(fields);
        // The stream is a temporary, destroyed at the end of the statement, so the file is flushed
        // and closed before loadWav opens it.
        std::ofstream(good, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
        fields.bits = 8;
        const Bytes c = build(fields);
        std::ofstream(bad, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.data()), static_cast<long>(c.size()));
    }
    const AudioClipResult ok = AudioClip::loadWav(good);
    ASSERT_TRUE(ok) << ok.error;
    // A loaded clip is named after the file, without directory or extension, whereas errors carry
    // the full path.
    EXPECT_EQ(ok.clip->name(), "rifle_shot");

    EXPECT_EQ(AudioClip::loadWav(bad).error,
              bad + ": 8-bit samples are not supported (16-bit PCM only)");
    const std::string missing = (dir / "missing.wav").string();
    EXPECT_EQ(AudioClip::loadWav(missing).error, missing + ": cannot open: no such file");
    EXPECT_EQ(AudioClip::loadWav(dir.string()).error,
              dir.string() + ": cannot open: not a regular file");
}

TEST(AudioClip, FromSamplesChecksItsArgumentsAndRoundTripsThroughWav) {
    // Three samples in 3 channels form one whole frame, so the channel count alone can cause this
    // error.
    EXPECT_NE(AudioClip::fromSamples("x", {1, 2, 3}, 3, 22050).error.find("3 channels"),
              std::string::npos);
    EXPECT_NE(AudioClip::fromSamples("x", {1, 2}, 1, 0).error.find("sample rate 0 Hz"),
              std::string::npos);
    EXPECT_NE(AudioClip::fromSamples("x", {}, 1, 22050).error.find("no samples"),
              std::string::npos);
    EXPECT_NE(AudioClip::fromSamples("x", {1, 2, 3}, 2, 22050).error.find("whole 2-channel frames"),
              std::string::npos);

    // Covers both ends of the 16-bit range, where a scaling or sign mistake in the round trip
    // would show. Six interleaved samples make three stereo frames.
    const AudioClipResult made =
        AudioClip::fromSamples("tone", {0, 32767, -32768, 5, -5, 12}, 2, 32000);
    ASSERT_TRUE(made) << made.error;
    EXPECT_EQ(made.clip->frameCount(), 3u);
    const AudioClipResult back = AudioClip::fromWavBytes(made.clip->toWavBytes(), "tone");
    ASSERT_TRUE(back) << back.error;
    EXPECT_EQ(back.clip->channels(), 2);
    EXPECT_EQ(back.clip->sampleRate(), 32000);
    EXPECT_TRUE(std::equal(back.clip->samples().begin(), back.clip->samples().end(),
                           made.clip->samples().begin(), made.clip->samples().end()));
    // Name and samples are the same in both clips, yet the ids must differ: an id stands for one
    // clip object, not for its contents.
    EXPECT_NE(back.clip->id(), made.clip->id());
}

}  // namespace
}  // namespace engine
