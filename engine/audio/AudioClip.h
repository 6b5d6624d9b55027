#pragma once
// A sound in memory: 16-bit PCM, mono or stereo, interleaved. Clips are immutable and shared
// (std::shared_ptr<const AudioClip>) by every source that plays them; the audio system uploads a
// clip to the sound device the first time it is played and frees that copy once the clip is gone.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip;

// The outcome of loading or building a clip: the clip, or one line naming the source and what is
// wrong with it ("assets/audio/x.wav: 8-bit samples are not supported (16-bit PCM only)").
struct AudioClipResult {
    std::shared_ptr<const AudioClip> clip;
    std::string error;

    bool ok() const { return clip != nullptr; }
    explicit operator bool() const { return ok(); }
};

class AudioClip {
public:
    // Reads a RIFF/WAVE file holding 16-bit PCM (WAVE_FORMAT_PCM or EXTENSIBLE with PCM data),
    // one or two channels, at any rate from 1 Hz to 384 kHz. The clip is named after the file's
    // stem ("sounds/rifle_shot.wav" gives "rifle_shot").
    static AudioClipResult loadWav(const std::string& path);
    // The same from bytes in memory; `name` names the clip and appears in errors.
    static AudioClipResult fromWavBytes(std::span<const std::uint8_t> bytes, std::string name);
    // A clip from samples (synthesised sounds). `samples` is interleaved; its size must be a
    // non-zero multiple of `channels`.
    static AudioClipResult fromSamples(std::string name, std::vector<std::int16_t> samples,
                                       int channels, int sampleRate);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    // Sample frames (samples per channel).
    std::size_t frameCount() const { return samples_.size() / static_cast<std::size_t>(channels_); }
    // Seconds at pitch 1.
    double length() const { return static_cast<double>(frameCount()) / sampleRate_; }
    std::span<const std::int16_t> samples() const { return samples_; }
    // Unique within the process; the audio system keys its device buffers on it.
    std::uint64_t id() const { return id_; }

    // The clip as a canonical 44-byte-header WAV file.
    std::vector<std::uint8_t> toWavBytes() const;
    // Writes toWavBytes() to `path`. On failure returns false and, if given, sets `error`.
    bool writeWav(const std::string& path, std::string* error = nullptr) const;

    // Use the factories above; the constructor is public only for std::make_shared.
    class Token {
        Token() = default;
        friend class AudioClip;
    };
    AudioClip(Token, std::string name, std::vector<std::int16_t> samples, int channels,
              int sampleRate);

private:
    static AudioClipResult decodeWav(std::span<const std::uint8_t> bytes, std::string name,
                                     const std::string& label);

    std::string name_;
    std::vector<std::int16_t> samples_;
    int channels_;
    int sampleRate_;
    std::uint64_t id_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace engine
