/*
 * Builds immutable clips from 16-bit samples or from the bytes of a WAV file, and writes them back
 * out as WAV. loadWav reads a whole file and fromWavBytes takes bytes already in memory; both
 * continue in decodeWav, which walks the chunks, checks the format and converts the data. That
 * path ends in fromSamples, where the clip is constructed, so its limits on channels, rate and
 * frame size hold for decoded and synthesised sounds alike. A rejected input comes back as a null
 * clip with one line of text, not as an exception.
 */
#include "engine/audio/AudioClip.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "engine/audio/WavFormat.h"

namespace engine {
namespace {

// Checked for both decoded and synthesised clips; it also keeps a file's unsigned 32-bit rate
// small enough to convert to int.
constexpr int kMaxSampleRate = 384000;

// The increment comes before the return, so the first id is 1 and 0 is not handed out at the
// start. The counter is atomic so that clips built on different threads still get distinct ids.
std::uint64_t nextClipId() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// Little-endian, whatever the host's byte order: bytes 44 AC give 0xAC44, which is 44100. There is
// no bounds check, so the caller must know that at + 1 lies inside the span.
std::uint16_t readU16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t readU32(std::span<const std::uint8_t> b, std::size_t at) {
    // Each byte is widened to 32 bits before its shift; left as an int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Compares exactly four bytes, so `tag` needs four characters (hence the trailing space in "fmt ")
// and the span needs four bytes from `at`.
bool tagIs(std::span<const std::uint8_t> b, std::size_t at, std::string_view tag) {
    return std::memcmp(b.data() + at, tag.data(), 4) == 0;
}

// Chunk ids come from the file: keep them printable in messages.
std::string printableTag(std::span<const std::uint8_t> b, std::size_t at) {
    std::string s;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto c = static_cast<char>(b[at + i]);
        s += (b[at + i] >= 0x20 && b[at + i] < 0x7f) ? c : '?';
    }
    return s;
}

AudioClipResult failure(const std::string& name, const std::string& what) {
    return {nullptr, name + ": " + what};
}

struct Format {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
};

// Names what is wrong with a format we do not play, or returns an empty string.
std::string formatProblem(const Format& f) {
    // The tag is tested before the bit depth, so that 32-bit float data is reported as float and
    // not merely as an unsupported width.
    constexpr std::uint16_t kPcm = 1;
    constexpr std::uint16_t kFloat = 3;
    if (f.tag == kFloat)
        return std::to_string(f.bits) + "-bit float samples are not supported (16-bit PCM only)";
    if (f.tag != kPcm) {
        // Six characters such as 0x0055 plus the terminator fit in the eight bytes.
        char buf[8];
        std::snprintf(buf, sizeof buf, "0x%04x", f.tag);
        return std::string("compressed sample format ") + buf +
               " is not supported (16-bit PCM only)";
    }
    if (f.bits != 16)
        return std::to_string(f.bits) + "-bit samples are not supported (16-bit PCM only)";
    if (f.channels == 0 || f.channels > 2)
        return std::to_string(f.channels) + " channels are not supported (mono or stereo only)";
    if (f.rate == 0 || f.rate > kMaxSampleRate)
        return "sample rate " + std::to_string(f.rate) + " Hz is out of range (1.." +
               std::to_string(kMaxSampleRate) + ")";
    // 2 for mono, 4 for stereo. Passing this check also means the block align is not zero, which
    // decodeWav relies on when it divides by it.
    if (f.blockAlign != f.channels * 2)
        return "block align " + std::to_string(f.blockAlign) + " does not match " +
               std::to_string(f.channels) + " channel(s) of 16-bit samples";
    return {};
}

}  // namespace

AudioClip::AudioClip(Token, std::string name, std::vector<std::int16_t> samples, int channels,
                     int sampleRate)
    : name_(std::move(name)),
      samples_(std::move(samples)),
      channels_(channels),
      sampleRate_(sampleRate),
      id_(nextClipId()) {}

AudioClipResult AudioClip::fromSamples(std::string name, std::vector<std::int16_t> samples,
                                       int channels, int sampleRate) {
    if (channels != 1 && channels != 2)
        return failure(
            name, std::to_string(channels) + " channels are not supported (mono or stereo only)");
    if (sampleRate <= 0 || sampleRate > kMaxSampleRate)
        return failure(name, "sample rate " + std::to_string(sampleRate) +
                                 " Hz is out of range (1.." + std::to_string(kMaxSampleRate) + ")");
    if (samples.empty()) return failure(name, "no samples");
    // Five samples in two channels would leave half a frame, which frameCount() would silently
    // round away.
    if (samples.size() % static_cast<std::size_t>(channels) != 0)
        return failure(name, std::to_string(samples.size()) + " samples do not make whole " +
                                 std::to_string(channels) + "-channel frames");
    auto clip =
        std::make_shared<const AudioClip>(Token{}, name, std::move(samples), channels, sampleRate);
    return {std::move(clip), {}};
}

AudioClipResult AudioClip::fromWavBytes(std::span<const std::uint8_t> bytes, std::string name) {
    // Copied before `name` is moved from in the call below; here the clip's name and the error
    // label are the same text.
    std::string label = name;
    return decodeWav(bytes, std::move(name), label);
}

// `label` names the source in errors (the path for files), `name` becomes the clip's name.
AudioClipResult AudioClip::decodeWav(std::span<const std::uint8_t> b, std::string name,
                                     const std::string& label) {
    // Twelve bytes hold the RIFF tag, a size and the WAVE tag. The size at offset 4 is not
    // consulted; the limits come from the bytes really present.
    if (b.size() < 12)
        return failure(label, "too short for a WAV file (" + std::to_string(b.size()) + " bytes)");
    if (!tagIs(b, 0, "RIFF") || !tagIs(b, 8, "WAVE"))
        return failure(label, "not a WAV file (no RIFF/WAVE header)");

    bool haveFormat = false;
    Format fmt;
    bool haveData = false;
    std::size_t dataAt = 0;
    std::uint32_t dataBytes = 0;

    std::size_t at = 12;
    // Runs while a whole eight-byte chunk header is left, and stops once both chunks are found, in
    // either order. Whatever follows them is not examined.
    while (at + 8 <= b.size() && !(haveFormat && haveData)) {
        const std::uint32_t len = readU32(b, at + 4);
        const std::size_t body = at + 8;
        // Cannot wrap below zero, because the loop condition guarantees that body is at most
        // b.size().
        const std::size_t available = b.size() - body;
        if (tagIs(b, at, "fmt ")) {
            // Sixteen bytes reach just past the last field read below, the bit depth at offset 14.
            // Both length checks must come before the reads, which do not check bounds themselves.
            if (len < 16)
                return failure(label, "fmt chunk too short (" + std::to_string(len) + " bytes)");
            if (len > available) return failure(label, "fmt chunk runs past the end of the file");
            fmt.tag = readU16(b, body);
            fmt.channels = readU16(b, body + 2);
            fmt.rate = readU32(b, body + 4);
            fmt.blockAlign = readU16(b, body + 12);
            fmt.bits = readU16(b, body + 14);
            // WAVE_FORMAT_EXTENSIBLE: the real format is the first two bytes of the sub-format
            // GUID.
            if (fmt.tag == 0xFFFE && len >= 40) fmt.tag = readU16(b, body + 24);
            haveFormat = true;
        } else if (tagIs(b, at, "data")) {
            if (len > available)
                return failure(label, "data chunk truncated: it declares " + std::to_string(len) +
                                          " bytes but the file holds " + std::to_string(available));
            haveData = true;
            // Only the position is noted here, since the format may still follow; the samples are
            // converted after the loop.
            dataAt = body;
            dataBytes = len;
        } else if (len > available) {
            return failure(label,
                           "chunk '" + printableTag(b, at) + "' runs past the end of the file");
        }
        // A body at 20 with length 5 puts the next header at 26. When the pad byte is missing at
        // the end of the file, `at` lands one past the size and the loop simply ends.
        at = body + len + (len & 1u);  // chunks are padded to even sizes
    }

    if (!haveFormat) return failure(label, "no fmt chunk");
    // Comes before the check for missing data, so a file lacking a data chunk but also in an
    // unsupported format is reported for its format.
    if (const std::string problem = formatProblem(fmt); !problem.empty())
        return failure(label, problem);
    if (!haveData) return failure(label, "no data chunk");
    if (dataBytes == 0) return failure(label, "data chunk holds no samples");
    // For stereo, 10 bytes leave a remainder of 2 over 4-byte frames and are refused.
    if (dataBytes % fmt.blockAlign != 0)
        return failure(label, "data chunk size " + std::to_string(dataBytes) +
                                  " is not a whole number of " + std::to_string(fmt.blockAlign) +
                                  "-byte frames");

    // Two bytes per sample: 8 bytes of stereo data become 4 samples, or 2 frames.
    std::vector<std::int16_t> samples(dataBytes / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(readU16(b, dataAt + 2 * i));
    return fromSamples(std::move(name), std::move(samples), fmt.channels,
                       static_cast<int>(fmt.rate));
}

AudioClipResult AudioClip::loadWav(const std::string& path) {
    std::error_code ec;
    // The error_code overload reports trouble through `ec` instead of throwing, so a bad path
    // becomes an ordinary failure result.
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return failure(path, "cannot open: no such file");
    // Some platforms let a stream open a directory and fail only on reading, so this is ruled out
    // first.
    if (!std::filesystem::is_regular_file(status))
        return failure(path, "cannot open: not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return failure(path, std::string("cannot open: ") + std::strerror(errno));
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    if (in.bad()) return failure(path, "read error");

    // The clip is named by the file's stem, while errors carry the full path.
    return decodeWav(bytes, std::filesystem::path(path).stem().string(), path);
}

std::vector<std::uint8_t> AudioClip::toWavBytes() const {
    const auto dataBytes = static_cast<std::uint32_t>(samples_.size() * 2);
    const auto header = wav::header16(channels_, sampleRate_, dataBytes);
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.reserve(header.size() + dataBytes);
    for (const std::int16_t s : samples_) {
        // Going through unsigned keeps the bit pattern: -2 becomes 0xFFFE and is written as FE,
        // then FF, the order readU16 expects.
        const auto u = static_cast<std::uint16_t>(s);
        out.push_back(static_cast<std::uint8_t>(u));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return out;
}

bool AudioClip::writeWav(const std::string& path, std::string* error) const {
    const std::vector<std::uint8_t> bytes = toWavBytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered. A write that fails only then sets the stream's fail
    // state, which the next check catches; without the close it would go unnoticed.
    if (out) out.close();
    if (!out) {
        if (error) *error = path + ": cannot write: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace engine
