// The preference store against a real disk: every test gets a fresh folder under /tmp.

#include "platform/storage/prefs.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <vector>

#include "platform/storage/prefs_codec.h"
#include "save/keys.h"
#include "save/rules.h"
#include "support/inspect.h"

namespace {

namespace fs = std::filesystem;

// Owns one folder for the length of a test. The tests declare it before any store, and locals are
// destroyed in reverse order, so each store is closed before its folder is deleted.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the six X's in place, so it needs a writable buffer and not a literal.
        // The pointer it returns points into that same buffer, which is why path_ takes a copy
        // before pattern goes out of scope.
        std::string pattern = (fs::temp_directory_path() / "topkule_prefs_XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        if (made == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = made;
    }
    ~TempDir() {
        // With an error_code, remove_all reports a file system error there instead of throwing. An
        // exception leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    // Plain text joining, so name may hold slashes ("a/b/c") and the result takes further suffixes
    // with +. In expressions such as dir / name + ".aside-" the slash binds first.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A missing or unreadable file gives the empty string, the same as an empty file. Tests that care
// about the difference check fs::exists as well.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces whatever the file held. The temporary stream is closed at the end of the statement, so
// the bytes are there for the very next line. The parent folder must exist; a failure goes
// unreported here.
void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Looks at the names directly in dir, not in its subfolders, and returns full paths. The order is
// whatever the directory gives, so callers count the results or sort before comparing.
std::vector<std::string> filesStartingWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        // rfind with position 0 can match only at the start, which makes it a prefix test that
        // doesn't scan the rest of the name.
        if (name.rfind(prefix, 0) == 0) found.push_back(entry.path().string());
    }
    return found;
}

// Counts lines, not occurrences: the comparison yields 0 or 1 for each line, so a line holding the
// text twice still adds one.
int linesContaining(const eng::Log& log, const std::string& text) {
    int n = 0;
    for (const auto& line : log.lines()) n += line.find(text) != std::string::npos;
    return n;
}

// Makes float comparisons exact. With == the values 0.0f and -0.0f are equal, while their
// patterns, 0x00000000 and 0x80000000, are not.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// Its lines are still recorded and can be read through lines(); only the echo is turned off.
// Several tests count these lines, so a new message from the store can fail a test that expects an
// exact number.
struct QuietLog : eng::Log {
    QuietLog() { setEcho(false); }
};

// Two complete sets of progress, so a reload can tell old from new and a mix from either.
struct Progress {
    int coins;
    float best;
    int skin;
    // 0 means that write() leaves the key out, which reads back as 0 as well.
    int marker5;
};
// The two sets differ in every field, so a file mixing values of both fails holds() for each of
// them. They also differ in their number of keys: three for kOld, whose marker is 0, and four for
// kNew.
constexpr Progress kOld{120, 37.9f, 2, 0};
constexpr Progress kNew{175, 41.25f, 5, 5};

// Changes the store's memory only; the caller flushes. Writing kOld over kNew would not remove the
// marker key, so the tests write the sets in the order old, then new.
void write(eng::PrefStore& store, const Progress& p) {
    store.setInt(keys::altınıkaydet, p.coins);
    store.setFloat(keys::eskiskor, p.best);
    store.setInt(keys::topdeğişti, p.skin);
    if (p.marker5 != 0) store.setInt(keys::top5alındı, p.marker5);
}

// The fallback of -1 occurs in neither set, so an absent key can't pass for a stored one. The
// marker is read with the default fallback 0, because for kOld its absence is the expected state.
// Further keys are not noticed here; whatIsSaved() checks the count.
bool holds(const eng::PrefStore& store, const Progress& p) {
    return store.getInt(keys::altınıkaydet, -1) == p.coins &&
           bits(store.getFloat(keys::eskiskor, -1.0f)) == bits(p.best) &&
           store.getInt(keys::topdeğişti, -1) == p.skin && store.getInt(keys::top5alındı) == p.marker5;
}

// Stronger than checking known keys: one value under any name makes the store not blank.
bool blank(const eng::PrefStore& store) { return store.toJson().empty(); }

/// What a fresh store finds in the folder: "old", "new", "blank" or "mixed".
std::string whatIsSaved(const std::string& dir) {
    // Opening a second store forces a read from the disk, whatever the store under test has in
    // memory. Its own log keeps its messages out of the line counts of the calling test. It may be
    // called while the other store is still open, since a store without the lock can still read.
    QuietLog log;
    eng::PrefStore store(dir, log);
    // The size catches what holds() overlooks. A file with the three old values and one stray key
    // passes holds(store, kOld), but has four entries and is reported as mixed.
    if (holds(store, kOld) && store.toJson().size() == 3) return "old";
    if (holds(store, kNew) && store.toJson().size() == 4) return "new";
    if (blank(store)) return "blank";
    return "mixed: " + store.toJson().dump();
}

// ---------------------------------------------------------------------------------------------
// Reads and writes

TEST(PrefStore, FreshInstallReadsEveryKeyAsAbsent) {
    TempDir dir;
    QuietLog log;
    eng::PrefStore store(dir.path(), log);
    for (const char* key : keys::all) {
        EXPECT_EQ(store.getInt(key), 0) << key;
        EXPECT_EQ(store.getFloat(key), 0.0f) << key;
    }
    // A fallback different from 0 shows that the caller's value comes back, not a fixed default.
    EXPECT_EQ(store.getInt(keys::altınıkaydet, 120), 120);
    EXPECT_EQ(store.getFloat(keys::eskiskor, 2.5f), 2.5f);
    EXPECT_FALSE(store.dirty());
    // A folder without a file is the normal first launch, so nothing may be logged about it.
    EXPECT_TRUE(log.lines().empty());
}

TEST(PrefStore, ReadWithTheOtherTypeGivesTheFallback) {
    QuietLog log;
    // An empty folder name gives a store that lives in memory only, which is enough where the disk
    // plays no part.
    eng::PrefStore store("", log);
    store.setInt(keys::altınıkaydet, 50);
    store.setFloat(keys::eskiskor, 12.5f);
    // The fallback tells refusal from conversion: a store that converted would give 50.0 here and
    // 12 on the next line.
    EXPECT_EQ(store.getFloat(keys::altınıkaydet, -1.0f), -1.0f);
    EXPECT_EQ(store.getInt(keys::eskiskor, -7), -7);
    // A later write of the other type replaces the value and its type.
    store.setFloat(keys::altınıkaydet, 3.0f);
    EXPECT_EQ(store.getInt(keys::altınıkaydet, -1), -1);
    EXPECT_EQ(store.getFloat(keys::altınıkaydet), 3.0f);
}

TEST(PrefStore, WritesAreVisibleAtOnceWithoutTouchingTheDisk) {
    TempDir dir;
    QuietLog log;
    eng::PrefStore store(dir.path(), log);
    store.setInt(keys::marketegirildi, 1);
    store.setInt(keys::altınıkaydet, 40);
    store.setInt(keys::altınıkaydet, 45);
    EXPECT_EQ(store.getInt(keys::marketegirildi), 1);
    EXPECT_EQ(store.getInt(keys::altınıkaydet), 45);
    EXPECT_TRUE(store.dirty());
    // Looks only for the saved file itself. Opening a store may already have made the folder and
    // its lock file.
    EXPECT_FALSE(fs::exists(store.path()));
}

TEST(PrefStore, KeyStringsAreExactAndDistinct) {
    // A key spelled without its Turkish letters is another key.
    QuietLog log;
    eng::PrefStore store("", log);
    store.setInt(keys::topdeğişti, 4);
    EXPECT_EQ(store.getInt("topdegisti"), 0);
    // The map's keys are std::string so that equal texts meet in one entry; const char* keys would
    // be compared by address. Two constants with the same text would leave seen smaller than
    // keys::all.
    std::map<std::string, int> seen;
    for (const char* key : keys::all) ++seen[key];
    EXPECT_EQ(seen.size(), keys::all.size());
}

TEST(PrefStore, ValuesSurviveFlushAndReloadBitForBit) {
    // Values that a careless trip through decimal text would change: the sign of zero, the float
    // next to 1, the smallest normal and subnormal numbers, both extremes and the infinities,
    // which JSON numbers can't express.
    const float floats[] = {37.9f,
                            0.1f,
                            -0.0f,
                            1.0f / 3.0f,
                            16777216.0f,
                            std::nextafter(1.0f, 2.0f),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    TempDir dir;
    QuietLog log;
    {
        eng::PrefStore store(dir.path(), log);
        for (size_t i = 0; i < std::size(floats); ++i) store.setFloat("f" + std::to_string(i), floats[i]);
        // Kept out of the array because a NaN is only required to come back as some NaN, not with
        // the same bits.
        store.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
        int n = 0;
        // Gives each key its own number: -3, 997, 1997 and so on. Two keys swapped on the way to
        // the disk would show, and so would a lost sign. The reload below must walk keys::all in
        // the same order with n starting at 0.
        for (const char* key : keys::all) store.setInt(key, n++ * 1000 - 3);
        store.setInt("min", std::numeric_limits<int>::min());
        store.setInt("max", std::numeric_limits<int>::max());
        ASSERT_TRUE(store.flush());
        EXPECT_FALSE(store.dirty());
    }
    // The first store ended with its block and gave up the folder. Were it still open, this one
    // would log that another copy is running, and the check for an empty log would fail.
    eng::PrefStore reloaded(dir.path(), log);
    for (size_t i = 0; i < std::size(floats); ++i) {
        EXPECT_EQ(bits(reloaded.getFloat("f" + std::to_string(i))), bits(floats[i])) << floats[i];
    }
    EXPECT_TRUE(std::isnan(reloaded.getFloat("nan")));
    int n = 0;
    for (const char* key : keys::all) EXPECT_EQ(reloaded.getInt(key), n++ * 1000 - 3) << key;
    EXPECT_EQ(reloaded.getInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(reloaded.getInt("max"), std::numeric_limits<int>::max());
    EXPECT_TRUE(log.lines().empty());
}

TEST(PrefStore, FileIsReadableTypedJson) {
    TempDir dir;
    QuietLog log;
    eng::PrefStore store(dir.path(), log);
    store.setInt(keys::altınıkaydet, 120);
    store.setFloat(keys::eskiskor, 37.9f);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(store.path(), dir / "prefs.json");
    std::string text = readBytes(store.path());
    auto doc = nlohmann::json::parse(text);
    EXPECT_EQ(doc["format"], 1);
    // The braces build the object {"int": 120}, so the value is compared together with its type
    // name and any extra member would fail.
    EXPECT_EQ(doc["values"][keys::altınıkaydet], nlohmann::json({{"int", 120}}));
    EXPECT_TRUE(doc["values"][keys::eskiskor]["float"].is_number_float());
    // The shortest decimal that gives the float back, not its full double expansion.
    EXPECT_NE(text.find("37.9}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"altınıkaydet\""), std::string::npos) << "keys are stored as UTF-8";
}

TEST(PrefStore, StateDumpKeepsTheTypes) {
    QuietLog log;
    eng::PrefStore store("", log);
    store.setInt(keys::topalındı, 3);
    store.setFloat(keys::enyüksekskor, 2.0f);
    // In the dump a key leads straight to its number, without the {"int": ...} wrapper of the
    // file. The type then shows only in the kind of JSON number.
    nlohmann::json dump = store.toJson();
    EXPECT_TRUE(dump[keys::topalındı].is_number_integer());
    EXPECT_EQ(dump[keys::topalındı], 3);
    // 2.0f is a whole number on purpose: written as 2 it would become an integer in the dump, and
    // its type would be lost.
    EXPECT_TRUE(dump[keys::enyüksekskor].is_number_float());
    EXPECT_EQ(dump[keys::enyüksekskor], 2.0);
    EXPECT_EQ(dump.size(), 2u);
}

TEST(PrefStore, MemoryOnlyStoreFlushesToNothing) {
    QuietLog log;
    eng::PrefStore store("", log);
    store.setInt(keys::altınıkaydet, 9);
    EXPECT_EQ(store.path(), "");
    // With nowhere to write, a flush counts as done: it returns true and clears the dirty mark, so
    // callers need no special case for a store in memory.
    EXPECT_TRUE(store.flush());
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(store.getInt(keys::altınıkaydet), 9);
}

TEST(PrefStore, FlushCreatesTheMissingFolderAndItsParents) {
    TempDir dir;
    QuietLog log;
    // Three levels are missing, so creating just the last folder would not be enough.
    std::string nested = dir / "a/b/c";
    {
        eng::PrefStore store(nested, log);
        store.setInt(keys::altınıkaydet, 77);
        ASSERT_TRUE(store.flush());
    }
    eng::PrefStore reloaded(nested, log);
    EXPECT_EQ(reloaded.getInt(keys::altınıkaydet), 77);
}

TEST(PrefStore, KeysThatCouldNotBeLoadedAgainAreRefused) {
    // Saving such a key would make the whole file unreadable next launch.
    TempDir dir;
    QuietLog log;
    {
        eng::PrefStore store(dir.path(), log);
        store.setInt(keys::altınıkaydet, 5);
        // One byte past the limit. The limit counts bytes, not letters, so a key with Turkish
        // letters reaches it sooner than its length on screen suggests.
        store.setInt(std::string(eng::PrefStore::kMaxKeyBytes + 1, 'k'), 1);
        // The byte 0xff occurs nowhere in valid UTF-8. The space after it also ends the hex
        // escape.
        store.setInt("bad\xff utf8", 1);
        EXPECT_EQ(store.getInt(std::string(eng::PrefStore::kMaxKeyBytes + 1, 'k')), 0);
        // Read before anything is stored under the longest allowed key. A store that cut the
        // overlong key to size instead of refusing it would return 1 here.
        EXPECT_EQ(store.getInt(std::string(eng::PrefStore::kMaxKeyBytes, 'k')), 0);
        store.setInt(std::string(eng::PrefStore::kMaxKeyBytes, 'k'), 2);  // the longest allowed
        ASSERT_TRUE(store.flush());
    }
    // Two keys were refused, yet one line is expected: the message is given once for the store,
    // not once for each key.
    EXPECT_EQ(linesContaining(log, "cannot be saved"), 1);
    eng::PrefStore reloaded(dir.path(), log);
    EXPECT_EQ(reloaded.getInt(keys::altınıkaydet), 5);
    EXPECT_EQ(reloaded.getInt(std::string(eng::PrefStore::kMaxKeyBytes, 'k')), 2);
    EXPECT_EQ(linesContaining(log, "damaged"), 0);
}

// ---------------------------------------------------------------------------------------------
// Dirty tracking

/// Forwards to the real operations and counts the calls.
class CountingOps : public eng::PrefFileOps {
public:
    // The store takes ownership of the operations, so the test can't ask them for the count later.
    // The counter therefore belongs to the test and must outlive the store; declare it before the
    // store.
    explicit CountingOps(int& calls) : calls_(calls) {}
    bool makeDirs(const std::string& d) override {
        ++calls_;
        return real_->makeDirs(d);
    }
    bool writeFile(const std::string& p, const std::string& b) override {
        ++calls_;
        return real_->writeFile(p, b);
    }
    bool fsyncFile(const std::string& p) override {
        ++calls_;
        return real_->fsyncFile(p);
    }
    bool renameFile(const std::string& f, const std::string& t) override {
        ++calls_;
        return real_->renameFile(f, t);
    }
    bool fsyncDir(const std::string& d) override {
        ++calls_;
        return real_->fsyncDir(d);
    }
    bool removeFile(const std::string& p) override {
        ++calls_;
        return real_->removeFile(p);
    }
    bool linkFile(const std::string& e, const std::string& n) override {
        ++calls_;
        return real_->linkFile(e, n);
    }

private:
    int& calls_;
    // Every counted call still reaches the disk, so a test using this class can also check the
    // saved file.
    std::unique_ptr<eng::PrefFileOps> real_ = eng::makePosixFileOps();
};

TEST(PrefStore, FlushIfDirtyWritesOnlyAfterAChange) {
    TempDir dir;
    QuietLog log;
    int calls = 0;
    eng::PrefStore store(dir.path(), log, std::make_unique<CountingOps>(calls));
    // Without this reset the folder creation at opening would count as a call of the first
    // flushIfDirty().
    calls = 0;  // opening made sure of the folder
    EXPECT_TRUE(store.flushIfDirty());
    EXPECT_EQ(calls, 0);

    store.setInt(keys::altınıkaydet, 10);
    store.setFloat(keys::eskiskor, 0.0f);
    EXPECT_TRUE(store.flushIfDirty());
    EXPECT_GT(calls, 0);
    EXPECT_FALSE(store.dirty());

    // Writing what is already stored is no change; -0.0 after 0.0 is one.
    calls = 0;
    store.setInt(keys::altınıkaydet, 10);
    store.setFloat(keys::eskiskor, 0.0f);
    EXPECT_FALSE(store.dirty());
    EXPECT_TRUE(store.flushIfDirty());
    EXPECT_EQ(calls, 0);
    // The store has to compare floats by their bits: 0.0f == -0.0f is true, so == would drop this
    // write.
    store.setFloat(keys::eskiskor, -0.0f);
    EXPECT_TRUE(store.dirty());
    // A second change to another key, so the flush that follows has both an int and a float to
    // carry.
    store.setInt(keys::altınıkaydet, 11);
    EXPECT_TRUE(store.flushIfDirty());
    EXPECT_GT(calls, 0);

    // The first store is still open, so this one reads without holding the lock. That is enough
    // here, as it saves nothing and the log isn't checked.
    eng::PrefStore reloaded(dir.path(), log);
    EXPECT_EQ(reloaded.getInt(keys::altınıkaydet), 11);
    // The fallback is positive, so a missing key fails the check too.
    EXPECT_TRUE(std::signbit(reloaded.getFloat(keys::eskiskor, 1.0f)));
}

// ---------------------------------------------------------------------------------------------
// Restarts of a real process

/// Runs body in a child process that ends with _exit(body() ? 0 : 1); returns the wait status.
template <class Body>
int inChild(Body body) {
    // The child gets a copy of everything the test has built, including its TempDir. It must leave
    // through _exit, which runs no destructors of the enclosing test; otherwise the copy would
    // delete the folder the parent is about to read. Locals of body itself are destroyed as usual
    // when it returns.
    pid_t pid = ::fork();
    if (pid == 0) {
        // Stays false when body throws, so an exception becomes exit status 1 and never travels up
        // into the copied test runner.
        bool ok = false;
        try {
            ok = body();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The raw status, not the exit code. Callers check WIFEXITED before WEXITSTATUS, because a
    // child ended by a signal has no exit code to read.
    return status;
}

TEST(PrefStoreRestart, ValuesFlushedByAnEndedProcessAreReadByTheNextOne) {
    TempDir dir;
    // An expectation that fails in the child is recorded in the child's memory and lost with it.
    // The body therefore returns its verdict as a bool, which reaches the parent through the exit
    // status.
    int status = inChild([&] {
        QuietLog log;
        eng::PrefStore store(dir.path(), log);
        write(store, kNew);
        store.setFloat(keys::enyüksekskor, 0.1f);
        return store.flush();
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QuietLog log;
    eng::PrefStore store(dir.path(), log);
    EXPECT_TRUE(holds(store, kNew));
    EXPECT_EQ(bits(store.getFloat(keys::enyüksekskor)), bits(0.1f));
}

TEST(PrefStoreRestart, KillRightAfterAFlushLosesNothingFlushed) {
    TempDir dir;
    // The pipe orders the two processes: the child writes a byte only after its flush has
    // returned, and the parent kills it only after reading that byte. No sleep is needed, and the
    // kill can't come before the save.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // Forks directly instead of using inChild(), since this child must still be running, with its
    // store open, when the signal arrives.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        QuietLog log;
        eng::PrefStore store(dir.path(), log);
        write(store, kNew);
        char flushed = store.flush() ? '1' : '0';
        // Written after the flush and never flushed: gone with the process.
        store.setInt(keys::marketegirildi, 1);
        (void)!::write(ready[1], &flushed, 1);
        // The child must never go past this point, or it would run the parent's half of the test.
        // The loop is needed because pause() returns after a handled signal.
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char flushed = 0;
    // Waits for the child's byte. The parent has closed its own writing end, so a child that dies
    // early gives end of file: read returns 0 and the test fails instead of hanging.
    ASSERT_EQ(::read(ready[0], &flushed, 1), 1);
    ::close(ready[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Confirms that the child was ended by the signal. SIGKILL can't be caught, so no destructor
    // had a chance to save anything late.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_EQ(flushed, '1');

    QuietLog log;
    eng::PrefStore store(dir.path(), log);
    EXPECT_TRUE(holds(store, kNew));
    // Shows that the store had not written the later value by itself: only a flush reaches the
    // disk.
    EXPECT_EQ(store.getInt(keys::marketegirildi), 0);
}

// ---------------------------------------------------------------------------------------------
// Damaged files

struct DamagedCase {
    const char* name;
    // A std::string and not a C string, because one case begins with a zero byte and would
    // otherwise look empty.
    std::string bytes;
};

// Files that must be refused as a whole, in contrast to the single bad values of the
// PrefStoreRules tests. Cases whose inner entry is valid show that it isn't rescued from a file
// with a wrong frame.
std::vector<DamagedCase> damagedCases() {
    std::string valid = R"({"format": 1, "values": {"altınıkaydet": {"int": 120}}})";
    // Sizes that matter: the outer object and "values" make 2 levels and the 15 arrays bring the
    // depth to 17. The last case is valid JSON, since trailing spaces are allowed, and is refused
    // only because 1100000 of them pass the limit of 1048576 bytes. The binary case states its
    // length 4, as its first byte is zero.
    return {
        {"empty", ""},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"not JSON", "altınıkaydet=120\n"},
        {"binary", std::string("\0\x01\xff\xfe", 4)},
        {"top level array", "[1, 2, 3]"},
        {"no format", R"({"values": {"altınıkaydet": {"int": 120}}})"},
        {"unknown format", R"({"format": 2, "values": {}})"},
        {"values not an object", R"({"format": 1, "values": [120]})"},
        {"format given twice", R"({"format": 1, "format": 1, "values": {"altınıkaydet": {"int": 120}}})"},
        {"values given twice", R"({"format": 1, "values": {}, "values": {"altınıkaydet": {"int": 120}}})"},
        // Small, but past the depth any file of the game has: refused before anything is built.
        {"nested 17 deep",
         R"({"format": 1, "values": {"altınıkaydet": )" + std::string(15, '[') + std::string(15, ']') + "}}"},
        {"32748 brackets", "[" + std::string(32747, '[') + std::string(32748, ']')},
        {"1 MB key", R"({"format": 1, "values": {")" + std::string(1000000, 'k') + R"(": {"int": 1}}})"},
        {"over 1 MiB", R"({"format": 1, "values": {"altınıkaydet": {"int": 120}}})" + std::string(1100000, ' ')},
    };
}

TEST(PrefStoreDamagedFile, IsMovedAsideIntactAndTheStoreStartsEmpty) {
    for (const auto& c : damagedCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        QuietLog log;
        std::string file = dir / "prefs.json";
        writeBytes(file, c.bytes);
        {
            eng::PrefStore store(dir.path(), log);
            EXPECT_TRUE(blank(store));
            EXPECT_EQ(store.getInt(keys::altınıkaydet), 0);

            auto aside = filesStartingWith(dir.path(), "prefs.json.damaged-");
            ASSERT_EQ(aside.size(), 1u);
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a
            // mismatch, and some cases are over a megabyte long.
            EXPECT_TRUE(readBytes(aside[0]) == c.bytes) << "the damaged bytes must be kept as they were";
            EXPECT_FALSE(fs::exists(file));
            ASSERT_EQ(log.lines().size(), 1u);
            // The space after the name matters: the path of the moved file begins with the same
            // characters, so without it this search could be satisfied by that path alone.
            EXPECT_NE(log.lines()[0].find(file + " "), std::string::npos) << log.lines()[0];
            EXPECT_NE(log.lines()[0].find(aside[0]), std::string::npos) << log.lines()[0];

            // The game goes on and saves afresh beside the kept file.
            store.setInt(keys::altınıkaydet, 3);
            EXPECT_TRUE(store.flush());
            // Saving creates a new prefs.json and must not touch the copy set aside.
            EXPECT_TRUE(readBytes(aside[0]) == c.bytes);
        }
        eng::PrefStore reloaded(dir.path(), log);
        EXPECT_EQ(reloaded.getInt(keys::altınıkaydet), 3);
    }
}

TEST(PrefStoreDamagedFile, NeverReplacesAFileMovedAsideBefore) {
    TempDir dir;
    QuietLog log;
    // Files already under the names of this second and the next ones: they must all survive.
    std::vector<std::string> earlier;
    // Covers four seconds, so the clock may advance during the test without reaching a free name.
    // With a start at 1000 the names end in 999, 1000, 1001 and 1002, and both stores below must
    // find others.
    for (long t = std::time(nullptr) - 1, end = t + 4; t < end; ++t) {
        earlier.push_back(dir / ("prefs.json.damaged-" + std::to_string(t)));
        writeBytes(earlier.back(), "earlier " + std::to_string(t));
    }
    writeBytes(dir / "prefs.json", "first");
    { eng::PrefStore store(dir.path(), log); }
    writeBytes(dir / "prefs.json", "second");
    { eng::PrefStore store(dir.path(), log); }

    // Six files are expected: the two damaged ones and the four that were there. Both lists are
    // sorted because the directory returns its names in no fixed order.
    std::vector<std::string> expected{"first", "second"};
    for (const auto& name : earlier) expected.push_back(readBytes(name));
    std::vector<std::string> contents;
    for (const auto& name : filesStartingWith(dir.path(), "prefs.json.damaged-")) contents.push_back(readBytes(name));
    std::sort(contents.begin(), contents.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents, expected);
    // expected was read after the stores ran and would follow a file that had been overwritten.
    // This checks that each earlier name still holds its earlier text.
    for (size_t i = 0; i < earlier.size(); ++i) EXPECT_EQ(readBytes(earlier[i]).rfind("earlier ", 0), 0u) << earlier[i];
}

TEST(PrefStoreDamagedFile, AFolderInThePlaceOfTheFileIsLeftAlone) {
    TempDir dir;
    QuietLog log;
    fs::create_directory(dir / "prefs.json");
    // A file inside the folder shows whether the folder was emptied or replaced on the way.
    writeBytes(dir / "prefs.json/inside", "keep");
    eng::PrefStore store(dir.path(), log);
    EXPECT_TRUE(blank(store));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(dir / "prefs.json"), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find("folder"), std::string::npos) << log.lines()[0];

    store.setInt(keys::altınıkaydet, 8);
    // Flushed twice to see that the failure isn't logged again; the value stays readable in
    // memory.
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(store.getInt(keys::altınıkaydet), 8);
    EXPECT_EQ(log.lines().size(), 1u) << "reported once, at load";
    EXPECT_TRUE(fs::is_directory(dir / "prefs.json"));
    EXPECT_EQ(readBytes(dir / "prefs.json/inside"), "keep");
    // The dot at the end of the prefix leaves out the folder prefs.json itself. Only the lock file
    // may remain: no temp file from the two failed saves and nothing moved aside.
    EXPECT_EQ(filesStartingWith(dir.path(), "prefs.json."), std::vector<std::string>{dir / "prefs.json.lock"});
}

TEST(PrefStoreDamagedFile, ATempFileLeftByACrashIsIgnoredAndRemoved) {
    TempDir dir;
    QuietLog log;
    {
        eng::PrefStore store(dir.path(), log);
        write(store, kOld);
        ASSERT_TRUE(store.flush());
    }
    const std::string cut = R"({"format": 1, "values": {"altınıkai)";
    writeBytes(dir / "prefs.json.tmp", cut);           // the name older versions used
    writeBytes(dir / "prefs.json.4242.7.tmp", cut);    // a process of another id
    writeBytes(dir / "prefs.json.notes.tmp", "mine");  // not a name a save writes
    // The removal happens while the store opens; nothing is saved afterwards in this test. The
    // saved file is read as usual, so leftovers beside it have no bearing on the values.
    eng::PrefStore store(dir.path(), log);
    EXPECT_TRUE(holds(store, kOld));
    EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp"));
    EXPECT_FALSE(fs::exists(dir / "prefs.json.4242.7.tmp"));
    EXPECT_EQ(readBytes(dir / "prefs.json.notes.tmp"), "mine");
    // One line for each file removed. The third file looks similar but doesn't have a process id
    // and a number in its name, and stays.
    EXPECT_EQ(linesContaining(log, "removed"), 2);
    EXPECT_EQ(linesContaining(log, "damaged"), 0);
}

// ---------------------------------------------------------------------------------------------
// Hostile things at the names a save writes

/// Puts something that is not a plain file at path: what a careless or hostile hand may leave.
struct Hostile {
    const char* name;
    // path is where the thing is put. outside names a target beyond the data folder, which only
    // the two link cases use.
    std::function<void(const std::string& path, const std::string& outside)> make;
};

// Each thing turns an ordinary open for writing into something else: a pipe can block it, a link
// can lead the bytes to another place, and a folder makes it fail. ASSERT_EQ leaves its function
// with a plain return, which the lambdas allow because they return void.
std::vector<Hostile> hostileThings() {
    return {
        {"a pipe", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"a link to nowhere outside",
         [](const std::string& p, const std::string& outside) { fs::create_symlink(outside, p); }},
        {"a link to a file outside",
         [](const std::string& p, const std::string& outside) {
             // The target is written before the link to it is made, with the exact text that
             // expectOutsideUntouched() looks for.
             writeBytes(outside, "not yours");
             fs::create_symlink(outside, p);
         }},
        {"a folder", [](const std::string& p, const std::string&) { fs::create_directory(p); }},
    };
}

/// The file outside the data folder is as it was: absent, or holding what it held.
void expectOutsideUntouched(const std::string& outside) {
    // exists() follows links, so a dangling link at this path would count as absent. The other
    // branch therefore asks symlink_status, which sees the link itself.
    if (fs::exists(outside))
        EXPECT_EQ(readBytes(outside), "not yours");
    else
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
}

TEST(PrefStoreHostile, AnythingButAFileAtATempNameIsSetAsideAndNothingIsWrittenOutside) {
    // Found at the start: at the old temp name, at the name this process's first save would take,
    // and at the lock's name.
    const std::vector<std::string> names = {"prefs.json.tmp", "prefs.json." + std::to_string(::getpid()) + ".1.tmp",
                                            "prefs.json.lock"};
    // Four things at three names give twelve runs, each with its own pair of folders, so a
    // leftover of one can't influence the next.
    for (const Hostile& thing : hostileThings()) {
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(thing.name) + " at " + name);
            TempDir dir, elsewhere;
            QuietLog log;
            {
                eng::PrefStore store(dir.path(), log);
                write(store, kOld);
                ASSERT_TRUE(store.flush());
            }
            // Only the lock file can be present at one of these names; for the two temp names this
            // does nothing. The first store is already closed, so it no longer uses the file.
            fs::remove(dir / name);  // the lock file the first store left
            thing.make(dir / name, elsewhere / "target");
            // The names are inspected as the store opens, before it saves, so the checks on the
            // log and the .aside- file come ahead of the next flush.
            eng::PrefStore store(dir.path(), log);
            EXPECT_TRUE(holds(store, kOld));
            ASSERT_EQ(linesContaining(log, "not a plain file"), 1);
            EXPECT_EQ(linesContaining(log, "set it aside to " + dir / name + ".aside-"), 1) << log.lines().back();
            EXPECT_EQ(filesStartingWith(dir.path(), name + ".aside-").size(), 1u);

            // The values on disk are kOld until this flush, so "new" below proves that a save
            // works with the obstacle out of the way.
            write(store, kNew);
            EXPECT_TRUE(store.flush());
            EXPECT_EQ(whatIsSaved(dir.path()), "new");
            expectOutsideUntouched(elsewhere / "target");
            EXPECT_TRUE(testsupport::tempFiles(dir.path()).empty());
        }
    }
}

TEST(PrefStoreHostile, SomethingPutAtTheNextTempNameAfterTheStartIsNeitherWrittenThroughNorWaitedOn) {
    for (const Hostile& thing : hostileThings()) {
        SCOPED_TRACE(thing.name);
        TempDir dir, elsewhere;
        QuietLog log;
        eng::PrefStore store(dir.path(), log);
        write(store, kOld);
        ASSERT_TRUE(store.flush());  // took "prefs.json.<pid>.1.tmp"
        const std::string next = dir / ("prefs.json." + std::to_string(::getpid()) + ".2.tmp");
        // Placed after the store has opened, so the inspection at the start, shown in the test
        // above, can't have dealt with it. The save itself has to cope.
        thing.make(next, elsewhere / "target");

        write(store, kNew);
        // Opening a pipe for writing waits until somebody reads from it, and nobody does here. The
        // save must therefore succeed without opening what stands at that name.
        EXPECT_TRUE(store.flush());  // a pipe would have blocked it here
        EXPECT_EQ(whatIsSaved(dir.path()), "new");
        // symlink_status doesn't follow links, so the link to nowhere counts as present. By now
        // whatIsSaved() has opened a second store as well, and that one, being without the lock,
        // must have left the thing alone too.
        EXPECT_TRUE(fs::exists(fs::symlink_status(next))) << "what was there is left where it was";
        expectOutsideUntouched(elsewhere / "target");
    }
}

// ---------------------------------------------------------------------------------------------
// One store of a folder at a time

TEST(PrefStoreLock, ASecondStoreOfTheFolderReadsButNeverSaves) {
    TempDir dir;
    QuietLog firstLog, secondLog;
    // Held by pointer so that the test can end this store at a chosen moment, with reset(), while
    // the rest goes on.
    auto first = std::make_unique<eng::PrefStore>(dir.path(), firstLog);
    write(*first, kOld);
    ASSERT_TRUE(first->flush());
    {
        // Both stores live in one process, so the lock has to work between stores and not just
        // between processes. Plain fcntl locks belong to the whole process and would not conflict
        // here.
        eng::PrefStore second(dir.path(), secondLog);
        EXPECT_TRUE(holds(second, kOld)) << "it reads what the first one saved";
        ASSERT_EQ(secondLog.lines().size(), 1u);
        EXPECT_NE(secondLog.lines()[0].find("another copy of the game is using " + dir.path()), std::string::npos)
            << secondLog.lines()[0];
        // Changes only the second store's memory. Its 175 coins must not show up when the folder
        // is read again further down.
        write(second, kNew);
        EXPECT_FALSE(second.flush());
        EXPECT_FALSE(second.flushIfDirty());
        EXPECT_EQ(secondLog.lines().size(), 1u) << "said once";
        // The first one saves on as before.
        first->setInt(keys::altınıkaydet, 121);
        EXPECT_TRUE(first->flush());
    }
    EXPECT_TRUE(firstLog.lines().empty());
    first.reset();
    // With the first gone, the folder is free for the next store.
    QuietLog log;
    eng::PrefStore next(dir.path(), log);
    // 121 is the last value the first store flushed, after the second one had tried to save 175.
    EXPECT_EQ(next.getInt(keys::altınıkaydet), 121);
    next.setInt(keys::altınıkaydet, 122);
    EXPECT_TRUE(next.flush());
    EXPECT_TRUE(log.lines().empty());
}

TEST(PrefStoreLock, ASecondStoreLeavesADamagedFileToTheFirst) {
    TempDir dir;
    QuietLog log;
    // Opened on an empty folder and then left alone: the damaged file appears only afterwards, so
    // this store never looks at it.
    eng::PrefStore first(dir.path(), log);
    writeBytes(dir / "prefs.json", "{cut");
    eng::PrefStore second(dir.path(), log);
    EXPECT_TRUE(blank(second));
    // Moving the file is a change to the folder, which only the store holding the lock may make.
    // The second one just starts empty.
    EXPECT_EQ(readBytes(dir / "prefs.json"), "{cut");
    EXPECT_TRUE(filesStartingWith(dir.path(), "prefs.json.damaged").empty());
}

TEST(PrefStoreLock, AFolderNotThereYetIsMadeAndLockedAsTheFirstStoreOpens) {
    // Two copies started on a folder that is not there yet: the second must know of the first
    // before either has saved, or the later save of the two would undo the other.
    TempDir dir;
    QuietLog firstLog, secondLog;
    const std::string later = dir / "not/yet";
    eng::PrefStore first(later, firstLog);
    // The folder exists before any flush. The lock is a file inside it, so there is nothing to
    // lock until the folder has been made.
    EXPECT_TRUE(fs::is_directory(later));
    EXPECT_TRUE(firstLog.lines().empty());
    eng::PrefStore second(later, secondLog);
    EXPECT_EQ(linesContaining(secondLog, "another copy of the game is using " + later), 1);
    second.setInt(keys::altınıkaydet, 212);
    EXPECT_FALSE(second.flush());
    first.setInt(keys::altınıkaydet, 103);
    EXPECT_TRUE(first.flush());
    EXPECT_EQ(secondLog.lines().size(), 1u);
    QuietLog log;
    // Read by a third store while the other two are still open, so the value must come from the
    // disk. It lives until the end of this statement.
    EXPECT_EQ(eng::PrefStore(later, log).getInt(keys::altınıkaydet), 103) << "the first one's save, and only it";
}

// ---------------------------------------------------------------------------------------------
// Faults in the middle of a flush

struct SimulatedCrash {};

// A crash is played by throwing SimulatedCrash. The exception must pass through the store
// uncaught; the destructors it runs on the way close the store, so the same test can open the
// folder again.
enum class Fault {
    Fail,         // the operation returns false
    CrashBefore,  // the process dies as the operation starts
    CrashAfter,   // the process dies once the operation is done
    CrashMidway,  // writing only: half the bytes reach the file, then the process dies
};

/// Real operations, with one fault at the operation numbered `at` (0 = the first call).
class FaultyOps : public eng::PrefFileOps {
public:
    // names collects the operations in call order, the faulty one included. It belongs to the
    // test, since the store owns this object. With at = -1 no call ever matches and everything
    // goes through.
    FaultyOps(Fault fault, int at, std::vector<std::string>& names) : fault_(fault), at_(at), names_(names) {}

    bool makeDirs(const std::string& d) override {
        return step("makeDirs", [&] { return real_->makeDirs(d); });
    }
    bool writeFile(const std::string& p, const std::string& b) override {
        // Handled before step(), which can only run an operation whole or not at all. calls_ needs
        // no increment here, because the exception ends the store's work.
        if (fault_ == Fault::CrashMidway && calls_ == at_) {
            names_.push_back("writeFile");
            // Half by bytes: of a 100-byte file the first 50 reach the disk, which leaves text
            // that can't be parsed.
            real_->writeFile(p, b.substr(0, b.size() / 2));
            throw SimulatedCrash{};
        }
        return step("writeFile", [&] { return real_->writeFile(p, b); });
    }
    bool fsyncFile(const std::string& p) override {
        return step("fsyncFile", [&] { return real_->fsyncFile(p); });
    }
    bool renameFile(const std::string& f, const std::string& t) override {
        return step("renameFile", [&] { return real_->renameFile(f, t); });
    }
    bool fsyncDir(const std::string& d) override {
        return step("fsyncDir", [&] { return real_->fsyncDir(d); });
    }
    bool removeFile(const std::string& p) override {
        return step("removeFile", [&] { return real_->removeFile(p); });
    }
    bool linkFile(const std::string& e, const std::string& n) override {
        return step("linkFile", [&] { return real_->linkFile(e, n); });
    }

private:
    // Runs one operation, or the fault in its place. The name is recorded first, so a failing call
    // appears in the list as well.
    template <class Op>
    bool step(const char* name, Op op) {
        names_.push_back(name);
        // Compares the number before the increment, so exactly one call is hit. With at_ = 1 call
        // 0 runs, call 1 gets the fault, and call 2 and later run again, which lets the store tidy
        // up after a failure.
        if (calls_++ != at_) return op();
        switch (fault_) {
            // Sets errno the way a failed system call does, since the store gets only false from
            // the operation and has no other way to learn the reason.
            case Fault::Fail: errno = EIO; return false;
            case Fault::CrashBefore: throw SimulatedCrash{};
            // The operation takes full effect on the disk, but the store never hears its result.
            case Fault::CrashAfter: op(); throw SimulatedCrash{};
            case Fault::CrashMidway: return op();  // not a write: nothing to cut short
        }
        return false;
    }

    Fault fault_;
    int at_;
    int calls_ = 0;
    std::vector<std::string>& names_;
    std::unique_ptr<eng::PrefFileOps> real_ = eng::makePosixFileOps();
};

/// The operations of opening a store and of one clean flush, in order.
std::vector<std::string> opsOfACleanFlush() {
    TempDir dir;
    QuietLog log;
    std::vector<std::string> names;
    // The recording starts with the constructor, so makeDirs is entry 0. The tests below use
    // positions in this list as fault numbers, which works because their stores go through the
    // same calls from opening onwards.
    eng::PrefStore store(dir.path(), log, std::make_unique<FaultyOps>(Fault::Fail, -1, names));
    write(store, kNew);
    EXPECT_TRUE(store.flush());
    return names;
}

TEST(PrefStoreFaults, OpeningMakesTheFolderAndAFlushIsFourOperationsEndingWithTheFolderSync) {
    // The order is what protects the file. The bytes go to a temp file and are synced before the
    // rename puts them in place, so the final name never stands for contents still on their way.
    // Syncing the folder last makes the rename itself survive a power loss.
    EXPECT_EQ(opsOfACleanFlush(),
              (std::vector<std::string>{"makeDirs", "writeFile", "fsyncFile", "renameFile", "fsyncDir"}));
}

TEST(PrefStoreFaults, AFailureAtAnyStepKeepsTheOldFileWholeAndTheValuesInMemory) {
    const std::vector<std::string> flushOps = opsOfACleanFlush();
    for (bool oldFile : {true, false}) {
        // k = 0 hits the folder creation at opening, before any flush; the other numbers hit the
        // save. The folder itself exists in each run, because TempDir made it.
        for (int k = 0; k < int(flushOps.size()); ++k) {
            SCOPED_TRACE((oldFile ? "over an old file, failing " : "first save, failing ") + flushOps[k]);
            TempDir dir;
            QuietLog log;
            if (oldFile) {
                eng::PrefStore store(dir.path(), log);
                write(store, kOld);
                ASSERT_TRUE(store.flush());
            }
            std::vector<std::string> names;
            eng::PrefStore store(dir.path(), log, std::make_unique<FaultyOps>(Fault::Fail, k, names));
            write(store, kNew);
            // Failure is reported even at the last step, when the new file is already in place:
            // without the folder sync the rename isn't known to last, so the store stays dirty and
            // can try again.
            EXPECT_FALSE(store.flush());
            EXPECT_TRUE(store.dirty());
            EXPECT_TRUE(holds(store, kNew));
            // One line in each run, whether the problem came up at opening or during the flush.
            EXPECT_EQ(linesContaining(log, "cannot save"), 1);
            EXPECT_TRUE(testsupport::tempFiles(dir.path()).empty()) << "a failed flush removes its temp file";

            // Until the rename is done the old state stands; after it, the new one.
            bool renamed = flushOps[k] == "fsyncDir";
            // Only a failing fsyncDir, the last step, comes after the rename. At k = 3 the rename
            // itself failed, so the result is "old" over an old file and "blank" for a first save.
            std::string expected = renamed ? "new" : oldFile ? "old" : "blank";
            EXPECT_EQ(whatIsSaved(dir.path()), expected);
        }
    }
}

TEST(PrefStoreFaults, ACrashAtAnyMomentLeavesAllOldOrAllNewValues) {
    const std::vector<std::string> flushOps = opsOfACleanFlush();
    for (Fault fault : {Fault::CrashBefore, Fault::CrashAfter, Fault::CrashMidway}) {
        for (bool oldFile : {true, false}) {
            for (int k = 0; k < int(flushOps.size()); ++k) {
                // In the other operations CrashMidway runs the call normally and throws nothing,
                // so EXPECT_THROW would fail. That leaves 22 runs: two faults at five steps and
                // one at the write, each with and without an old file.
                if (fault == Fault::CrashMidway && flushOps[k] != "writeFile") continue;
                SCOPED_TRACE(std::string(fault == Fault::CrashBefore  ? "crash before "
                                         : fault == Fault::CrashAfter ? "crash after "
                                                                      : "crash in the middle of ") +
                             flushOps[k] + (oldFile ? " over an old file" : " of the first save"));
                TempDir dir;
                QuietLog log;
                if (oldFile) {
                    eng::PrefStore store(dir.path(), log);
                    write(store, kOld);
                    ASSERT_TRUE(store.flush());
                }
                // The store is built inside the block, because for k = 0 the exception already
                // comes from its constructor. In the other runs leaving the block closes it, so
                // whatIsSaved() opens the folder as a new launch would.
                EXPECT_THROW(
                    {
                        std::vector<std::string> names;
                        eng::PrefStore store(dir.path(), log, std::make_unique<FaultyOps>(fault, k, names));
                        write(store, kNew);
                        store.flush();
                    },
                    SimulatedCrash);
                // The rename decides. A crash before it, or one as it starts, keeps the old state;
                // once it has been done the new values count, even though the folder sync never
                // ran.
                bool renamed = flushOps[k] == "fsyncDir" || (flushOps[k] == "renameFile" && fault == Fault::CrashAfter);
                std::string expected = renamed ? "new" : oldFile ? "old" : "blank";
                EXPECT_EQ(whatIsSaved(dir.path()), expected);
                // The half-written bytes lie in a temp file, so they must not be treated as a
                // damaged prefs.json.
                EXPECT_TRUE(filesStartingWith(dir.path(), "prefs.json.damaged").empty());
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Values checked on load, key by key

/// A file of the game's keys: the good ones every case keeps, and the entry under test.
std::string fileWith(const std::string& key, const std::string& entry) {
    // entry is pasted in as raw JSON. A case can therefore close its value and add another member:
    // {"int": 5}, "altınıkaydet": {"int": 6} makes the key stand twice.
    return R"({"format": 1, "values": {"topalındı": {"int": 2}, "top2alındı": {"int": 2}, ")" + key + "\": " + entry +
           "}}";
}

// Both values are 2, so a lost key, which reads as 0, is noticed.
bool keepsTheGoodKeys(const eng::PrefStore& store) {
    return store.getInt(keys::topalındı) == 2 && store.getInt(keys::top2alındı) == 2;
}

TEST(PrefStoreRules, AValueOutsideItsRuleReadsAsAbsentAndTheFileIsKeptBesideIt) {
    struct Case {
        const char* name;
        const char* key;
        // Raw JSON placed after the key by fileWith(), so it may be malformed as a value but must
        // leave the file parseable.
        const char* entry;
    };
    const Case cases[] = {
        {"coins below 0", keys::altınıkaydet, R"({"int": -500})"},
        {"lives below 0", keys::başlangıçhakkı, R"({"int": -1})"},
        {"coins as a float", keys::altınıkaydet, R"({"float": 120.5})"},
        {"best height not a number", keys::eskiskor, R"({"float": "nan"})"},
        {"best height infinite", keys::eskiskor, R"({"float": "inf"})"},
        {"run height past a million metres", keys::enyüksekskor, R"({"float": 3e9})"},
        {"best height far below", keys::eskiskor, R"({"float": -3e38})"},
        {"best height as an integer", keys::eskiskor, R"({"int": 40})"},
        {"skin as a float", keys::topdeğişti, R"({"float": 2})"},
        // What the file itself cannot hold as the key's type: the key alone is lost, not the file.
        {"coins past a 32-bit integer", keys::altınıkaydet, R"({"int": 2147483648})"},
        {"coins far past it", keys::altınıkaydet, R"({"int": 30000000000000000000})"},
        {"coins with a fraction", keys::altınıkaydet, R"({"int": 1.5})"},
        {"coins as text", keys::altınıkaydet, R"({"int": "100000"})"},
        {"best height past a float", keys::eskiskor, R"({"float": 1e39})"},
        {"best height as text", keys::eskiskor, R"({"float": "high"})"},
        {"a bare number", keys::altınıkaydet, "120"},
        {"an unknown type", keys::altınıkaydet, R"({"long": 120})"},
        {"two types", keys::altınıkaydet, R"({"int": 1, "float": 1.0})"},
        {"a type named twice", keys::altınıkaydet, R"({"int": 1, "int": 2})"},
        {"the key given twice", keys::altınıkaydet, R"({"int": 5}, "altınıkaydet": {"int": 6})"},
        {"nested within the depth", keys::altınıkaydet, R"({"int": [[[[1]]]]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        QuietLog log;
        const std::string original = fileWith(c.key, c.entry);
        writeBytes(dir / "prefs.json", original);
        {
            // The rules are handed in when the store is made. Without them the ranges aren't
            // checked: the reload test above gets -3 back under a key of the game.
            eng::PrefStore store(dir.path(), log, eng::makePosixFileOps(), keys::rules());
            EXPECT_TRUE(keepsTheGoodKeys(store));
            // The two good keys and nothing else; the bad one must not linger under some
            // replacement value.
            EXPECT_EQ(store.toJson().size(), 2u) << store.toJson().dump();
            EXPECT_EQ(store.getInt(c.key, -7), -7);
            // Asked with both types, so the value can't have survived by being converted to the
            // other one.
            EXPECT_EQ(store.getFloat(c.key, -7.0f), -7.0f);

            const auto aside = filesStartingWith(dir.path(), "prefs.json.damaged-");
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(readBytes(aside[0]), original);
            ASSERT_EQ(log.lines().size(), 1u);
            // The line has to name the file and the key in quotes, and, as checked next, where the
            // original was kept.
            EXPECT_NE(log.lines()[0].find(dir / "prefs.json: \"" + c.key + "\" "), std::string::npos) << log.lines()[0];
            EXPECT_NE(log.lines()[0].find("kept as " + aside[0]), std::string::npos) << log.lines()[0];
            EXPECT_EQ(readBytes(dir / "prefs.json"), original) << "nothing is replaced before a save";

            // The next save leaves the bad value out; the kept file keeps it.
            EXPECT_TRUE(store.dirty());
            EXPECT_TRUE(store.flushIfDirty());
            EXPECT_EQ(readBytes(aside[0]), original);
        }
        // A separate log, because the first one already holds the report. The rewritten file has
        // no bad value left and must load without a word.
        QuietLog again;
        eng::PrefStore reloaded(dir.path(), again, eng::makePosixFileOps(), keys::rules());
        EXPECT_TRUE(keepsTheGoodKeys(reloaded));
        // front() would be invalid on an empty log, but the part after << is evaluated only when
        // the expectation fails, and then a line exists. The same pattern is used further down.
        EXPECT_TRUE(again.lines().empty()) << again.lines().front();
        EXPECT_EQ(filesStartingWith(dir.path(), "prefs.json.damaged-").size(), 1u);
    }
}

TEST(PrefStoreRules, ValuesAtTheEdgesOfTheirRulesLoadAsTheyAre) {
    // The limits belong to the allowed range: 0 and 2147483647 for coins, 1000000 metres in both
    // directions for heights. A key without a rule takes any value of a known type, even a NaN.
    const std::pair<const char*, const char*> cases[] = {
        {keys::altınıkaydet, R"({"int": 0})"},          {keys::altınıkaydet, R"({"int": 2147483647})"},
        {keys::başlangıçhakkı, R"({"int": 0})"},        {keys::eskiskor, R"({"float": 1000000})"},
        {keys::enyüksekskor, R"({"float": -1000000})"}, {keys::eskiskor, R"({"float": -0.0})"},
        {keys::topdeğişti, R"({"int": 99})"},  // no skin of that number: the game ignores it
        {keys::topdeğişti, R"({"int": -2147483648})"},  {"not a key of the game", R"({"float": "nan"})"},
    };
    for (const auto& [key, entry] : cases) {
        SCOPED_TRACE(std::string(key) + " " + entry);
        TempDir dir;
        QuietLog log;
        writeBytes(dir / "prefs.json", fileWith(key, entry));
        eng::PrefStore store(dir.path(), log, eng::makePosixFileOps(), keys::rules());
        EXPECT_TRUE(keepsTheGoodKeys(store));
        // The two good keys and the one under test.
        EXPECT_EQ(store.toJson().size(), 3u) << store.toJson().dump();
        EXPECT_TRUE(log.lines().empty()) << log.lines().front();
        // Nothing was left out on loading, so there is no reason to write the file again.
        EXPECT_FALSE(store.dirty());
        EXPECT_TRUE(filesStartingWith(dir.path(), "prefs.json.damaged").empty());
    }
}

TEST(PrefStoreRules, TwoBadValuesAreNamedEachAndTheFileIsKeptOnce) {
    TempDir dir;
    QuietLog log;
    const std::string original =
        R"({"format": 1, "values": {"altınıkaydet": {"int": -1}, "eskiskor": {"float": "inf"}, "topalındı": {"int": 3}}})";
    writeBytes(dir / "prefs.json", original);
    eng::PrefStore store(dir.path(), log, eng::makePosixFileOps(), keys::rules());
    EXPECT_EQ(store.toJson(), nlohmann::json({{keys::topalındı, 3}}));
    EXPECT_EQ(linesContaining(log, "\"altınıkaydet\""), 1);
    EXPECT_EQ(linesContaining(log, "\"eskiskor\""), 1);
    // One line for each bad value but a single kept file, since both come from the same original.
    EXPECT_EQ(log.lines().size(), 2u);
    const auto aside = filesStartingWith(dir.path(), "prefs.json.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readBytes(aside[0]), original);
}

/// The real operations, but every hard link fails with err.
class LinksFail : public CountingOps {
public:
    // The base class receives a reference to calls_ before that member is initialised. This works
    // because the base constructor only binds the reference; it must not read or change the count.
    explicit LinksFail(int err) : CountingOps(calls_), err_(err) {}
    // The store sees only false and errno, and the value of errno decides what it does next.
    bool linkFile(const std::string&, const std::string&) override {
        errno = err_;
        return false;
    }

private:
    int calls_ = 0;
    int err_;
};

TEST(PrefStoreRules, WithoutHardLinksTheFileIsCopiedAsideAndWhenNeitherWorksNothingIsSaved) {
    for (int err : {EPERM, ENOTSUP, EIO}) {
        SCOPED_TRACE(std::strerror(err));
        // EPERM and ENOTSUP say that links are not available here, so copying is tried. EIO is a
        // real failure, and then no copy is expected.
        const bool copies = err != EIO;  // no links on this file system: a copy does instead
        TempDir dir;
        QuietLog log;
        const std::string original = fileWith(keys::altınıkaydet, R"({"int": -500})");
        writeBytes(dir / "prefs.json", original);
        eng::PrefStore store(dir.path(), log, std::make_unique<LinksFail>(err), keys::rules());
        EXPECT_TRUE(keepsTheGoodKeys(store));
        EXPECT_EQ(store.getInt(keys::altınıkaydet, -7), -7);
        const auto aside = filesStartingWith(dir.path(), "prefs.json.damaged-");
        ASSERT_EQ(aside.size(), copies ? 1u : 0u);
        if (copies) {
            EXPECT_EQ(readBytes(aside[0]), original);
        }
        // Saving would overwrite the only place where the rejected value still exists. So the
        // flush is refused as long as no kept file stands beside it.
        EXPECT_EQ(store.flush(), copies);
        EXPECT_EQ(readBytes(dir / "prefs.json") == original, !copies) << "saved over only once it is kept";
        EXPECT_TRUE(testsupport::tempFiles(dir.path()).empty());
    }
}

// ---------------------------------------------------------------------------------------------
// One bound for what is read and what is written

/// A file of one line, of n keys "k000000"... each with the given entry.
std::string manyKeys(int n, const std::string& entry) {
    std::string text = R"({"format":1,"values":{)";
    char key[16];
    for (int i = 0; i < n; ++i) {
        // Takes 10 characters and the closing zero, for instance "k000042": with its quotes and
        // colon, so 16 bytes are enough for any n up to a million. The fixed width gives every
        // entry the same length, which makes the file size easy to plan.
        std::snprintf(key, sizeof key, "\"k%06d\":", i);
        text += (i ? "," : "") + std::string(key) + entry;
    }
    return text + "}}";
}

TEST(PrefStoreSize, AFileNearTheBoundThatLoadsIsSavedAgain) {
    TempDir dir;
    QuietLog log;
    // Each entry takes 20 bytes: 10 for the key with its colon, 9 for {"int":1} and a comma. With
    // the frame around them the file has 840023 bytes.
    const std::string big = manyKeys(42000, R"({"int":1})");
    ASSERT_GT(big.size(), 800000u);
    ASSERT_LT(big.size(), eng::PrefStore::kMaxFileBytes);
    writeBytes(dir / "prefs.json", big);
    {
        eng::PrefStore store(dir.path(), log);
        EXPECT_EQ(store.toJson().size(), 42000u);
        store.setInt(keys::altınıkaydet, 5);
        // What could be loaded must also fit when it is written again, with the store's own layout
        // and one more key.
        EXPECT_TRUE(store.flush());
    }
    eng::PrefStore reloaded(dir.path(), log);
    EXPECT_EQ(reloaded.toJson().size(), 42001u);
    EXPECT_LE(fs::file_size(dir / "prefs.json"), eng::PrefStore::kMaxFileBytes);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST(PrefStoreSize, AFileWhoseValuesWouldNotBeSavedWithinTheBoundIsMovedAside) {
    // Each float written as "1" is saved as "1.0": the file grows past the bound on the way back.
    TempDir dir;
    QuietLog log;
    // An entry takes 22 bytes here, 990023 in all, which is within the limit. Saved as "1.0" each
    // one grows by 2, and 45000 times 24 is already 1080000, more than 1048576.
    const std::string big = manyKeys(45000, R"({"float":1})");
    ASSERT_LT(big.size(), eng::PrefStore::kMaxFileBytes);
    writeBytes(dir / "prefs.json", big);
    eng::PrefStore store(dir.path(), log);
    EXPECT_TRUE(blank(store));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("would not be saved again within"), std::string::npos) << log.lines()[0];
    const auto aside = filesStartingWith(dir.path(), "prefs.json.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(readBytes(aside[0]) == big);
    store.setInt(keys::altınıkaydet, 5);
    // With the big file out of the way the store starts empty and can save at once. Had its values
    // been kept, every later save would have failed on the size.
    EXPECT_TRUE(store.flush());
}

// ---------------------------------------------------------------------------------------------
// A file that cannot be read

/// In a child process: as the user nobody when this one is root (root reads every file), else as
/// itself. The child's exit status is body's verdict.
template <class Body>
int asAnOrdinaryUser(Body body) {
    return inChild([&] {
        // Changing the user affects only the child, so the parent stays root and can examine and
        // delete the folder afterwards.
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            // The order counts: setuid gives up the right to change groups, so it comes last.
            // Dropping the extra groups prevents one of root's from granting access. If a step
            // fails the verdict is false, as going on as root would prove nothing.
            if (!nobody || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
                ::setuid(nobody->pw_uid) != 0)
                return false;
        }
        return body();
    });
}

TEST(PrefStoreUnreadable, AFileThatCannotBeReadIsNeitherMovedNorReplaced) {
    TempDir dir;
    const std::string file = dir / "prefs.json";
    const std::string saved = R"({"format": 1, "values": {"altınıkaydet": {"int": 500}}})";
    writeBytes(file, saved);
    if (::geteuid() == 0) {
        // Root's file, 0600, in a folder anyone may write: a save could replace it, and must not.
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        // The folder has to be open to everyone, or the save would fail because of the folder and
        // not because the file can't be read.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    } else {
        // Mode 0 denies reading even to the owner, who still has full rights on the folder.
        ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    }
    int status = asAnOrdinaryUser([&] {
        QuietLog log;
        eng::PrefStore store(dir.path(), log);
        bool ok = blank(store) && log.lines().size() == 1;
        for (const auto& line : log.lines()) {
            // Printed directly, because the child's failure messages don't reach the parent's
            // report.
            std::fprintf(stderr, "%s\n", line.c_str());
            ok = ok && line.find("cannot read " + file + " (" + std::strerror(EACCES) + ")") != std::string::npos;
        }
        store.setInt(keys::altınıkaydet, 1);
        // Both ways of saving must refuse, although the folder would allow it, while the new value
        // stays readable in memory.
        ok = ok && !store.flush() && !store.flushIfDirty() && store.getInt(keys::altınıkaydet) == 1;
        return ok && log.lines().size() == 1;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::chmod(file.c_str(), 0600);
    // The mode was set back just before, so that the parent can read the file when it isn't root.
    EXPECT_EQ(readBytes(file), saved);
    EXPECT_TRUE(filesStartingWith(dir.path(), "prefs.json.damaged").empty());
    EXPECT_TRUE(testsupport::tempFiles(dir.path()).empty());
}

// ---------------------------------------------------------------------------------------------
// A folder that cannot be written

TEST(PrefStoreUnwritable, ReportedOnceWhileTheGameGoesOnInMemory) {
    // Root ignores permissions, so the folder is made impossible instead: its parent is a file.
    TempDir dir;
    QuietLog log;
    writeBytes(dir / "afile", "not a folder");
    // Creating a folder below a plain file fails for every user, root included.
    std::string unwritable = dir / "afile/sub";
    eng::PrefStore store(unwritable, log);
    // The line is already there before anything is written, since the folder is made and locked at
    // opening.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(linesContaining(log, "cannot save " + unwritable + "/prefs.json"), 1) << log.lines()[0];

    write(store, kOld);
    EXPECT_FALSE(store.flush());
    store.setInt(keys::altınıkaydet, 130);
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(store.flushIfDirty());
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(store.getInt(keys::altınıkaydet), 130);
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(readBytes(dir / "afile"), "not a folder");

    // A folder that could not be locked as the store opened stays unsaved: a copy started since
    // may hold it by now.
    fs::remove(dir / "afile");
    // Nothing blocks the folder any more, so only the store's own decision, taken at opening, can
    // make this fail.
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(fs::exists(unwritable));
}

// ---------------------------------------------------------------------------------------------
// The file's form, without a file: the reason each refusal gives is the one its log line names.

TEST(PrefsCodec, SaysWhyAFileOrOneOfItsValuesIsNotTaken) {
    // Wraps an entry for "a" behind a good value "b", so each case can show that a bad neighbour
    // doesn't cost the good one.
    auto with = [](const std::string& entry) {
        return R"({"format": 1, "values": {"b": {"int": 2}, "a": )" + entry + "}}";
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::string fileProblem;  // the whole file refused for this; "" when only "a" is
        std::string valueProblem;
    };
    // The numbers sit one step past a limit where there is one: 1025 bytes against 1024, and
    // -2147483649 against -2147483648. In the long text the quote, 36 of the 60 letters and three
    // dots make 40 characters, which keeps the log line short.
    const Case cases[] = {
        {"an array", "[1]", "not an object with \"format\": 1", ""},
        {"format 2", R"({"format": 2, "values": {}})", "not an object with \"format\": 1", ""},
        {"no values", R"({"format": 1})", "no \"values\" object", ""},
        {"format twice", R"({"format": 1, "format": 1, "values": {}})", "\"format\" stands twice", ""},
        {"a key past its bound", R"({"format": 1, "values": {")" + std::string(1025, 'k') + R"(": {"int": 1}}})",
         "a key is longer than 1024 bytes", ""},
        {"past the file's bound", with(R"({"int": 1})") + std::string(eng::kMaxPrefFileBytes, ' '),
         "larger than 1048576 bytes", ""},
        {"a bare number", with("120"), "", "is 120, not {\"int\": n} or {\"float\": x}"},
        {"an unknown type", with(R"({"long": 1})"), "", "is {\"long\":1}, neither an \"int\" nor a \"float\""},
        {"a fraction", with(R"({"int": 1.5})"), "", "holds 1.5, not an integer"},
        {"past an int", with(R"({"int": -2147483649})"), "",
         "holds -2147483649, past the integers a value holds (-2147483648 to 2147483647)"},
        {"past a float", with(R"({"float": 1e39})"), "", "holds 1e+39, past what a float holds"},
        {"a long text, cut short", with(R"({"float": ")" + std::string(60, 'x') + "\"}"), "",
         "holds \"" + std::string(36, 'x') + "..., not a float"},
        {"the key twice", with(R"({"int": 1}, "a": {"int": 3})"), "", "stands twice, or its value names a type twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::PrefValues values;
        std::vector<eng::PrefBadValue> bad;
        // Two kinds of answer come back. The returned text is empty when the file as a whole is
        // accepted; single values that were refused are then listed in bad, and the rest are in
        // values.
        const std::string problem = eng::parsePrefs(c.bytes, values, bad);
        EXPECT_EQ(problem, c.fileProblem);
        // For a refused file the other two results are not examined, so nothing here promises what
        // they hold.
        if (!problem.empty()) continue;
        ASSERT_EQ(bad.size(), 1u);
        EXPECT_EQ(bad[0].key, "a");
        EXPECT_EQ(bad[0].problem, c.valueProblem);
        ASSERT_EQ(values.size(), 1u) << "the other value loads";
        EXPECT_EQ(values.at("b").i, 2);
    }
}

}  // namespace
