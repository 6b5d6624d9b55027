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

    // The writes of one operation, saved together or not at all, and before the operation
    // returns:
    //     {
    //         Prefs::Batch purchase;
    //         Prefs::SetInt("GunBought3", 1);
    //         Prefs::SetInt("Coins", coins - price);
    //     }  // both are in the file here
    // Reads inside see the new values. Leaving the scope by an exception undoes the writes.
    // Batches nest: the outermost one saves.
    class Batch {
    public:
        Batch();   // on the store in use now
        ~Batch();  // commit() unless ended already
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        // Ends the group now and saves it: true when it is in the file (a failure is logged,
        // and the values hold for the run, to be saved together once saving works).
        bool commit();
        // Ends the group now and undoes its writes.
        void cancel();

    private:
        SettingsStore* store_;
        int uncaught_;
        bool open_;
    };

    // The store behind the four operations (null to detach).
    static void use(SettingsStore* store);
    static SettingsStore* current();
};

}  // namespace engine
