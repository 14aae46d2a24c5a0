#pragma once
// Crash-safe file operations, for the preference store and the small files beside it (the sound
// switch's, the replays'): a file is replaced whole or not at all, behind an interface the tests
// can make fail at any step.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace eng {

/// File operations a flush (the store's, the sound switch's) uses, behind a thin interface so tests can make any one
/// fail or stop as a crash would. Every call returns false on failure and leaves errno set when it can.
class FileOps {
public:
    virtual ~FileOps() = default;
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

/// Its former name, while other work still says it.
using PrefFileOps = FileOps;

std::unique_ptr<FileOps> makePosixFileOps();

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
ReplaceResult replaceFile(FileOps& ops, const std::string& dir, const std::string& path, const std::string& bytes,
                          const std::function<std::string()>& nextTempName);

/// A temp name of this process's own beside path: "<path>.<pid>.<n>.tmp".
std::string tempPathFor(const std::string& path, unsigned n);

/// Reads at most limit + 1 bytes of the file, so an oversized one shows as such without being read
/// whole, and never waits on a pipe. False with err set when it cannot be opened (opened false) or
/// read.
bool readBoundedFile(const std::string& path, size_t limit, std::string& out, int& err, bool* opened = nullptr);

}  // namespace eng
