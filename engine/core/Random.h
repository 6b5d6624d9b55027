#pragma once
// The game's seeded random generator (one per process; `--seed` and scenarios reseed it).

#include <cstdint>

namespace engine {

class Random {
public:
    static void seed(std::uint64_t seed);
    // Uniform in [0, 1], both ends included.
    static float value();
    // Uniform in [min, max], both ends included.
    static float range(float min, float max);
    // Uniform in [min, max): max excluded; returns min when max <= min.
    static int range(int min, int max);
    static std::uint32_t nextU32();
};

}  // namespace engine
