#pragma once
// The preference store: typed integer and float values under string keys, answered from memory and
// made durable on request in one human-readable JSON file, "prefs.json".

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace eng {

/// File operations a flush uses, behind a thin interface so tests can make any one fail or stop as a
/// crash would. Every call returns false on failure and leaves errno set when it can.
class PrefFileOps {
public:
    virtual ~PrefFileOps() = default;
    /// Create the folder and its parents; true when it exists afterwards.
    virtual bool makeDirs(const std::string& dir) = 0;
    /// Create the file, which must not exist yet (errno EEXIST when something is at the name), and
    /// write all the bytes. Never follows a link and never waits on a pipe.
    virtual bool writeFile(const std::string& path, const std::string& bytes) = 0;
    /// fsync a regular file (never through a link).
    virtual bool fsyncFile(const std::string& path) = 0;
    /// Atomically replace `to` by `from`.
    virtual bool renameFile(const std::string& from, const std::string& to) = 0;
    virtual bool fsyncDir(const std::string& dir) = 0;
    /// True when the file is gone afterwards (also when it never existed).
    virtual bool removeFile(const std::string& path) = 0;
    /// A second name for an existing file (a hard link); errno EEXIST when the name is taken, EPERM
    /// or ENOTSUP where the file system has no links.
    virtual bool linkFile(const std::string& existing, const std::string& name) = 0;
};

std::unique_ptr<PrefFileOps> makePosixFileOps();

/// The step of replaceFile() that failed.
enum class ReplaceStep { None, Write, SyncFile, Rename, SyncFolder };

struct ReplaceResult {
    ReplaceStep failed = ReplaceStep::None;
    int err = 0;  ///< the errno the failed step left (0 when it left none)
    bool ok() const { return failed == ReplaceStep::None; }
};

/// Puts bytes at path whole, so that a crash leaves the old file or the new one: a temp file of a
/// fresh name beside it (from nextTempName), fsync, rename over path, fsync the folder dir (which
/// must exist). A name something already sits at is skipped for the next one, a few times, and
/// what is there is never written through nor removed. Until the rename path is untouched, and a
/// temp file this call created is removed when a later step fails.
ReplaceResult replaceFile(PrefFileOps& ops, const std::string& dir, const std::string& path, const std::string& bytes,
                          const std::function<std::string()>& nextTempName);

/// A temp name of this process's own beside path: "<path>.<pid>.<n>.tmp".
std::string tempPathFor(const std::string& path, unsigned n);

/// Reads at most limit + 1 bytes of the file, so an oversized one shows as such without being read
/// whole, and never waits on a pipe. False with err set when it cannot be opened (opened false) or
/// read.
bool readBoundedFile(const std::string& path, size_t limit, std::string& out, int& err, bool* opened = nullptr);

/// What one key of the program's may hold. A loaded value of another type, or outside the range,
/// is not taken: the key reads as absent, with a log line naming it.
struct PrefRule {
    enum class Kind { Int, Float };
    std::string key;
    Kind kind = Kind::Int;
    double min = 0.0;  ///< inclusive; a float must also be finite
    double max = 0.0;  ///< inclusive
};

class PrefStore {
public:
    static constexpr const char* kFileName = "prefs.json";
    /// Beside the file: held locked by the one store that may save into the folder.
    static constexpr const char* kLockName = "prefs.json.lock";
    /// The one bound of the file, read or written: a file larger than this, holding a key longer
    /// than kMaxKeyBytes, or whose values would not be saved again within it, is taken as damaged;
    /// a flush whose file would be larger fails.
    static constexpr size_t kMaxFileBytes = size_t(1) << 20;
    static constexpr size_t kMaxKeyBytes = 1024;

    /// dir: the folder of the preference file ("" = memory only). Loads the file at once:
    ///   - a damaged file is moved aside to "prefs.json.damaged-<unix time>[-n]" and the store starts
    ///     empty;
    ///   - a value that breaks its rule is dropped (its key reads as absent, one line each) after the
    ///     file has been kept whole under that name, and the other values load;
    ///   - a file that cannot be read for lack of permission is left alone: the store starts empty
    ///     and never saves over it;
    ///   - when another store (another copy of the program) holds the folder's lock, this one reads
    ///     the values but changes nothing on disk and never saves.
    /// Leftovers of unfinished saves are removed, and anything at a temp name that is not a plain
    /// file is set aside, by the store that holds the lock.
    PrefStore(std::string dir, Log& log, std::unique_ptr<PrefFileOps> ops = makePosixFileOps(),
              std::vector<PrefRule> rules = {});
    /// @warning Does not flush: the engine calls flushIfDirty() on a clean exit and on going to the background.
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    /// The stored integer, or fallback when the key is absent or holds a float.
    int getInt(std::string_view key, int fallback = 0) const;
    /// The stored float, or fallback when the key is absent or holds an integer.
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    /// Visible to every later read at once, flushed or not. A key longer than kMaxKeyBytes or not
    /// valid UTF-8 cannot be saved and is ignored (logged once).
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);

    /// Make the whole store durable: a temp file of a name of its own beside the real one, fsync,
    /// rename over, fsync the folder. False on failure; the values stay in memory and the old file
    /// stays whole. The first failure after a success is logged, later ones are not. Memory-only
    /// stores return true; a store that may not save (see the constructor) returns false.
    bool flush();
    /// Flush only when a value changed since the last successful flush; true when nothing had to be done.
    bool flushIfDirty();
    /// Puts a file of the program's own (a plain name, no folder) beside the preference file whole,
    /// by the same crash-safe replace as a flush, and only while this store holds the folder's
    /// lock: of two copies of the game, only the one that saves the preferences writes beside them.
    /// False when this store saves nowhere (in memory, refused, another copy holds the lock: why
    /// is then empty, the store has said so once) or a step fails (why says which).
    bool saveBeside(const std::string& name, const std::string& bytes, std::string* why);
    bool dirty() const { return dirty_; }
    /// Full path of the file ("" in memory mode).
    std::string path() const { return path_; }
    /// {"key": value, ...}: integers as JSON integers, floats as JSON floats (for the state dump).
    nlohmann::json toJson() const;

private:
    enum class Type { Int, Float };
    struct Value {
        Type type;
        int i;
        float f;
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    /// Where values go on flush: nowhere by choice, to the file, or nowhere because the path is unusable.
    enum class Backing { Memory, File, Refused };
    using Values = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

    void set(std::string_view key, Value value);
    void load();
    /// Parses the file's bytes into values; the reason when the file as a whole is damaged.
    std::string parse(const std::string& bytes, Values& out) const;
    /// Drops the values that break their rule, after keeping the file whole beside it.
    void checkRules(Values& values);
    /// Takes the folder's lock, once; false when another store holds it (then nothing is saved).
    /// Without a folder to lock in yet it returns true and is asked again at the next flush.
    bool lock();
    /// Removes what unfinished saves left and sets aside whatever sits at a temp name.
    void clearLeftovers();
    /// Move an unusable file out of the way under a name that is not taken yet; "" on failure.
    std::string moveAside(const std::string& reason);
    /// Another name for the file as it is, for a file whose bad values are about to be dropped;
    /// "" on failure.
    std::string keepCopy();
    std::string nextTempPath();
    std::string serialize() const;
    bool failFlush(const char* step, int err);

    std::string dir_;
    std::string path_;
    Log* log_;
    std::unique_ptr<PrefFileOps> ops_;
    std::vector<PrefRule> rules_;
    Values values_;
    Backing backing_ = Backing::Memory;
    int lockFd_ = -1;
    unsigned tempCounter_ = 0;
    bool dirty_ = false;
    bool flushFailureLogged_ = false;
    bool badKeyLogged_ = false;
};

}  // namespace eng
