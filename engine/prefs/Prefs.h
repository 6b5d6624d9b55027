#pragma once
// Game code's door to the settings store: the four operations on the store the running game
// opened. With no store open, reads give 0 or "" and writes are dropped (with one log line).

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class SettingsStore;

class Prefs {
public:
    static std::int32_t GetInt(std::string_view key);
    static void SetInt(std::string_view key, std::int32_t value);
    static std::string GetString(std::string_view key);
    static void SetString(std::string_view key, std::string_view value);

    // The store behind the four operations (null to detach).
    static void use(SettingsStore* store);
    static SettingsStore* current();
};

}  // namespace engine
