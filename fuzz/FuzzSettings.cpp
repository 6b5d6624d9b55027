// The settings store's keys and values: whatever is written (any bytes, empty keys, NULs,
// invalid UTF-8, extreme ints) reads back the same, from memory and after the store is reopened.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <variant>

#include "engine/prefs/SettingsStore.h"

namespace {

// Removed when the fuzzer exits.
struct TempStore {
    std::filesystem::path dir;
    ~TempStore() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

std::filesystem::path dataDir() {
    static const TempStore store{[] {
        // Memory-backed when the machine has it: each input opens, writes and reopens a store.
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::filesystem::path d = base / ("sortie-fuzz-settings-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }()};
    return store.dir;
}

// Input: records of [op][key length][key][value...]. op & 1: a string of the next length byte's
// bytes, else a 4-byte int.
struct Reader {
    const std::uint8_t* p;
    const std::uint8_t* end;
    bool take(std::size_t n) const { return static_cast<std::size_t>(end - p) >= n; }
    std::string bytes(std::size_t n) {
        n = std::min(n, static_cast<std::size_t>(end - p));
        std::string s(reinterpret_cast<const char*>(p), n);
        p += n;
        return s;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Stored = std::variant<std::int32_t, std::string>;
    std::map<std::string, Stored> expected;
    {
        engine::SettingsStore store;
        store.open(dataDir());
        store.clear();
        Reader r{data, data + size};
        while (r.take(2)) {
            const std::uint8_t op = *r.p++;
            const std::string key = r.bytes(*r.p++);
            if (op & 1) {
                const std::size_t n = r.take(1) ? *r.p++ : 0;
                const std::string value = r.bytes(n);
                store.setString(key, value);
                expected[key] = value;
            } else {
                std::int32_t value = 0;
                const std::string raw = r.bytes(4);
                std::memcpy(&value, raw.data(), raw.size());
                store.setInt(key, value);
                expected[key] = value;
            }
        }
        for (const auto& [key, value] : expected) {
            if (const auto* i = std::get_if<std::int32_t>(&value)) {
                if (store.getInt(key) != *i) __builtin_trap();
            } else if (store.getString(key) != std::get<std::string>(value)) {
                __builtin_trap();
            }
        }
    }
    engine::SettingsStore reopened;
    reopened.open(dataDir());
    for (const auto& [key, value] : expected) {
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            if (reopened.getInt(key) != *i) __builtin_trap();
        } else if (reopened.getString(key) != std::get<std::string>(value)) {
            __builtin_trap();
        }
    }
    if (reopened.size() != expected.size()) __builtin_trap();
    return 0;
}
