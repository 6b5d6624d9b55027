#pragma once
// The game's sound clips, made procedurally: every clip is a fixed recipe of oscillators,
// filtered noise and envelopes driven by a seeded generator, so a rebuild gives the same sounds.

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

inline constexpr int kSampleRate = 22050;  // mono 16-bit: small files, enough for game effects

struct Clip {
    std::string name;         // file stem under assets/audio
    std::string description;  // one line for the README
    bool loop = false;        // made to loop seamlessly
    std::vector<std::int16_t> samples;
};

// Every clip of the game, in a fixed order.
std::vector<Clip> makeAllClips();

}  // namespace synth
