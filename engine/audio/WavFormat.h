#pragma once
// Internal to engine/audio: the canonical 16-bit PCM WAV header, shared by clip export and the
// loopback output file.

#include <array>
#include <cstdint>

namespace engine::wav {

inline constexpr std::size_t kHeaderSize = 44;

// RIFF/WAVE header for `dataBytes` bytes of 16-bit PCM that follow it.
inline std::array<std::uint8_t, kHeaderSize> header16(int channels, int sampleRate,
                                                      std::uint32_t dataBytes) {
    std::array<std::uint8_t, kHeaderSize> h{};
    std::size_t at = 0;
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) h[at++] = static_cast<std::uint8_t>(t[i]);
    };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at++] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    auto u16 = [&](std::uint16_t v) {
        h[at++] = static_cast<std::uint8_t>(v);
        h[at++] = static_cast<std::uint8_t>(v >> 8);
    };
    const auto blockAlign = static_cast<std::uint16_t>(channels * 2);
    tag("RIFF");
    u32(36u + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // WAVE_FORMAT_PCM
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(sampleRate));
    u32(static_cast<std::uint32_t>(sampleRate) * blockAlign);
    u16(blockAlign);
    u16(16);
    tag("data");
    u32(dataBytes);
    return h;
}

}  // namespace engine::wav
