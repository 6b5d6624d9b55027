#pragma once
// Helpers shared by the audio tests: synthetic clips, loudness measures, log capture.

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "tests/support/TestSupport.h"

namespace engine::testing {

// A mono sine clip, `amplitude` of full scale.
inline AudioClipPtr sineClip(std::string name, double seconds, int rate = 44100,
                             double freq = 500.0, double amplitude = 0.5) {
    const auto n = static_cast<std::size_t>(std::lround(seconds * rate));
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<std::int16_t>(
            std::lround(amplitude * 32767.0 * std::sin(6.283185307179586 * freq * i / rate)));
    return AudioClip::fromSamples(std::move(name), std::move(s), 1, rate).clip;
}

// RMS of one channel (0 left, 1 right) or of both (-1) of an interleaved stereo mix.
inline double rms(std::span<const float> stereo, int channel = -1) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < stereo.size(); ++i) {
        if (channel >= 0 && static_cast<int>(i % 2) != channel) continue;
        sum += double(stereo[i]) * stereo[i];
        ++n;
    }
    return n ? std::sqrt(sum / n) : 0.0;
}

// Collects log lines at or above Warning while alive.
struct LogCapture : testsupport::LogLines {
    LogCapture() : LogLines(Options{.minimum = LogLevel::Warning}) {}
};

}  // namespace engine::testing
