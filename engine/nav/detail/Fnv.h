/*
 * Keeps a running 64-bit state that bytes() advances one byte at a time; the typed methods feed
 * it, and value() can be read midway without ending the hash.
 */
#pragma once
// 64-bit FNV-1a, for cache keys and blob checksums. Floats hash by value (-0 as 0).

#include <bit>
#include <cstddef>
#include <cstdint>

namespace engine::nav_detail {

class Fnv1a64 {
public:
    static constexpr std::uint64_t kOffset = 0xcbf29ce484222325ull;
    static constexpr std::uint64_t kPrime = 0x100000001b3ull;

    // Consecutive calls hash like one call over the joined bytes, so boundaries between fields
    // leave no trace.
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        std::uint64_t h = value_;
        for (std::size_t i = 0; i < size; ++i) {
            h ^= p[i];
            h *= kPrime;
        }
        value_ = h;
    }
    // Bytes go in as they lie in memory, so results depend on the machine's byte order.
    void u32(std::uint32_t v) { bytes(&v, sizeof v); }
    void u64(std::uint64_t v) { bytes(&v, sizeof v); }
    void i32(std::int32_t v) { bytes(&v, sizeof v); }
    void f32(float v) { u32(std::bit_cast<std::uint32_t>(v == 0.0f ? 0.0f : v)); }

    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = kOffset;
};

inline std::uint64_t fnv1a64(const void* data, std::size_t size) {
    Fnv1a64 h;
    h.bytes(data, size);
    return h.value();
}

}  // namespace engine::nav_detail
