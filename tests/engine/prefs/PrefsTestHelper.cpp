// Runs one settings-store scenario in its own process and reports on standard output.
//   count DIR     writes an increasing counter forever, one line per value after its write returned
//   readonly DIR  (drops root rights first) opens a store it cannot write and tries to write
//   fulldisk DIR  writes while the file-size limit makes every file write fail, then recovers
//   fullbatch DIR a purchase (two writes in one group) while writes fail, then dies at once
//   fullquit DIR  writes while writes fail and quits before they work again
//   fullstart DIR opens a store while no file can grow (as on a full disk), reads and writes
// Log lines are reported as "log <level> <text>".

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/SettingsStore.h"

namespace {

std::vector<std::string> gLog;

void say(const std::string& line) {
    const std::string out = line + "\n";
    // One write per line: the parent may kill us at any moment and must see whole lines.
    if (::write(STDOUT_FILENO, out.data(), out.size()) != static_cast<ssize_t>(out.size()))
        _exit(3);
}

void flushLog() {
    for (const std::string& line : gLog) say("log " + line);
    gLog.clear();
}

int count(const char* dir) {
    engine::SettingsStore::Options options;
    options.checkpointEveryWrites = 4;  // so that kills also land in the middle of checkpoints
    options.checkpointDelay = std::chrono::milliseconds(2);
    engine::SettingsStore store;
    if (!store.open(dir, options)) return 2;
    std::int32_t value = store.getInt("Counter");
    for (;;) {
        ++value;
        store.setInt("Counter", value);
        store.setString("CounterText", std::to_string(value));
        say(std::to_string(value));
    }
}

int readOnly(const char* dir) {
    if (::geteuid() == 0) {
        // Root writes anyway; become "nobody" so that file permissions apply for real.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            say("skip cannot drop root rights");
            return 0;
        }
    }
    engine::SettingsStore store;
    const bool persistent = store.open(dir);
    say("persistent " + std::to_string(persistent ? 1 : 0));
    say("Coins " + std::to_string(store.getInt("Coins")));
    say("Name " + store.getString("Name"));
    for (int i = 0; i < 3; ++i) store.setInt("Coins", 777 + i);
    store.setString("Name", "changed");
    say("Coins " + std::to_string(store.getInt("Coins")));
    say("Name " + store.getString("Name"));
    store.close();
    flushLog();
    return 0;
}

int fullDisk(const char* dir) {
    engine::SettingsStore store;
    if (!store.open(dir)) return 2;
    store.setInt("Coins", 1);

    ::signal(SIGXFSZ,
             SIG_IGN);  // a write past the limit then fails with EFBIG instead of killing us
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tight = saved;
    tight.rlim_cur = 1;
    if (::setrlimit(RLIMIT_FSIZE, &tight) != 0) return 4;
    store.setInt("Coins", 2);
    store.setString("Name", "full");
    store.setInt("Coins", 3);
    say("Coins " + std::to_string(store.getInt("Coins")));
    say("Name " + store.getString("Name"));
    if (::setrlimit(RLIMIT_FSIZE, &saved) != 0) return 4;

    store.setInt("Other", 5);
    store.close();
    flushLog();
    return 0;
}

bool limitFileSize(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

int fullBatch(const char* dir) {
    engine::SettingsStore store;
    if (!store.open(dir)) return 2;
    store.setInt("Coins", 5000);
    if (!limitFileSize(1)) return 4;
    store.beginBatch();
    store.setInt("GunBought3", 1);
    store.setInt("Coins", store.getInt("Coins") - 1200);
    say("saved " + std::to_string(store.endBatch() ? 1 : 0));
    say("Coins " + std::to_string(store.getInt("Coins")));
    flushLog();
    _exit(0);  // killed before saving works again
}

int fullQuit(const char* dir) {
    engine::SettingsStore store;
    if (!store.open(dir)) return 2;
    if (!limitFileSize(1)) return 4;
    store.setInt("Coins", 2);
    store.setString("Name", "full");
    store.close();
    flushLog();
    return 0;
}

int fullStart(const char* dir) {
    if (!limitFileSize(1)) return 4;
    engine::SettingsStore store;
    const bool persistent = store.open(dir);
    say("persistent " + std::to_string(persistent ? 1 : 0));
    say("Coins " + std::to_string(store.getInt("Coins")));
    say("Name " + store.getString("Name"));
    store.setInt("Coins", 9);
    say("Coins " + std::to_string(store.getInt("Coins")));
    store.close();
    flushLog();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: prefs_test_helper count|readonly|fulldisk DIR\n");
        return 1;
    }
    engine::Log::addSink([](engine::LogLevel level, std::string_view line) {
        gLog.push_back(std::string(engine::logLevelName(level)) + " " + std::string(line));
        if (level == engine::LogLevel::Error)
            std::fprintf(stderr, "helper: %.*s\n", static_cast<int>(line.size()), line.data());
    });
    const std::string mode = argv[1];
    if (mode == "count") return count(argv[2]);
    if (mode == "readonly") return readOnly(argv[2]);
    if (mode == "fulldisk") return fullDisk(argv[2]);
    if (mode == "fullbatch") return fullBatch(argv[2]);
    if (mode == "fullquit") return fullQuit(argv[2]);
    if (mode == "fullstart") return fullStart(argv[2]);
    std::fprintf(stderr, "prefs_test_helper: unknown mode %s\n", argv[1]);
    return 1;
}
