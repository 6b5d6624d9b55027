/*
 * Checks the settings store within one process: what reads return after writes, clears and undone
 * groups, what a reopened store finds, and what happens to damaged, foreign or unusable paths. One
 * parameterized fixture runs the same checks on a store with a file and on one in memory. An open
 * store holds its file exclusively, so a test closes or destroys one store before it opens the
 * directory again. To tell what has reached the file from what only memory holds, the group tests
 * read a copy of the files through fileInt.
 */
#include "engine/prefs/SettingsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <memory>
#include <optional>
#include <stdexcept>

#include "PrefsTestSupport.h"
#include "engine/prefs/Prefs.h"

namespace {

using engine::SettingsStore;
using prefs_test::LogCapture;
using prefs_test::TempDir;

// The explicit length keeps all three bytes; built from the literal alone, the string would end at
// the NUL and be just "a".
const std::string kNulString("a\0b", 3);
// Longer than the 4096-byte page that makeCorruptStore counts on, so in a file this value cannot
// fit on one page.
const std::string kLongString(10000, 'x');

// The same contract holds with and without a file behind the store.
class SettingsStoreContract : public ::testing::TestWithParam<bool> {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no contract test runs on a
    // store with the wrong backing.
    void SetUp() override {
        if (GetParam()) {
            ASSERT_TRUE(store.open(dir.path()));
            ASSERT_TRUE(store.isPersistent());
        } else {
            store.openInMemory();
            ASSERT_FALSE(store.isPersistent());
        }
    }
    // Declared before the store on purpose: members are destroyed in reverse order, so the store
    // closes its file before the directory goes. Tests with local variables keep the same order.
    TempDir dir;
    SettingsStore store;
};

// Reads do not create entries: the size is still 0 after three lookups. A stored 0 and a missing
// key look the same to getInt, and only size() tells them apart.
TEST_P(SettingsStoreContract, MissingKeysReadAsZeroAndEmpty) {
    EXPECT_EQ(store.getInt("Coins"), 0);
    EXPECT_EQ(store.getString("Selected_Episode"), "");
    EXPECT_EQ(store.getInt(""), 0);
    EXPECT_EQ(store.size(), 0u);
}

// Everything is written before anything is read, so a write that disturbed another key would show.
// The last string is a number too large for 32 bits, which therefore has to be kept as text.
TEST_P(SettingsStoreContract, IntsAndStringsRoundTrip) {
    const std::pair<const char*, std::int32_t> ints[] = {
        {"Zero", 0}, {"Minus", -1}, {"Min", INT32_MIN}, {"Max", INT32_MAX}, {"Coins", 125400}};
    const std::pair<const char*, std::string> strings[] = {
        {"Empty", ""},       {"Episode", "Episode3"}, {"Utf8", "\xC3\xA9t\xC3\xA9 \xE2\x9C\x93"},
        {"Nul", kNulString}, {"Long", kLongString},   {"LastRewardOpen", "638400000000000000"}};
    for (const auto& [k, v] : ints) store.setInt(k, v);
    for (const auto& [k, v] : strings) store.setString(k, v);
    for (const auto& [k, v] : ints) EXPECT_EQ(store.getInt(k), v) << k;
    for (const auto& [k, v] : strings) EXPECT_EQ(store.getString(k), v) << k;
    // 5 ints and 6 strings make 11 entries; the zero and the empty string count like the rest.
    EXPECT_EQ(store.size(), std::size(ints) + std::size(strings));
}

// Four keys that differ only in case or a trailing space must stay four entries, and "Coin" must
// not match as a prefix of "Coins".
TEST_P(SettingsStoreContract, KeysAreCaseSensitiveAndExact) {
    store.setInt("Coins", 1);
    store.setInt("coins", 2);
    store.setInt("COINS", 3);
    store.setInt("Coins ", 4);
    EXPECT_EQ(store.getInt("Coins"), 1);
    EXPECT_EQ(store.getInt("coins"), 2);
    EXPECT_EQ(store.getInt("COINS"), 3);
    EXPECT_EQ(store.getInt("Coins "), 4);
    EXPECT_EQ(store.getInt("Coin"), 0);
}

// Asking for the other type gives that type's default, as for a missing key. The size of 1 at the
// end shows that a change of type replaces the entry and does not add a second one.
TEST_P(SettingsStoreContract, AKeyHoldsOneValueOfTheTypeLastWritten) {
    store.setInt("Key", 42);
    EXPECT_EQ(store.getString("Key"), "");
    store.setString("Key", "42");
    EXPECT_EQ(store.getInt("Key"), 0);  // no conversion between the types
    EXPECT_EQ(store.getString("Key"), "42");
    store.setInt("Key", 7);
    EXPECT_EQ(store.getInt("Key"), 7);
    EXPECT_EQ(store.getString("Key"), "");
    EXPECT_EQ(store.size(), 1u);
}

TEST_P(SettingsStoreContract, ClearEmptiesAndTheStoreKeepsWorking) {
    store.setInt("A", 1);
    store.setString("B", "b");
    store.clear();
    EXPECT_EQ(store.size(), 0u);
    EXPECT_EQ(store.getInt("A"), 0);
    EXPECT_EQ(store.getString("B"), "");
    store.setInt("A", 2);
    EXPECT_EQ(store.getInt("A"), 2);
}

// The TEST_P cases further down run with both backings too, although they are defined after this
// line, because GoogleTest expands parameterized suites only when it is initialised.
INSTANTIATE_TEST_SUITE_P(Backing, SettingsStoreContract, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(SettingsStore, ValuesSurviveReopenIncludingOverwritesTypeChangesAndClear) {
    TempDir dir;
    {
        SettingsStore store;
        ASSERT_TRUE(store.open(dir.path()));
        EXPECT_EQ(store.databasePath(), dir.db());
        // Written and cleared before everything else, so the reopened store would show it if the
        // clear had not reached the file or had been applied out of order.
        store.setInt("Gone", 1);
        store.clear();
        store.setInt("Coins", 100);
        store.setInt("Coins", 250);
        store.setInt("Switch", 5);
        store.setString("Switch", "now text");
        store.setString("Nul", kNulString);
        // The NUL sits in the key this time. If the key were cut there, the entry would be found
        // under "a", which is looked up after the reopen.
        store.setString(kNulString, "key with a NUL");
        store.setString("Bytes", "\xff\xfe not UTF-8");
        store.setString("Long", kLongString);
        store.setInt("Min", INT32_MIN);
        for (int i = 0; i < 13; ++i) store.setInt("GunBought" + std::to_string(i), i % 2);
    }
    // A clean close leaves no journal to replay.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "settings.db-wal"));

    SettingsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    EXPECT_EQ(store.getInt("Gone"), 0);
    EXPECT_EQ(store.getInt("Coins"), 250);
    EXPECT_EQ(store.getString("Switch"), "now text");
    EXPECT_EQ(store.getInt("Switch"), 0);
    EXPECT_EQ(store.getString("Nul"), kNulString);
    EXPECT_EQ(store.getString(kNulString), "key with a NUL");
    EXPECT_EQ(store.getString("a"), "") << "a NUL does not end the key";
    EXPECT_EQ(store.getString("Bytes"), "\xff\xfe not UTF-8");
    EXPECT_EQ(store.getString("Long"), kLongString);
    EXPECT_EQ(store.getInt("Min"), INT32_MIN);
    EXPECT_EQ(store.getInt("GunBought11"), 1);
    // Seven single entries (Coins, Switch, Nul, the key with a NUL, Bytes, Long, Min) and 13
    // GunBought keys make 20. Overwrites, the change of type and the cleared key add nothing.
    EXPECT_EQ(store.size(), 20u);

    // This clear works on entries loaded from the file, not on ones written by the same store, and
    // has to remove them from the file as well.
    store.clear();
    store.close();
    ASSERT_TRUE(store.open(dir.path()));
    EXPECT_EQ(store.size(), 0u);
}

// The log (settings.db-wal) must start over now and then, or it grows by a page per write. A
// writer that never pauses is the hard case: checkpoints beside it never catch up, and only the
// journal limit lets the log restart. The log header counts restarts.
TEST(SettingsStore, TheLogStartsOverEvenUnderAWriterThatNeverPauses) {
    TempDir dir;
    SettingsStore::Options options;
    options.checkpointEveryWrites = 10;
    options.checkpointDelay = std::chrono::milliseconds(5);  // how long to wait for a pause
    options.journalLimitFrames = 200;
    SettingsStore store;
    ASSERT_TRUE(store.open(dir.path(), options));
    // Reads the big-endian 32-bit counter at offset 12 of the log header; bytes 0, 0, 1, 2 would
    // give 258. A missing or short file leaves the buffer zeroed and yields 0. Only a change of
    // the value matters, not the value itself.
    const auto restartCount = [&] {
        std::ifstream wal(dir.path() / "settings.db-wal", std::ios::binary);
        unsigned char h[16] = {};
        wal.read(reinterpret_cast<char*>(h), sizeof h);
        return (std::uint32_t{h[12]} << 24) | (std::uint32_t{h[13]} << 16) |
               (std::uint32_t{h[14]} << 8) | h[15];
    };
    // Gives the log a first write before the baseline is taken, so the creation of the log is not
    // counted as a restart.
    store.setInt("Counter", 0);
    std::uint32_t last = restartCount();
    int restarts = 0;
    int i = 1;
    // Ends at the second restart; the 50000 writes are only a cap, so a log that never restarts
    // fails the test instead of running forever.
    for (; i <= 50000 && restarts < 2; ++i) {
        store.setInt("Counter", i);
        // Polling every 16 writes saves opening the log for each one. Restarts between two polls
        // would count as one, but 16 writes are few beside the limit of 200 frames.
        if (i % 16 == 0 && restartCount() != last) {
            last = restartCount();
            ++restarts;
        }
    }
    EXPECT_EQ(restarts, 2) << "after " << i << " writes";
    store.close();
    ASSERT_TRUE(store.open(dir.path()));
    // The loop increments i once more after its last write. If the second restart is seen at i =
    // 480, i ends as 481 and the counter holds 480.
    EXPECT_EQ(store.getInt("Counter"), i - 1);
}

// ---- damaged and foreign files ----

void makeForeignSqlite(const std::filesystem::path& path) {
    // A valid SQLite database without the store's table, so it can only be turned down for its
    // contents. The ASSERT macros need a void function and leave only this one, not the calling
    // test.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE scores(name TEXT, points INTEGER);"
                           "INSERT INTO scores VALUES('ace', 9000);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// Our own file with its b-tree page scribbled over: the header still says "settings".
void makeCorruptStore(const std::filesystem::path& path) {
    {
        SettingsStore store;
        // The store takes a directory and picks the file name itself, so this works only for a
        // path that ends in settings.db. The block closes the store, so that the bytes read next
        // are the complete file.
        ASSERT_TRUE(store.open(path.parent_path()));
        for (int i = 0; i < 400; ++i)
            store.setString("Key" + std::to_string(i), std::string(100, 'v'));
    }
    std::string bytes = prefs_test::readFile(path);
    // 400 values of 100 bytes are at least 40000 bytes, well over the 12288 needed; the check
    // keeps the loop below inside the string.
    ASSERT_GT(bytes.size(), 3u * 4096);
    // Overwrites bytes 4096 to 12287, the second and third page of 4096 bytes, and leaves the
    // first page with the header alone. The first byte written is 0xA5, since 4096 * 31 has a low
    // byte of zero; the next is 0xBA.
    for (std::size_t i = 4096; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(0xA5 ^ (i * 31));
    prefs_test::writeFile(path, bytes);
}

// One way to spoil the file. make is a plain function pointer, so it takes the named functions
// above as well as lambdas that capture nothing.
struct DamageCase {
    const char* name;
    void (*make)(const std::filesystem::path& db);
    bool withWal;  // leave a journal beside it, which must move along
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages;
// otherwise it would dump the struct's raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, IsMovedAsideUnchangedWithOneLineAndTheStoreStartsEmpty) {
    TempDir dir;
    // make runs before the journal is written, since makeCorruptStore opens a store of its own and
    // would meet the stale journal. The log capture starts later still, so the count of errors
    // covers only the open under test.
    GetParam().make(dir.db());
    if (GetParam().withWal)
        prefs_test::writeFile(dir.path() / "settings.db-wal", "stale journal bytes");
    const std::string original = prefs_test::readFile(dir.db());

    LogCapture log;
    SettingsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    EXPECT_TRUE(store.isPersistent());
    EXPECT_EQ(store.size(), 0u);

    const auto aside = dir.entriesStartingWith("settings.db.damaged-");
    // The journal files move under the same prefix, so the database is the entry without their
    // suffixes. An empty result fails the assertion that follows.
    const std::string movedName = [&] {
        for (const std::string& n : aside)
            if (!n.ends_with("-wal") && !n.ends_with("-shm")) return n;
        return std::string();
    }();
    ASSERT_FALSE(movedName.empty());
    EXPECT_EQ(prefs_test::readFile(dir.path() / movedName), original);
    if (GetParam().withWal) {
        // SQLite looks for a journal under the database's name plus "-wal", so the moved pair
        // still belongs together only if both carry the same new name.
        EXPECT_EQ(prefs_test::readFile(dir.path() / (movedName + "-wal")), "stale journal bytes");
    }

    const auto errors = log.matching("error ");
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0]);
    EXPECT_NE(errors[0].find(dir.db().string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find((dir.path() / movedName).string()), std::string::npos) << errors[0];

    // The fresh file works and persists.
    store.setInt("Coins", 12);
    store.close();
    ASSERT_TRUE(store.open(dir.path()));
    EXPECT_EQ(store.getInt("Coins"), 12);
    // Still the one error from the first open: the replacement file was accepted on reopening and
    // not taken for damage again.
    EXPECT_EQ(log.matching("error ").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedFile,
    ::testing::Values(DamageCase{"Garbage",
                                 [](const std::filesystem::path& p) {
                                     prefs_test::writeFile(p,
                                                           std::string(5000, 'G') + "not sqlite");
                                 },
                                 false},
                      DamageCase{"GarbageWithJournal",
                                 [](const std::filesystem::path& p) {
                                     // The 16 bytes are SQLite's file signature with its closing
                                     // NUL, so the file passes a look at the signature and fails
                                     // only on what follows.
                                     prefs_test::writeFile(p, std::string("SQLite format 3\0", 16) +
                                                                  std::string(4000, '\x7f'));
                                 },
                                 true},
                      DamageCase{"ForeignSchema", makeForeignSqlite, false},
                      DamageCase{"CorruptPages", makeCorruptStore, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsStore, RepeatedDamageNeverOverwritesAnEarlierMovedFile) {
    TempDir dir;
    // The rounds follow each other without a pause, so the moved names must differ even when the
    // moves are moments apart. Each round writes its garbage over the fresh database that the
    // previous store left.
    for (int round = 0; round < 3; ++round) {
        prefs_test::writeFile(dir.db(), "garbage " + std::to_string(round));
        SettingsStore store;
        ASSERT_TRUE(store.open(dir.path()));
    }
    std::vector<std::string> contents;
    for (const std::string& n : dir.entriesStartingWith("settings.db.damaged-"))
        contents.push_back(prefs_test::readFile(dir.path() / n));
    // Sorted because the names need not list in the order of the rounds; what counts is that all
    // three contents are still there.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"garbage 0", "garbage 1", "garbage 2"}));
}

// SQLite treats a file of zero bytes as an empty database, so there is nothing to move aside and
// nothing to report.
TEST(SettingsStore, AnEmptyFileIsTakenAsNew) {
    TempDir dir;
    prefs_test::writeFile(dir.db(), "");
    LogCapture log;
    SettingsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    store.setInt("Coins", 3);
    EXPECT_TRUE(log.matching("error ").empty());
    EXPECT_TRUE(dir.entriesStartingWith("settings.db.damaged-").empty());
}

TEST(SettingsStore, ADataDirectoryThatCannotBeCreatedLeavesAWorkingStoreInMemory) {
    TempDir dir;
    prefs_test::writeFile(dir.path() / "plainfile", "x");
    // A path that runs through a regular file cannot be created by any user, root included, which
    // a test based on permissions could not promise.
    const auto impossible = dir.path() / "plainfile" / "sortie";
    LogCapture log;
    SettingsStore store;
    // A false result from open() does not mean an unusable store: it keeps accepting writes and
    // serving them from memory.
    EXPECT_FALSE(store.open(impossible));
    EXPECT_FALSE(store.isPersistent());
    store.setInt("Coins", 9);
    EXPECT_EQ(store.getInt("Coins"), 9);
    const auto errors = log.matching("error ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(impossible.string()), std::string::npos) << errors[0];
}

TEST(SettingsStore, ASettingsPathThatIsADirectoryIsLeftAloneAndTheStoreWorksInMemory) {
    TempDir dir;
    // Unlike a damaged file, a directory in the database's place is not renamed. The open fails,
    // and the single error names the path.
    std::filesystem::create_directory(dir.db());
    LogCapture log;
    SettingsStore store;
    EXPECT_FALSE(store.open(dir.path()));
    store.setInt("Coins", 4);
    EXPECT_EQ(store.getInt("Coins"), 4);
    EXPECT_TRUE(std::filesystem::is_directory(dir.db()));
    EXPECT_TRUE(dir.entriesStartingWith("settings.db.damaged-").empty());
    const auto errors = log.matching("error ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(dir.db().string()), std::string::npos) << errors[0];
}

TEST(SettingsStore, AnOversizedEntryIsRefusedWithOneError) {
    LogCapture log;
    SettingsStore store;
    store.openInMemory();
    // One byte over 16 MiB (16777217 bytes) is refused and leaves no entry, while 1 MiB (1048576
    // bytes) is stored below. The two sizes bracket the limit; they do not pin it to the byte.
    store.setString("Huge", std::string((16u << 20) + 1, 'x'));
    EXPECT_EQ(store.size(), 0u);
    EXPECT_EQ(log.matching("error ").size(), 1u);
    store.setString("Fine", std::string(1u << 20, 'x'));
    EXPECT_EQ(store.getString("Fine").size(), 1u << 20);
}

TEST(SettingsStore, OpenCreatesMissingDirectories) {
    TempDir dir;
    // Neither "a" nor "b" exists, so a single level of directory creation would not be enough.
    const auto nested = dir.path() / "a" / "b";
    SettingsStore store;
    ASSERT_TRUE(store.open(nested));
    EXPECT_TRUE(std::filesystem::exists(nested / "settings.db"));
}

}  // namespace

// ---- groups of writes ----

// What a game killed right now would find: a copy of the database and its log, read by bare
// SQLite (the store itself holds the file exclusively while it is open).
std::optional<std::int64_t> fileInt(const std::filesystem::path& db, const char* key) {
    const TempDir copy;
    for (const char* suffix : {"", "-wal"}) {
        // The error is ignored on purpose: without a log there is no -wal to copy, and the
        // database alone is then the whole state.
        std::error_code ec;
        std::filesystem::copy_file(db.string() + suffix,
                                   copy.path().string() + "/settings.db" + suffix, ec);
    }
    sqlite3* raw = nullptr;
    std::optional<std::int64_t> out;
    // Opened without the create flag, so a missing copy fails and gives nullopt instead of a new,
    // empty database. Write access lets SQLite recover the copied log.
    if (sqlite3_open_v2(copy.db().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        // If the table does not exist, s stays null; SQLite then answers the calls below with an
        // error code, and the result is nullopt.
        sqlite3_prepare_v2(raw, "SELECT value FROM prefs WHERE key = ?1", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
        // nullopt means that the key has no row, which getInt could not tell from a stored 0.
        // SQLite would convert text to a number here, so use this for integer values only.
        if (sqlite3_step(s) == SQLITE_ROW) out = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    // SQLite hands out a connection even when opening fails, so it is closed on both paths.
    sqlite3_close(raw);
    return out;
}

TEST(SettingsStoreBatch, WritesShowAtOnceAndReachTheFileTogetherWhenTheGroupEnds) {
    TempDir dir;
    SettingsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    // Written outside a group, so it is in the file at once; the 5000 read from the file further
    // down depends on that.
    store.setInt("Coins", 5000);

    store.beginBatch();
    store.setInt("GunBought3", 1);
    // 5000 - 1200 = 3800, computed inside the group. Memory has 3800 from here on while the file
    // keeps 5000 until endBatch().
    store.setInt("Coins", store.getInt("Coins") - 1200);
    EXPECT_EQ(store.getInt("Coins"), 3800) << "reads inside the group see its writes";
    EXPECT_EQ(store.getInt("GunBought3"), 1);
    EXPECT_EQ(fileInt(dir.db(), "Coins"), 5000) << "nothing of the group is in the file yet";
    EXPECT_EQ(fileInt(dir.db(), "GunBought3"), std::nullopt);
    EXPECT_TRUE(store.endBatch());

    EXPECT_EQ(fileInt(dir.db(), "Coins"), 3800);
    EXPECT_EQ(fileInt(dir.db(), "GunBought3"), 1);
    store.close();
    ASSERT_TRUE(store.open(dir.path()));
    EXPECT_EQ(store.getInt("Coins"), 3800);
    EXPECT_EQ(store.getInt("GunBought3"), 1);
}

TEST_P(SettingsStoreContract, AnUndoneGroupLeavesEveryValueAsItWas) {
    store.setInt("Coins", 10);
    store.setString("Name", "ace");
    store.beginBatch();
    store.setInt("Coins", 0);
    store.setInt("Coins", 1);  // twice: undone back to the first value, not the second
    store.setString("Name", "other");
    store.setInt("New", 3);
    store.beginBatch();  // nested: undone with the outer group
    store.setInt("Inner", 4);
    // Ending the inner group normally does not make it final: the outer group is undone later and
    // "Inner" goes with it.
    store.endBatch();
    store.clear();
    store.setInt("AfterClear", 5);
    // The clear removed the four entries, old and new, so only "AfterClear" is left. Undoing the
    // group therefore has to bring back removed entries as well as overwritten ones.
    EXPECT_EQ(store.size(), 1u);
    EXPECT_FALSE(store.endBatch(false));

    EXPECT_EQ(store.getInt("Coins"), 10);
    EXPECT_EQ(store.getString("Name"), "ace");
    EXPECT_EQ(store.getInt("New"), 0);
    EXPECT_EQ(store.getInt("Inner"), 0);
    EXPECT_EQ(store.getInt("AfterClear"), 0);
    // Just "Coins" and "Name": the keys first written in the group are gone and not merely set to
    // 0.
    EXPECT_EQ(store.size(), 2u);
    if (GetParam()) {
        store.close();
        ASSERT_TRUE(store.open(dir.path()));
        EXPECT_EQ(store.getInt("Coins"), 10);
        EXPECT_EQ(store.size(), 2u);
    }
}

TEST_P(SettingsStoreContract, AnUndoneInnerGroupKeepsTheOuterGroupsWrites) {
    store.setInt("Kept", 1);
    store.beginBatch();
    store.setInt("Outer", 2);
    store.beginBatch();
    store.setInt("Kept", 9);
    store.setInt("Inner", 3);
    EXPECT_FALSE(store.endBatch(false));
    // Back to the value from before the inner group, here the 1 written before either group began.
    // "Outer" is untouched and is saved by the endBatch() that follows.
    EXPECT_EQ(store.getInt("Kept"), 1);
    store.endBatch();
    if (GetParam()) {
        store.close();
        ASSERT_TRUE(store.open(dir.path()));
    }
    EXPECT_EQ(store.getInt("Outer"), 2);
    EXPECT_EQ(store.getInt("Kept"), 1);
    EXPECT_EQ(store.getInt("Inner"), 0);
}

TEST(SettingsStoreBatch, AClearInsideAGroupIsSavedWithIt) {
    TempDir dir;
    SettingsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    store.setInt("Old", 1);
    store.beginBatch();
    store.clear();
    store.setInt("New", 2);
    // The clear already shows in memory but has not touched the file. When the group is saved, the
    // clear must come before "New", or it would wipe that as well.
    EXPECT_EQ(fileInt(dir.db(), "Old"), 1);
    EXPECT_TRUE(store.endBatch());
    EXPECT_EQ(fileInt(dir.db(), "Old"), std::nullopt);
    EXPECT_EQ(fileInt(dir.db(), "New"), 2);
}

TEST(SettingsStoreBatch, ClosingWithAGroupOpenSavesIt) {
    TempDir dir;
    {
        SettingsStore store;
        ASSERT_TRUE(store.open(dir.path()));
        // No endBatch() follows: the destructor of the store has to finish the group. Only
        // endBatch(false) or an exception leaving a Prefs::Batch discards writes in these tests.
        store.beginBatch();
        store.setInt("Coins", 7);
    }
    SettingsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    EXPECT_EQ(store.getInt("Coins"), 7);
}

TEST(PrefsBatch, ScopesAPurchaseAndAnExceptionUndoesIt) {
    TempDir dir;
    SettingsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    engine::Prefs::use(&store);
    engine::Prefs::SetInt("Coins", 3000);
    {
        // The group lasts as long as this object. Leaving the block normally saves both writes
        // together: 3000 - 2000 = 1000 and the gun.
        engine::Prefs::Batch purchase;
        engine::Prefs::SetInt("GunBought2", 1);
        engine::Prefs::SetInt("Coins", engine::Prefs::GetInt("Coins") - 2000);
        EXPECT_EQ(fileInt(dir.db(), "Coins"), 3000);
    }
    EXPECT_EQ(fileInt(dir.db(), "Coins"), 1000);
    EXPECT_EQ(fileInt(dir.db(), "GunBought2"), 1);

    try {
        engine::Prefs::Batch purchase;
        engine::Prefs::SetInt("GunBought4", 1);
        engine::Prefs::SetInt("Coins", 0);
        // The exception destroys the batch during unwinding, and that must undo the group, not
        // save it; otherwise "Coins" would be 0 below.
        throw std::runtime_error("the shop failed half way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(engine::Prefs::GetInt("Coins"), 1000);
    EXPECT_EQ(engine::Prefs::GetInt("GunBought4"), 0);
    EXPECT_EQ(fileInt(dir.db(), "GunBought4"), std::nullopt);

    engine::Prefs::Batch early;
    engine::Prefs::SetInt("Talent", 1);
    // commit() ends the group ahead of the scope, so the value is in the file while the object
    // still exists. Its destructor runs only at the end of the test, after the store has been
    // detached from Prefs.
    EXPECT_TRUE(early.commit());
    EXPECT_EQ(fileInt(dir.db(), "Talent"), 1);
    // Prefs holds a pointer to a local store, so it is detached before that store is destroyed; a
    // later test would otherwise reach a dead object.
    engine::Prefs::use(nullptr);
}
