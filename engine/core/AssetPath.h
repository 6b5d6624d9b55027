#pragma once
// Paths that scene data names (prefabs, sound clips, meshes, animator controllers) are relative
// to the assets folder and must stay inside it: a scene or prefab from a mod must not make the
// game open /etc/passwd, read ../outside.prefab.json, grow without bound on /dev/zero or block on
// a FIFO. Every loader of such a path goes through here.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// No asset of ours comes near this; a larger file is refused rather than read.
inline constexpr std::uintmax_t kMaxAssetBytes = 64u * 1024u * 1024u;

// The file an asset path names under `assetsRoot`, or nothing with `error` saying why: an empty
// path, an absolute one, one that leaves the folder (by "..", or by a link that points out of
// it). Only the spelling and links already on disk are looked at; the file need not exist. An
// empty `assetsRoot` (tools and tests that name files directly) takes the path as it is.
std::optional<std::filesystem::path> resolveAssetPath(const std::filesystem::path& assetsRoot,
                                                      std::string_view assetPath,
                                                      std::string& error);

// Reads a whole file that must be a regular file of at most `maxBytes`. It is opened without
// blocking (a FIFO or device never stalls the caller) and checked after opening, so what is
// read is what was checked. False with `error` ("not found", "not a regular file", ...).
bool readRegularFile(const std::filesystem::path& file, std::string& text, std::string& error,
                     std::uintmax_t maxBytes = kMaxAssetBytes);

// resolveAssetPath, then the file must be there, regular and at most `maxBytes`: for loaders that
// open the file themselves (sound clips, meshes, controllers).
std::optional<std::filesystem::path> findAssetFile(const std::filesystem::path& assetsRoot,
                                                   std::string_view assetPath, std::string& error,
                                                   std::uintmax_t maxBytes = kMaxAssetBytes);

// Both: an asset path's file, read.
bool readAssetFile(const std::filesystem::path& assetsRoot, std::string_view assetPath,
                   std::string& text, std::string& error, std::uintmax_t maxBytes = kMaxAssetBytes);

}  // namespace engine
