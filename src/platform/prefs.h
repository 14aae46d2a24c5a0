#pragma once
// The preference store: typed integer and float values under string keys, answered from memory and
// made durable on request in one human-readable JSON file, "prefs.json".

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace eng {

/// File operations a flush uses, behind a thin interface so tests can make any one fail or stop as a
/// crash would. Every call returns false on failure and leaves errno set when it can.
class PrefFileOps {
public:
    virtual ~PrefFileOps() = default;
    /// Create the folder and its parents; true when it exists afterwards.
    virtual bool makeDirs(const std::string& dir) = 0;
    /// Create or truncate the file and write all the bytes.
    virtual bool writeFile(const std::string& path, const std::string& bytes) = 0;
    virtual bool fsyncFile(const std::string& path) = 0;
    /// Atomically replace `to` by `from`.
    virtual bool renameFile(const std::string& from, const std::string& to) = 0;
    virtual bool fsyncDir(const std::string& dir) = 0;
    /// True when the file is gone afterwards (also when it never existed).
    virtual bool removeFile(const std::string& path) = 0;
};

std::unique_ptr<PrefFileOps> makePosixFileOps();

class PrefStore {
public:
    static constexpr const char* kFileName = "prefs.json";
    /// A file larger than this, or holding a key longer than kMaxKeyBytes, is taken as damaged.
    static constexpr size_t kMaxFileBytes = size_t(1) << 20;
    static constexpr size_t kMaxKeyBytes = 1024;

    /// dir: the folder of the preference file ("" = memory only). Loads the file at once; a damaged
    /// file is moved aside to "prefs.json.damaged-<unix time>[-n]" and the store starts empty.
    PrefStore(std::string dir, Log& log, std::unique_ptr<PrefFileOps> ops = makePosixFileOps());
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

    /// Make the whole store durable: temp file beside the real one, fsync, rename over, fsync the
    /// folder. False on failure; the values stay in memory and the old file stays whole. The first
    /// failure after a success is logged, later ones are not. Memory-only stores return true.
    bool flush();
    /// Flush only when a value changed since the last successful flush; true when nothing had to be done.
    bool flushIfDirty();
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

    void set(std::string_view key, Value value);
    void load();
    /// Move an unusable file out of the way under a name that is not taken yet; "" on failure.
    std::string moveAside(const std::string& reason);
    std::string serialize() const;
    bool failFlush(const char* step, int err);

    std::string dir_;
    std::string path_;
    std::string tmpPath_;
    Log* log_;
    std::unique_ptr<PrefFileOps> ops_;
    std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> values_;
    Backing backing_ = Backing::Memory;
    bool dirty_ = false;
    bool flushFailureLogged_ = false;
    bool badKeyLogged_ = false;
};

}  // namespace eng
