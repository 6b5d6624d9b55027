#pragma once
// Where the player's files live (settings.db, sortie.log). The first that is set wins:
//   1. --data-dir VALUE from the command line (the app passes it in),
//   2. $SORTIE_DATA_DIR,
//   3. $XDG_DATA_HOME/sortie,
//   4. $HOME/.local/share/sortie (HOME from the password database when the variable is unset).
// Empty values count as unset. A relative XDG_DATA_HOME is ignored, as the XDG rules say; a
// relative --data-dir or SORTIE_DATA_DIR is taken from the working directory.

#include <filesystem>
#include <optional>
#include <string_view>

namespace engine {

struct DataDirChoice {
    std::filesystem::path path;  // absolute; empty when nothing applies
    std::string_view source;     // "--data-dir", "SORTIE_DATA_DIR", "XDG_DATA_HOME", "HOME" or ""
};

class DataDir {
public:
    // Picks the directory without touching the file system.
    static DataDirChoice choose(std::string_view commandLineValue = {});
    // choose(), then creates the directory. On failure logs one error naming the directory and
    // where it came from, and returns nothing.
    static std::optional<std::filesystem::path> resolve(std::string_view commandLineValue = {});
};

}  // namespace engine
