// Settings-store behaviour that needs a second process: killed mid-write, no write permission,
// a file system that refuses to grow files.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <sstream>
#include <thread>

#include "PrefsTestSupport.h"
#include "engine/prefs/SettingsStore.h"

#include <sqlite3.h>

// POSIX leaves it to the program to declare environ; passing it to posix_spawn gives the helper
// this process's whole environment.
extern char** environ;

namespace {

using engine::SettingsStore;
using prefs_test::TempDir;

// Runs the helper program in one mode on one directory and collects its standard output through a
// pipe. A test checks started(), reads the output, then calls wait() for the exit status. Reading
// comes first because a child that fills the pipe blocks on its next write and would never exit.
// The object owns the process and the read end of the pipe, so it cannot be copied.
class Helper {
public:
    Helper(const char* mode, const std::filesystem::path& dir) {
        int fds[2];
        if (::pipe(fds) != 0) std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the child in the order added: the pipe becomes standard output first,
        // and only then are both original descriptors closed. The read end has to go too, or the
        // child would hold its own pipe open for reading.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        const std::string dirArg = dir.string();
        // The argument vector wants mutable pointers, hence the casts. dirArg is a named string so
        // that its characters stay valid until posix_spawn has returned.
        char* argv[] = {const_cast<char*>(PREFS_TEST_HELPER), const_cast<char*>(mode),
                        const_cast<char*>(dirArg.c_str()), nullptr};
        // A failed spawn leaves pid_ unspecified, so it is set back to -1, the value that
        // started() and the destructor take as "no child".
        if (::posix_spawn(&pid_, PREFS_TEST_HELPER, &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The parent's write end was closed just above. While any write end is open the pipe never
        // reports end of output, and readAll() would block even after the child had gone.
        out_ = fds[0];
    }
    // A test that leaves early through a failed ASSERT still ends its child here. SIGKILL comes
    // before the wait, so the wait cannot hang on a child that is still working, and reaping it
    // leaves no zombie behind.
    ~Helper() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (out_ >= 0) ::close(out_);
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    bool started() const { return pid_ > 0; }

    // Blocks until a whole line has arrived (false at end of output).
    bool waitForLine() {
        // Looks at everything read so far, so it returns at once when an earlier read already
        // brought a newline. What arrived after the first line stays in text_ for lines().
        while (text_.find('\n') == std::string::npos) {
            if (!readSome()) return false;
        }
        return true;
    }
    // Everything up to the end of output.
    const std::string& readAll() {
        // Returns only when every write end is closed, normally when the child has exited, so a
        // child that runs until it is killed must be killed first.
        while (readSome()) {
        }
        return text_;
    }
    // Call it only on a started child and before wait(): afterwards pid_ is -1, which kill(2)
    // takes to mean every process the caller may signal.
    void kill() { ::kill(pid_, SIGKILL); }
    int wait() {
        int status = 0;
        // A signal handled by the test process can interrupt waitpid; the child is not reaped yet
        // in that case, so the call is repeated.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // Once reaped, the process id may be given to another process. Forgetting it keeps the
        // destructor from signalling a stranger.
        pid_ = -1;
        return status;
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(text_);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        // A killed child can stop in the middle of a number, and half a number still parses.
        // Output "41\n42\n4" gives 41 and 42; the trailing 4 is dropped because no newline proves
        // it whole.
        if (!text_.empty() && text_.back() != '\n' && !out.empty())
            out.pop_back();  // torn last line
        return out;
    }

private:
    // Appends what one read delivers and returns true, or returns false at end of output. An
    // interrupted read is retried; any other error counts as the end, so callers see a shorter
    // text and no error.
    bool readSome() {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n > 0) {
                text_.append(buf, static_cast<std::size_t>(n));
                return true;
            }
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
    }
    pid_t pid_ = -1;
    int out_ = -1;
    std::string text_;
};

// Keeps the order of the output, which the tests rely on when they take the first match as the
// loaded value and a later one as the changed value.
std::vector<std::string> withPrefix(const std::vector<std::string>& lines,
                                    const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.starts_with(prefix)) out.push_back(l);
    return out;
}

// Counts lines, not occurrences: a line that holds the part twice adds one. Unlike withPrefix it
// finds text behind a log level.
std::size_t countContaining(const std::vector<std::string>& lines, const std::string& part) {
    std::size_t n = 0;
    for (const auto& l : lines) n += l.find(part) != std::string::npos ? 1 : 0;
    return n;
}

// A writer killed at random moments never loses a value whose write had returned.
TEST(SettingsStoreKill, EveryReportedWriteSurvivesSigkill) {
    TempDir dir;
    // The fixed seed repeats the same pauses in each run, though where a kill lands still depends
    // on how the child is scheduled.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> pauseUs(0, 25000);
    std::int64_t stored = 0;
    std::int64_t lastReported = 0;  // highest value any writer reported as written
    std::int64_t totalReported = 0;
    constexpr int kRounds = 30;

    for (int round = 0; round < kRounds; ++round) {
        Helper child("count", dir.path());
        ASSERT_TRUE(child.started());
        // Most rounds kill mid-writing; every fifth kills while the child is still opening (and
        // so recovering the journal that the previous kill left).
        if (round % 5 != 0) {
            ASSERT_TRUE(child.waitForLine()) << "round " << round;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
        // The kill has to precede readAll(), which waits for the pipe to close. Lines already in
        // the pipe outlive the writer, so each write it managed to report is still counted.
        child.kill();
        child.readAll();
        const int status = child.wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "round " << round << " status " << status;

        // With 40 stored, the child must report 41, 42, 43 and so on without a gap; a repeated or
        // skipped number means that it started from the wrong counter.
        std::int64_t next = stored + 1;  // the writer continues from the stored counter
        for (const std::string& line : child.lines()) {
            const std::int64_t v = std::stoll(line);
            ASSERT_EQ(v, next) << "round " << round;
            ++next;
            lastReported = v;
            ++totalReported;
        }

        // Opened only after the child has been reaped, and destroyed at the end of the round, so
        // the next child does not meet a store that still holds the file.
        SettingsStore store;
        ASSERT_TRUE(store.open(dir.path())) << "round " << round;
        const std::int64_t counter = store.getInt("Counter");
        const std::string text = store.getString("CounterText");
        // A child killed before its first write leaves no text at all, and std::stoll throws on an
        // empty string, so empty counts as 0.
        const std::int64_t textValue = text.empty() ? 0 : std::stoll(text);
        // More than reported is fine, less is not: the kill may fall after a write and before its
        // line. If 43 was the last line, a counter of 44 passes and 42 fails. lastReported carries
        // over between rounds, so a round without output still checks the earlier values.
        EXPECT_GE(counter, lastReported) << "round " << round;
        EXPECT_GE(textValue, lastReported) << "round " << round;
        // The kill may land between the two writes of one value, never further apart.
        EXPECT_TRUE(counter == textValue || counter == textValue + 1) << counter << " vs " << text;
        EXPECT_GE(counter, stored) << "values never go back";
        stored = counter;
    }
    // The 24 rounds that wait for a line give at least 24 reports, so passing 30 needs some rounds
    // in which the writer got further than its first value.
    EXPECT_GT(totalReported, kRounds) << "the writer hardly wrote anything";
    EXPECT_TRUE(dir.entriesStartingWith("settings.db.damaged-").empty())
        << "a kill must never look like damage";
}

TEST(SettingsStoreProcess, AFileThatCannotBeWrittenKeepsItsValuesAndChangesHoldForTheRun) {
    TempDir dir;
    {
        SettingsStore store;
        ASSERT_TRUE(store.open(dir.path()));
        store.setInt("Coins", 5);
        store.setString("Name", "ace");
    }
    // Taken after the block has destroyed the store, so the bytes are those of a cleanly closed
    // file.
    const std::string before = prefs_test::readFile(dir.db());
    // The helper drops root rights when it has them; without them the modes alone refuse writes.
    const bool root = ::geteuid() == 0;
    // Mode 0555 keeps the search bit, without which the file inside could not be reached, and
    // drops the write bit, so no journal can be created beside it either.
    ASSERT_EQ(::chmod(dir.path().c_str(), root ? 0755 : 0555), 0);
    ASSERT_EQ(::chmod(dir.db().c_str(), root ? 0644 : 0444), 0);

    Helper child("readonly", dir.path());
    ASSERT_TRUE(child.started());
    child.readAll();
    const int status = child.wait();
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(dir.db().c_str(), 0644);
    // Both modes are restored before the first check that can leave the test, since entries of a
    // directory without write permission cannot be deleted. The skip test comes before the status
    // test, so a helper that cannot run here is not taken for a failure.
    const auto lines = child.lines();
    if (!lines.empty() && lines[0].starts_with("skip")) GTEST_SKIP() << lines[0];
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    EXPECT_EQ(withPrefix(lines, "persistent "), std::vector<std::string>{"persistent 0"});
    const auto values = withPrefix(lines, "Coins ");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], "Coins 5") << "values are loaded from the read-only file";
    EXPECT_EQ(values[1], "Coins 779") << "changes hold for the run";
    EXPECT_EQ(withPrefix(lines, "Name "), (std::vector<std::string>{"Name ace", "Name changed"}));

    const auto errors = withPrefix(lines, "log error ");
    EXPECT_GE(errors.size(), 2u);
    EXPECT_LE(errors.size(), 3u) << "four failed writes are reported once, not four times";
    for (const auto& e : errors) EXPECT_NE(e.find(dir.db().string()), std::string::npos) << e;
    // At close, one line names what never reached the file.
    const auto lost =
        withPrefix(errors, "log error settings: \"Coins\" and \"Name\" were not saved");
    // Comparing with "" when nothing matched lets the next check fail normally instead of indexing
    // an empty vector.
    EXPECT_EQ(lost.size(), 1u);
    EXPECT_EQ(errors.back(), lost.empty() ? "" : lost[0]);

    // Compared before the store below opens the directory, because that open may itself write to
    // the file.
    EXPECT_EQ(prefs_test::readFile(dir.db()), before) << "the file is left as it was";
    EXPECT_TRUE(dir.entriesStartingWith("settings.db.damaged-").empty());
    SettingsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    EXPECT_EQ(store.getInt("Coins"), 5);
}

TEST(SettingsStoreProcess, WritesThatFailOnAFullFileSystemAreReportedOnceAndSavedOnceItRecovers) {
    TempDir dir;
    Helper child("fulldisk", dir.path());
    ASSERT_TRUE(child.started());
    child.readAll();
    const int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const auto lines = child.lines();

    EXPECT_EQ(withPrefix(lines, "Coins "), std::vector<std::string>{"Coins 3"})
        << "the value holds in memory";
    EXPECT_EQ(withPrefix(lines, "Name "), std::vector<std::string>{"Name full"});
    EXPECT_EQ(countContaining(lines, "could not save"), 1u) << "three failed writes, one line";
    EXPECT_EQ(countContaining(lines, "works again"), 1u);

    // The first successful write after the failure saved what had failed.
    SettingsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    EXPECT_EQ(store.getInt("Coins"), 3);
    EXPECT_EQ(store.getString("Name"), "full");
    // "Other" is the third value expected in the file; with "Coins" and "Name" beside it, nothing
    // is missing although several writes had failed.
    EXPECT_EQ(store.getInt("Other"), 5);
}

// A purchase that cannot be saved leaves the file with neither of its writes, not one of them.
TEST(SettingsStoreProcess, AGroupThatFailsToSaveLeavesNeitherWriteInTheFile) {
    TempDir dir;
    Helper child("fullbatch", dir.path());
    ASSERT_TRUE(child.started());
    child.readAll();
    const int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const auto lines = child.lines();
    EXPECT_EQ(withPrefix(lines, "saved "), std::vector<std::string>{"saved 0"});
    EXPECT_EQ(withPrefix(lines, "Coins "), std::vector<std::string>{"Coins 3800"})
        << "the purchase holds for the run";
    const auto failed = withPrefix(lines, "log error settings: could not save ");
    ASSERT_EQ(failed.size(), 1u);
    // Both keys in a single line show that the group failed as one unit and not write by write.
    EXPECT_NE(failed[0].find("\"Coins\" and \"GunBought3\""), std::string::npos) << failed[0];

    SettingsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    // The run went on with 3800, but the file still has the 5000 from before the purchase. A
    // missing key reads as 0, so the gun is not there either.
    EXPECT_EQ(store.getInt("Coins"), 5000);
    EXPECT_EQ(store.getInt("GunBought3"), 0);
}

TEST(SettingsStoreProcess, QuittingWhileWritesFailNamesTheValuesThatWereNotSaved) {
    TempDir dir;
    Helper child("fullquit", dir.path());
    ASSERT_TRUE(child.started());
    child.readAll();
    const int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const auto lines = child.lines();
    EXPECT_EQ(countContaining(lines, "could not save"), 1u);
    const auto lost =
        withPrefix(lines, "log error settings: \"Coins\" and \"Name\" were not saved");
    EXPECT_EQ(lost.size(), 1u);
    // The helper quits while its writes still fail, so no recovery may be announced; the line
    // about lost values is the only other trace.
    EXPECT_EQ(countContaining(lines, "works again"), 0u);
}

// As on a full disk at start-up: the store loads what the file holds, its journal included, and
// says once that changes hold for the run only (at open, or at the first write that fails).
TEST(SettingsStoreProcess, AFullDiskAtStartUpLoadsTheStoredValuesReadOnly) {
    TempDir dir;
    {
        SettingsStore store;
        ASSERT_TRUE(store.open(dir.path()));
        store.setInt("Coins", 1234);
    }
    {
        // A value only in the journal, as a killed game leaves it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir.db().c_str(), &db), SQLITE_OK);
        // SQLite normally folds the journal into the database when the last connection closes, and
        // deletes it. This switch and wal_autocheckpoint=0 together keep the inserted row in
        // settings.db-wal only.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA wal_autocheckpoint=0; "
                               "INSERT INTO prefs VALUES('Name', 'ace')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // Guards the setup: with an empty journal the test would pass without ever reading one.
    ASSERT_GT(std::filesystem::file_size(dir.path() / "settings.db-wal"), 0u);
    const std::string before = prefs_test::readFile(dir.db());

    Helper child("fullstart", dir.path());
    ASSERT_TRUE(child.started());
    child.readAll();
    const int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const auto lines = child.lines();
    // The first line is the stored value, the second the change made during the run. Only "Coins"
    // was changed, so it alone is named as not saved below.
    EXPECT_EQ(withPrefix(lines, "Coins "), (std::vector<std::string>{"Coins 1234", "Coins 9"}));
    EXPECT_EQ(withPrefix(lines, "Name "), std::vector<std::string>{"Name ace"});
    EXPECT_EQ(countContaining(lines, "until the game quits"), 1u);
    EXPECT_EQ(countContaining(lines, "\"Coins\" was not saved"), 1u);
    EXPECT_EQ(countContaining(lines, "cannot use"), 0u);

    EXPECT_EQ(prefs_test::readFile(dir.db()), before);
    EXPECT_TRUE(dir.entriesStartingWith("settings.db.damaged-").empty());
    SettingsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    EXPECT_EQ(store.getInt("Coins"), 1234);
    EXPECT_EQ(store.getString("Name"), "ace");
}

// A killed game's journal in a directory that can only be read: its values still load.
TEST(SettingsStoreProcess, AJournalInADirectoryThatCannotBeWrittenIsReadToo) {
    TempDir dir;
    {
        SettingsStore store;
        ASSERT_TRUE(store.open(dir.path()));
        store.setInt("Coins", 5);
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir.db().c_str(), &db), SQLITE_OK);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA wal_autocheckpoint=0; "
                               "INSERT INTO prefs VALUES('Name', 'ace')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // SQLite keeps an index of the journal in the -shm file and normally creates it when missing.
    // Here it is gone and the directory forbids a new one, so the journal has to be read without
    // it.
    std::filesystem::remove(dir.path() / "settings.db-shm");
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(dir.path().c_str(), root ? 0755 : 0555), 0);
    for (const char* f : {"settings.db", "settings.db-wal"})
        ASSERT_EQ(::chmod((dir.path() / f).c_str(), root ? 0644 : 0444), 0);

    Helper child("readonly", dir.path());
    ASSERT_TRUE(child.started());
    child.readAll();
    const int status = child.wait();
    ::chmod(dir.path().c_str(), 0755);
    // Restoring the directory's mode is enough here: deleting a file needs write permission on its
    // directory, not on the file.
    const auto lines = child.lines();
    if (!lines.empty() && lines[0].starts_with("skip")) GTEST_SKIP() << lines[0];
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(withPrefix(lines, "persistent "), std::vector<std::string>{"persistent 0"});
    EXPECT_EQ(withPrefix(lines, "Coins ").front(), "Coins 5");
    EXPECT_EQ(withPrefix(lines, "Name ").front(), "Name ace") << "the journal's value";
    EXPECT_EQ(countContaining(lines, "cannot use"), 0u);
}

}  // namespace
