// Settings-store latency on the calling thread: a durable write through our store against the
// same upsert through bare SQLite with the same pragmas (automatic checkpoint at its default, and
// off with no checkpoints at all), plus reads. Each write is timed on its own so that the tail
// (the checkpoint's fsync) shows: median, p99, p99.9 and worst, in microseconds.
//
// "Burst" writes back to back: the worst case for checkpoints running beside the writer, which
// cannot catch up until the writer pauses. "Paced" writes once per 16 ms frame, still far more
// often than a game writes settings, and shows the steady state (run once: it takes 16 s each).

#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdlib.h>
#include "bench/common/BenchMain.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/prefs/SettingsStore.h"

namespace {

using Clock = std::chrono::steady_clock;
// Also given to Iterations() at registration, so the reserve in timeWrites and the count printed
// in the table's caption hold only while the two agree.
constexpr int kBurstWrites = 30000;
// Few samples for a tail: p99.9 of 1000 writes is the second-worst one, while 30000 burst writes
// leave 30 samples above it.
constexpr int kPacedWrites = 1000;
constexpr auto kPace = std::chrono::milliseconds(16);

class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sortie-bench-prefs-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer itself, so the pattern must be writable and path_
        // is taken from it only afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~TempDir() {
        // The error_code overload does not throw on a filesystem error, which would end the
        // program from inside a destructor; a failed removal is ignored.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct Latency {
    double p50 = 0, p99 = 0, p999 = 0, max = 0;
};
// Every repetition of every run, by name: the table shows the median over repetitions.
std::map<std::string, std::vector<Latency>>& results() {
    // Built on first use and kept until exit, since it must outlive the separate benchmark calls
    // that add to it. The map's order is also the table's row order.
    static std::map<std::string, std::vector<Latency>> r;
    return r;
}

// Nearest-rank percentile of an ascending, non-empty list: the result is a measured sample, never
// an interpolation. For 1000 samples and p = 0.99, ceil(990) - 1 picks index 989, the 990th
// smallest.
double percentile(const std::vector<double>& sorted, double p) {
    const auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size()))) - 1;
    return sorted[std::min(i, sorted.size() - 1)];
}

// Takes the samples by value because it sorts them in place. The figures go both to the library's
// counters for this run and to results() for the closing table. At least one sample is needed, as
// back() reads the last.
void report(benchmark::State& state, std::vector<double> us, const std::string& name) {
    std::sort(us.begin(), us.end());
    Latency l{percentile(us, 0.5), percentile(us, 0.99), percentile(us, 0.999), us.back()};
    state.counters["p50_us"] = l.p50;
    state.counters["p99_us"] = l.p99;
    state.counters["p999_us"] = l.p999;
    state.counters["max_us"] = l.max;
    results()[name].push_back(l);
}

// Runs the benchmark loop around write and reports the samples under name. The clock is read right
// before and after the call, so storing the sample and sleeping stay out of the latencies. State's
// own timer runs alongside and covers the whole iteration unless paused.
template <typename Write>
void timeWrites(benchmark::State& state, const std::string& name, bool paced, Write&& write) {
    std::vector<double> us;
    us.reserve(paced ? kPacedWrites : kBurstWrites);
    // Counts up from 1, so no write repeats the value already stored under the key.
    std::int32_t value = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        write(++value);
        const auto t1 = Clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        if (paced) {
            // Keeps the 16 ms sleep out of the library's own time per iteration; the sample above
            // is already taken.
            state.PauseTiming();
            std::this_thread::sleep_for(kPace);
            state.ResumeTiming();
        }
    }
    report(state, std::move(us), name);
}

void storeWrite(benchmark::State& state, bool paced) {
    // Declared before the store so that it is destroyed after it: the store is gone before its
    // directory is removed.
    TempDir dir;
    engine::SettingsStore store;
    // Returning before timeWrites means a failed run adds nothing to results(), and printTable
    // then has no row or ratio for it.
    if (!store.open(dir.path())) {
        state.SkipWithError("cannot open the store");
        return;
    }
    timeWrites(state, paced ? "store paced" : "store burst", paced,
               [&](std::int32_t v) { store.setInt("Coins", v); });
}

// The same table and upsert as the store, on one connection.
void rawWrite(benchmark::State& state, bool autocheckpoint, bool paced) {
    TempDir dir;
    sqlite3* db = nullptr;
    sqlite3_open((dir.path() / "raw.db").c_str(), &db);
    // In WAL mode with synchronous=NORMAL a commit appends to the log without an fsync; syncing is
    // left to checkpoints. That is why the automatic checkpoint setting decides how the tail
    // looks.
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT, "
                 "WITHOUT ROWID;",
                 nullptr, nullptr, nullptr);
    // Zero turns automatic checkpoints off for this connection, so the log grows for the whole run
    // and no timed write pays for a checkpoint.
    if (!autocheckpoint)
        sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0;", nullptr, nullptr, nullptr);
    // Prepared once and reused, so the timings hold binding, stepping and resetting but no SQL
    // parsing.
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v3(db,
                       "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                       -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    // printTable looks these names up by their exact text, as in "raw sqlite, autocheckpoint off
    // burst"; change both together.
    const std::string name = std::string("raw sqlite, autocheckpoint ") +
                             (autocheckpoint ? "on" : "off") + (paced ? " paced" : " burst");
    timeWrites(state, name, paced, [&](std::int32_t v) {
        // 5 is the byte length of the key. SQLITE_STATIC lets SQLite keep the pointer without
        // copying, which a string literal's lifetime allows.
        sqlite3_bind_text(upsert, 1, "Coins", 5, SQLITE_STATIC);
        sqlite3_bind_int(upsert, 2, v);
        // No transaction is open, so each step commits by itself, and an automatic checkpoint that
        // falls due runs inside this call.
        if (sqlite3_step(upsert) != SQLITE_DONE) std::abort();
        // A statement that has been stepped must be reset before it can take new bindings on the
        // next write.
        sqlite3_reset(upsert);
    });
    // Finalized first, because sqlite3_close refuses a connection that still has statements.
    // Closing the last connection may checkpoint the log, but that falls after the timing.
    sqlite3_finalize(upsert);
    sqlite3_close(db);
}

void BM_StoreWriteBurst(benchmark::State& s) {
    storeWrite(s, false);
}
void BM_RawWriteAutoCheckpointBurst(benchmark::State& s) {
    rawWrite(s, true, false);
}
void BM_RawWriteNoCheckpointBurst(benchmark::State& s) {
    rawWrite(s, false, false);
}
void BM_StoreWritePaced(benchmark::State& s) {
    storeWrite(s, true);
}
void BM_RawWriteAutoCheckpointPaced(benchmark::State& s) {
    rawWrite(s, true, true);
}
void BM_RawWriteNoCheckpointPaced(benchmark::State& s) {
    rawWrite(s, false, true);
}

// With a fixed iteration count the function is called once per repetition, so each repetition adds
// exactly one Latency to results(). The burst runs set no repetitions and take the command line's.
BENCHMARK(BM_StoreWriteBurst)->Iterations(kBurstWrites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawWriteAutoCheckpointBurst)->Iterations(kBurstWrites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawWriteNoCheckpointBurst)->Iterations(kBurstWrites)->Unit(benchmark::kMicrosecond);
// Repetitions(1) on the benchmark takes precedence over the flag that main adds.
BENCHMARK(BM_StoreWritePaced)
    ->Iterations(kPacedWrites)
    ->Repetitions(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawWriteAutoCheckpointPaced)
    ->Iterations(kPacedWrites)
    ->Repetitions(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawWriteNoCheckpointPaced)
    ->Iterations(kPacedWrites)
    ->Repetitions(1)
    ->Unit(benchmark::kMicrosecond);

// Reads come from memory: a store holding the game's ~40 keys.
struct ReadFixture {
    // Must stay ahead of the store: members are destroyed in reverse order, so the directory goes
    // last.
    TempDir dir;
    engine::SettingsStore store;
    ReadFixture() {
        store.open(dir.path());
        for (int i = 0; i < 13; ++i) store.setInt("GunBought" + std::to_string(i), 1);
        for (int i = 1; i <= 4; ++i)
            store.setInt("Completed_Level_Of_Episode" + std::to_string(i), i);
        for (const char* k :
             {"Coins", "Selected_Level", "Selected_Gun", "GunEquipped", "AutoFire", "Grenades",
              "Talent", "FirstTimeInstall", "FirstInstall", "RewardNumber"})
            store.setInt(k, 7);
        store.setString("Selected_Episode", "Episode2");
        store.setString("LastRewardOpen", "638400000000000000");
    }
};

void BM_StoreReadInt(benchmark::State& state) {
    ReadFixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.store.getInt("Completed_Level_Of_Episode3"));
}
void BM_StoreReadString(benchmark::State& state) {
    ReadFixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.store.getString("Selected_Episode"));
}
void BM_StoreReadMissing(benchmark::State& state) {
    ReadFixture f;
    // The fixture never writes this key, so this times a lookup that finds nothing.
    for (auto _ : state) benchmark::DoNotOptimize(f.store.getInt("Game Type"));
}
// The reads leave the iteration count to the library and never call report(), so they show in its
// output but not in the closing table.
BENCHMARK(BM_StoreReadInt);
BENCHMARK(BM_StoreReadString);
BENCHMARK(BM_StoreReadMissing);

// Takes each percentile's median separately, so the three may come from different runs. The
// maximum is the worst over all runs, not a median.
Latency medianOf(std::vector<Latency> runs) {
    auto mid = [&](double Latency::*field) {
        std::vector<double> v;
        for (const Latency& l : runs) v.push_back(l.*field);
        std::sort(v.begin(), v.end());
        // The middle of three runs is index 1; an even count takes the upper of the two middle
        // values.
        return v[v.size() / 2];
    };
    Latency out{mid(&Latency::p50), mid(&Latency::p99), mid(&Latency::p999), 0};
    for (const Latency& l : runs) out.max = std::max(out.max, l.max);
    return out;
}

void printTable() {
    // Nothing was recorded, for instance when a filter selected only the reads.
    if (results().empty()) return;
    std::map<std::string, Latency> r;
    std::size_t reps = 0;
    for (const auto& [name, runs] : results()) {
        r[name] = medianOf(runs);
        reps = std::max(reps, runs.size());
    }
    std::printf(
        "\nwrite latency on the calling thread in us (burst: %d writes, median of %zu runs, max of "
        "all;"
        " paced: %d writes, one run)\n",
        kBurstWrites, reps, kPacedWrites);
    std::printf("%-40s %9s %9s %9s %9s\n", "", "p50", "p99", "p99.9", "max");
    for (const auto& [name, l] : r)
        std::printf("%-40s %9.1f %9.1f %9.1f %9.1f\n", name.c_str(), l.p50, l.p99, l.p999, l.max);
    for (const char* mode : {"burst", "paced"}) {
        const auto store = r.find(std::string("store ") + mode);
        const auto off = r.find(std::string("raw sqlite, autocheckpoint off ") + mode);
        const auto on = r.find(std::string("raw sqlite, autocheckpoint on ") + mode);
        // A ratio needs all three runs of the mode; a filtered or failed one drops the line.
        if (store == r.end() || off == r.end() || on == r.end()) continue;
        std::printf("%s: store median / raw median = %.2f (autocheckpoint off), %.2f (on)\n", mode,
                    store->second.p50 / off->second.p50, store->second.p50 / on->second.p50);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Other work on the machine moves single runs a lot: by default repeat, interleaved.
    std::vector<char*> args(argv, argv + argc);
    bool repetitionsGiven = false;
    for (char* a : args)
        repetitionsGiven |= std::string_view(a).starts_with("--benchmark_repetitions");
    // The argument list holds bare pointers into these two strings, so they must live until the
    // benchmarks have run.
    std::string reps = "--benchmark_repetitions=3";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (!repetitionsGiven) {
        args.push_back(reps.data());
        args.push_back(interleave.data());
    }
    // Restores the null that ends argv by convention; argc below leaves it out of the count.
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    const int status = sortie_bench::main(argc, argv);
    // Has to follow the run, which is what fills results().
    printTable();
    return status;
}
