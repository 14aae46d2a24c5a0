#pragma once
// The preference store: typed integer and float values under string keys, answered from memory and
// made durable on request in one human-readable JSON file, "prefs.json" (its form: prefs_codec.h),
// written by the crash-safe replace of file_ops.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/storage/file_ops.h"
#include "platform/storage/prefs_codec.h"

namespace eng {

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
    static constexpr size_t kMaxFileBytes = kMaxPrefFileBytes;
    static constexpr size_t kMaxKeyBytes = kMaxPrefKeyBytes;

    /// dir: the folder of the preference file ("" = memory only). The folder is made when it is
    /// not there and its lock taken first, before anything in it is read or written; then the
    /// file is loaded:
    ///   - a damaged file (not JSON, nested deeper than kMaxJsonDepth, of another shape) is moved
    ///     aside to "prefs.json.damaged-<unix time>[-n]" and the store starts empty;
    ///   - a value that cannot be read (another shape or type, a number past its type, a key given
    ///     twice) or breaks its rule is dropped (its key reads as absent, one line each) after the
    ///     file has been kept whole under that name, and the other values load;
    ///   - anything but a regular file at the file's name (a folder, a link, a pipe) is left alone:
    ///     the store starts empty and never saves;
    ///   - a file that cannot be read for lack of permission is left alone: the store starts empty
    ///     and never saves over it;
    ///   - when another store (another copy of the program) holds the folder's lock, or no lock can
    ///     be had there (or the folder made), this one reads the values but changes nothing on disk
    ///     and never saves.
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
    /// Grows whenever a value may have changed (a write, the file read): a reader that looks at a
    /// key every frame reads it again only when this has moved since.
    uint64_t revision() const { return revision_; }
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
    /// Names a file the program saves beside the preferences: what an unfinished save of it left
    /// ("<name>.<pid>.<n>.tmp") is removed as the preference file's own is, now if this store
    /// holds the folder's lock, else when it takes it.
    void keepsBeside(const std::string& name);
    bool dirty() const { return dirty_; }
    /// This store holds the folder (its lock), so the program's other files there are its to
    /// write too; false for a second copy of the program on the folder, or without a folder.
    bool holdsFolder() const { return lockFd_ >= 0 || lockUnsupported_ || standsInForHolder_; }
    /// A store in memory (dir "") that stands in for `real` for a while (a replay watched): it
    /// holds the folder when real does, so the program's other files there are written as before.
    void standInFor(const PrefStore& real) { standsInForHolder_ = dir_.empty() && real.holdsFolder(); }
    /// Full path of the file ("" in memory mode).
    std::string path() const { return path_; }
    /// {"key": value, ...}: integers as JSON integers, floats as JSON floats (for the state dump).
    nlohmann::json toJson() const;

private:
    using Type = PrefValue::Type;
    /// Where values go on flush: nowhere by choice, to the file, or nowhere because the path is unusable.
    enum class Backing { Memory, File, Refused };

    void set(std::string_view key, PrefValue value);
    void load();
    /// Moves the values that break their rule from values to bad.
    void checkRules(PrefValues& values, std::vector<PrefBadValue>& bad) const;
    /// Keeps the file whole beside it, then drops the bad values, a line for each.
    void dropBadValues(PrefValues& values, const std::vector<PrefBadValue>& bad);
    /// Takes the folder's lock (the folder exists); false, with the line, when another store holds
    /// it or no lock can be had here (then nothing is saved).
    bool lock();
    /// Removes what unfinished saves (of the preferences and the files beside them) left and sets
    /// aside whatever sits at a temp name.
    void clearLeftovers();
    /// Move an unusable file out of the way under a name that is not taken yet; "" on failure.
    std::string moveAside(const std::string& reason);
    /// Another name for the file as it is, for a file whose bad values are about to be dropped;
    /// "" on failure.
    std::string keepCopy();
    std::string nextTempPath();
    bool failFlush(const char* step, int err);

    std::string dir_;
    std::vector<std::string> beside_;  ///< the files kept beside (keepsBeside)
    std::string path_;
    Log* log_;
    std::unique_ptr<PrefFileOps> ops_;
    std::vector<PrefRule> rules_;
    PrefValues values_;
    uint64_t revision_ = 0;
    Backing backing_ = Backing::Memory;
    int lockFd_ = -1;
    bool lockUnsupported_ = false;    // a file system without locks: this store saves all the same
    bool standsInForHolder_ = false;  // see standInFor()
    unsigned tempCounter_ = 0;
    bool dirty_ = false;
    bool flushFailureLogged_ = false;
    bool badKeyLogged_ = false;
};

}  // namespace eng
