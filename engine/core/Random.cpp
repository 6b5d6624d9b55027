/*
 * Keeps one process-wide generator and derives floats and ints from its 32-bit output. Every draw
 * advances the same state, so the number and order of draws decide what later callers get for a
 * given seed.
 */
#include "engine/core/Random.h"

namespace engine {
namespace {

// xoshiro128** seeded through splitmix64: small, fast and the same on every platform.
struct Generator {
    std::uint32_t s[4];

    void seed(std::uint64_t seed) {
        for (std::uint32_t& word : s) {
            seed += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = static_cast<std::uint32_t>((z ^ (z >> 31)) >> 16);
        }
        // From an all-zero state next() would return 0 for ever, since xor, shift, rotate and
        // multiply all keep zero.
        if ((s[0] | s[1] | s[2] | s[3]) == 0) s[0] = 1;
    }

    static std::uint32_t rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

    std::uint32_t next() {
        const std::uint32_t result = rotl(s[1] * 5, 7) * 9;
        const std::uint32_t t = s[1] << 9;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 11);
        return result;
    }
};

Generator& generator() {
    static Generator g = [] {
        Generator gen{};
        // A fixed seed makes runs repeatable even when nothing calls Random::seed.
        gen.seed(1);
        return gen;
    }();
    return g;
}

}  // namespace

void Random::seed(std::uint64_t seed) { generator().seed(seed); }

std::uint32_t Random::nextU32() { return generator().next(); }

float Random::value() {
    // 24 random bits over 2^24 - 1 steps: both 0 and 1 can come out.
    return static_cast<float>(nextU32() >> 8) / static_cast<float>((1u << 24) - 1u);
}

float Random::range(float min, float max) { return min + (max - min) * value(); }

int Random::range(int min, int max) {
    if (max <= min) return min;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Multiply and shift keep the offset below span: for range(10, 14) span is 4, and a draw of
    // 0x80000000 gives 2^33 >> 32 = 2, so 12.
    return static_cast<int>(min + static_cast<std::int64_t>((static_cast<std::uint64_t>(nextU32()) * span) >> 32));
}

}  // namespace engine
