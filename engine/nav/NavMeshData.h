#pragma once
// A built navigation mesh as bytes: what buildNavMesh produces, the cache stores and NavMesh
// loads. Native byte order (cache files are local to a machine).
//
// Layout: u32 magic "SNAV", u32 format version, u32 Detour tile version, u32 tile count,
// f32 origin[3], f32 tile width, f32 tile depth, i32 max tiles, i32 max polygons per tile,
// u32 reserved; then per tile u32 size and the Detour tile data padded to 4 bytes; then a u64
// 64-bit FNV-1a of every byte before it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class NavMeshData {
public:
    static constexpr std::uint32_t kMagic = 0x564E4153;  // "SNAV" read as little-endian
    static constexpr std::uint32_t kFormatVersion = 1;

    NavMeshData() = default;

    // Checks the layout, the checksum and every tile's internal indices, so that a damaged or
    // hostile blob never reaches Detour. On failure returns nothing and sets *error to one line.
    static std::optional<NavMeshData> fromBytes(std::vector<std::uint8_t> bytes,
                                                std::string* error = nullptr);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    // An empty blob means "no mesh" (nothing walkable was found).
    bool empty() const { return bytes_.empty(); }

    friend bool operator==(const NavMeshData&, const NavMeshData&) = default;

private:
    friend class NavMeshDataAccess;  // the builder and the loader (detail/NavDetour.h)
    explicit NavMeshData(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    std::vector<std::uint8_t> bytes_;
};

}  // namespace engine
