/*
 * Converts between a live Detour mesh and the flat byte blob that NavMeshData holds.
 * serializeNavMesh writes a header, the occupied tiles and a checksum; parseNavMeshBytes reads the
 * same fields back at fixed offsets and has validateTile check each tile's counts and indices.
 * fromBytes and createDetourMesh both go through that parser. Writer and parser share one layout,
 * so a field added, moved or resized in one must change in the other, along with kHeaderBytes.
 */
#include "engine/nav/NavMeshData.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/nav/detail/Fnv.h"
#include "engine/nav/detail/NavDetour.h"

namespace engine {
namespace nav_detail {
namespace {

// Twelve 4-byte fields: three identifiers, the tile count, three origin floats, two tile sizes,
// two limits and a reserved word, 12 * 4 = 48.
constexpr std::size_t kHeaderBytes = 48;
constexpr std::size_t kTrailerBytes = 8;
constexpr int kMaxCount = 1 << 24;  // far above anything a tile holds; keeps size sums small

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
std::size_t align4(std::size_t x) {
    return (x + 3) & ~std::size_t{3};
}

// Copies the value out instead of casting the pointer, since the offset need not be aligned for T.
// No bounds are checked; the caller must know that offset + sizeof(T) lies inside the buffer.
template <class T>
T readAt(const std::uint8_t* p, std::size_t offset) {
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

// p must not point into out, because the resize may move the storage before the copy.
void appendBytes(std::vector<std::uint8_t>& out, const void* p, std::size_t size) {
    const std::size_t at = out.size();
    out.resize(at + size);
    std::memcpy(out.data() + at, p, size);
}

template <class T>
void append(std::vector<std::uint8_t>& out, const T& v) {
    appendBytes(out, &v, sizeof v);
}

// Counts the doublings of 1 needed to reach v: 1 gives 0 and 5 gives 3. Above 2^31 p would shift
// to 0 and the loop would not end, so callers must bound v first.
int bitsFor(unsigned int v) {
    // Detour sizes its reference fields as ilog2(nextPow2(v)).
    unsigned int p = 1;
    int bits = 0;
    while (p < v) {
        p <<= 1;
        ++bits;
    }
    return bits;
}

bool finite3(const float* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Everything Detour's addTile and the queries index with, checked against the tile's own counts.
bool validateTile(const std::uint8_t* data, std::size_t size, std::string& why) {
    if (size < sizeof(dtMeshHeader)) {
        why = "is shorter than a tile header";
        return false;
    }
    const auto h = readAt<dtMeshHeader>(data, 0);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) {
        why = "is not Detour tile data of version " + std::to_string(DT_NAVMESH_VERSION);
        return false;
    }
    // Counts are checked before any arithmetic, since a negative one cast to size_t below would
    // become a huge size.
    for (int count : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount,
                      h.detailVertCount, h.detailTriCount, h.bvNodeCount, h.offMeshConCount}) {
        if (count < 0 || count > kMaxCount) {
            why = "has a count out of range";
            return false;
        }
    }
    if (h.polyCount < 1 || h.vertCount < 3 || h.maxLinkCount < 1 ||
        h.detailMeshCount != h.polyCount || h.offMeshBase != h.polyCount) {
        why = "has inconsistent polygon counts";
        return false;
    }
    if (h.offMeshConCount != 0) {
        why = "has off-mesh connections, which this format does not use";
        return false;
    }
    if (!finite3(h.bmin) || !finite3(h.bmax) || !std::isfinite(h.bvQuantFactor)) {
        why = "has non-finite bounds";
        return false;
    }
    // Recomputes each section's size in the order Detour lays them out. Once the sum equals size,
    // the section offsets below lie inside the buffer, and what remains to check is the values
    // stored in the tile.
    const std::size_t headerSize = align4(sizeof(dtMeshHeader));
    const std::size_t vertsSize = align4(sizeof(float) * 3 * std::size_t(h.vertCount));
    const std::size_t polysSize = align4(sizeof(dtPoly) * std::size_t(h.polyCount));
    const std::size_t linksSize = align4(sizeof(dtLink) * std::size_t(h.maxLinkCount));
    const std::size_t detailMeshesSize =
        align4(sizeof(dtPolyDetail) * std::size_t(h.detailMeshCount));
    const std::size_t detailVertsSize = align4(sizeof(float) * 3 * std::size_t(h.detailVertCount));
    const std::size_t detailTrisSize = align4(4 * std::size_t(h.detailTriCount));
    const std::size_t bvSize = align4(sizeof(dtBVNode) * std::size_t(h.bvNodeCount));
    const std::size_t expected = headerSize + vertsSize + polysSize + linksSize + detailMeshesSize +
                                 detailVertsSize + detailTrisSize + bvSize;
    if (expected != size) {
        why = "has " + std::to_string(size) + " bytes where its counts need " +
              std::to_string(expected);
        return false;
    }
    const std::size_t vertsOff = headerSize;
    const std::size_t polysOff = vertsOff + vertsSize;
    // The link section is stepped over without looking at its contents, as addTile builds the link
    // list itself.
    const std::size_t detailMeshesOff = polysOff + polysSize + linksSize;
    const std::size_t detailVertsOff = detailMeshesOff + detailMeshesSize;
    const std::size_t detailTrisOff = detailVertsOff + detailVertsSize;
    const std::size_t bvOff = detailTrisOff + detailTrisSize;

    for (int i = 0; i < h.vertCount; ++i) {
        const auto v = readAt<std::array<float, 3>>(data, vertsOff + std::size_t(i) * 12);
        if (!finite3(v.data())) {
            why = "has a non-finite vertex";
            return false;
        }
    }
    for (int i = 0; i < h.detailVertCount; ++i) {
        const auto v = readAt<std::array<float, 3>>(data, detailVertsOff + std::size_t(i) * 12);
        if (!finite3(v.data())) {
            why = "has a non-finite detail vertex";
            return false;
        }
    }
    for (int i = 0; i < h.polyCount; ++i) {
        const auto poly = readAt<dtPoly>(data, polysOff + sizeof(dtPoly) * std::size_t(i));
        // The vertex count is bounded first because verts and neis are arrays of
        // DT_VERTS_PER_POLYGON entries that the loop below walks.
        if (poly.getType() != DT_POLYTYPE_GROUND || poly.vertCount < 3 ||
            poly.vertCount > DT_VERTS_PER_POLYGON) {
            why = "has a malformed polygon " + std::to_string(i);
            return false;
        }
        for (int j = 0; j < poly.vertCount; ++j) {
            const unsigned nei = poly.neis[j];
            // A neighbour is stored as index + 1, with 0 for none and DT_EXT_LINK marking an edge
            // to another tile. With 10 polygons, 10 means polygon 9 and passes, while 11 is
            // refused.
            const bool badNeighbour =
                nei != 0 && (nei & DT_EXT_LINK) == 0 && int(nei) - 1 >= h.polyCount;
            if (poly.verts[j] >= h.vertCount || badNeighbour) {
                why = "has polygon " + std::to_string(i) + " indexing past its tile";
                return false;
            }
        }
        const auto detail =
            readAt<dtPolyDetail>(data, detailMeshesOff + sizeof(dtPolyDetail) * std::size_t(i));
        if (std::size_t(detail.vertBase) + detail.vertCount > std::size_t(h.detailVertCount) ||
            std::size_t(detail.triBase) + detail.triCount > std::size_t(h.detailTriCount)) {
            why = "has detail mesh " + std::to_string(i) + " indexing past its tile";
            return false;
        }
        // Detail triangles number the polygon's own corners first, then its extra detail vertices:
        // 4 corners and 2 extras allow 0 to 5. The fourth byte of a triangle holds flags, so k
        // stops at 3.
        const int limit = poly.vertCount + detail.vertCount;
        for (unsigned t = 0; t < detail.triCount; ++t) {
            const std::size_t off = detailTrisOff + (std::size_t(detail.triBase) + t) * 4;
            for (int k = 0; k < 3; ++k) {
                if (data[off + std::size_t(k)] >= limit) {
                    why = "has detail triangle of polygon " + std::to_string(i) +
                          " indexing past its mesh";
                    return false;
                }
            }
        }
    }
    for (int i = 0; i < h.bvNodeCount; ++i) {
        const auto node = readAt<dtBVNode>(data, bvOff + sizeof(dtBVNode) * std::size_t(i));
        // A leaf holds a polygon index; a negative value is the number of nodes to skip when the
        // box misses. In a tree of 5 nodes, node 2 may hold -3, which lands on the end, but not
        // -4. INT32_MIN is refused first because it cannot be negated.
        const bool bad = node.i >= 0
                             ? node.i >= h.polyCount
                             : (node.i == INT32_MIN || i + std::int64_t(-node.i) > h.bvNodeCount);
        if (bad) {
            why = "has a malformed bounding-volume tree";
            return false;
        }
    }
    return true;
}

}  // namespace

// A polygon passes with the walk flag set; the zero exclude mask lets no other flag bar it.
dtQueryFilter walkFilter() {
    dtQueryFilter filter;
    filter.setIncludeFlags(kPolyFlagWalk);
    filter.setExcludeFlags(0);
    return filter;
}

// Records each tile as an offset and size into bytes, not as a copy, so the result is useful only
// beside the same bytes. A failure at a later tile leaves out partly filled; use it only when this
// returns true.
bool parseNavMeshBytes(const std::vector<std::uint8_t>& bytes, ParsedNavMesh& out,
                       std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "navigation mesh data " + why;
        return false;
    };
    if (bytes.size() < kHeaderBytes + kTrailerBytes)
        return fail("is too short (" + std::to_string(bytes.size()) + " bytes)");
    const std::uint8_t* p = bytes.data();
    if (readAt<std::uint32_t>(p, 0) != NavMeshData::kMagic) return fail("has a wrong magic number");
    if (readAt<std::uint32_t>(p, 4) != NavMeshData::kFormatVersion)
        return fail("has an unknown format version");
    if (readAt<std::uint32_t>(p, 8) != std::uint32_t(DT_NAVMESH_VERSION))
        return fail("was built for another Detour tile version");
    const std::size_t end = bytes.size() - kTrailerBytes;
    if (readAt<std::uint64_t>(p, end) != fnv1a64(p, end)) return fail("fails its checksum");

    const std::uint32_t tileCount = readAt<std::uint32_t>(p, 12);
    dtNavMeshParams params{};
    for (int i = 0; i < 3; ++i) params.orig[i] = readAt<float>(p, 16 + 4 * std::size_t(i));
    params.tileWidth = readAt<float>(p, 28);
    params.tileHeight = readAt<float>(p, 32);
    params.maxTiles = readAt<std::int32_t>(p, 36);
    params.maxPolys = readAt<std::int32_t>(p, 40);
    // Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
    if (!finite3(params.orig) || !(params.tileWidth > 0.0f) || !(params.tileHeight > 0.0f) ||
        !std::isfinite(params.tileWidth) || !std::isfinite(params.tileHeight))
        return fail("has a malformed tile grid");
    // A 32-bit polygon reference holds tile bits, polygon bits and a salt of at least 10 bits,
    // which leaves 22. 100 tiles (7 bits) with 20000 polygons (15 bits) fit; 40000 polygons (16
    // bits) do not. The range tests run first and keep bitsFor within its limit.
    if (params.maxTiles < 1 || params.maxPolys < 1 || params.maxTiles > kMaxCount ||
        params.maxPolys > kMaxCount ||
        bitsFor(unsigned(params.maxTiles)) + bitsFor(unsigned(params.maxPolys)) > 22)
        return fail("has tile or polygon limits Detour cannot address");
    if (tileCount == 0 || tileCount > std::uint32_t(params.maxTiles))
        return fail("has a bad tile count");

    out.params = params;
    out.tiles.clear();
    std::size_t off = kHeaderBytes;
    for (std::uint32_t t = 0; t < tileCount; ++t) {
        if (off + 4 > end) return fail("is truncated at tile " + std::to_string(t));
        const std::size_t size = readAt<std::uint32_t>(p, off);
        off += 4;
        // The test above ensures off <= end, so the subtraction cannot wrap.
        if (size > end - off) return fail("is truncated at tile " + std::to_string(t));
        std::string why;
        if (!validateTile(p + off, size, why)) return fail("tile " + std::to_string(t) + " " + why);
        if (readAt<dtMeshHeader>(p + off, 0).polyCount > params.maxPolys)
            return fail("tile " + std::to_string(t) + " has more polygons than the mesh allows");
        out.tiles.emplace_back(off, size);
        off += align4(size);
    }
    if (off != end) return fail("has trailing bytes");
    return true;
}

// Both loops must skip the same slots, or the header's tile count would disagree with what
// follows. A mesh without tiles still gives a blob, but parseNavMeshBytes refuses its zero count.
std::vector<std::uint8_t> serializeNavMesh(const dtNavMesh& mesh) {
    const dtNavMeshParams* params = mesh.getParams();
    std::uint32_t tileCount = 0;
    std::size_t total = kHeaderBytes + kTrailerBytes;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        if (!tile || !tile->header || tile->dataSize <= 0) continue;
        ++tileCount;
        total += 4 + align4(std::size_t(tile->dataSize));
    }
    std::vector<std::uint8_t> out;
    out.reserve(total);
    append(out, NavMeshData::kMagic);
    append(out, NavMeshData::kFormatVersion);
    append(out, std::uint32_t(DT_NAVMESH_VERSION));
    append(out, tileCount);
    for (float f : params->orig) append(out, f);
    append(out, params->tileWidth);
    append(out, params->tileHeight);
    append(out, std::int32_t(params->maxTiles));
    append(out, std::int32_t(params->maxPolys));
    append(out, std::uint32_t(0));
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        if (!tile || !tile->header || tile->dataSize <= 0) continue;
        append(out, std::uint32_t(tile->dataSize));
        appendBytes(out, tile->data, std::size_t(tile->dataSize));
        // Padding the whole buffer pads the tile too, since the tile's size field began at a
        // multiple of 4. The stored size stays the unpadded one.
        out.resize(align4(out.size()), 0);
    }
    append(out, fnv1a64(out.data(), out.size()));
    return out;
}

NavMeshPtr createDetourMesh(const std::vector<std::uint8_t>& bytes, std::string* error) {
    ParsedNavMesh parsed;
    if (!parseNavMeshBytes(bytes, parsed, error)) return nullptr;
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(&parsed.params))) {
        if (error) *error = "navigation mesh: Detour could not create the mesh";
        return nullptr;
    }
    for (const auto& [offset, size] : parsed.tiles) {
        // DT_TILE_FREE_DATA hands the block to Detour, so each tile needs its own dtAlloc copy.
        // Ownership passes only when addTile succeeds; a refused block is freed here.
        auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        if (!data) {
            if (error) *error = "navigation mesh: out of memory";
            return nullptr;
        }
        std::memcpy(data, bytes.data() + offset, size);
        if (dtStatusFailed(mesh->addTile(data, int(size), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            if (error) *error = "navigation mesh: Detour rejected a tile (two tiles at one place?)";
            return nullptr;
        }
    }
    return mesh;
}

}  // namespace nav_detail

std::optional<NavMeshData> NavMeshData::fromBytes(std::vector<std::uint8_t> bytes,
                                                  std::string* error) {
    // The parse result is dropped once it has served as the check, and the bytes are moved after
    // that. An empty vector fails as too short, although a default-constructed NavMeshData is
    // empty.
    nav_detail::ParsedNavMesh parsed;
    if (!nav_detail::parseNavMeshBytes(bytes, parsed, error)) return std::nullopt;
    return NavMeshData(std::move(bytes));
}

}  // namespace engine
