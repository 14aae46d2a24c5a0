#pragma once
// Files put in place whole, so that a crash leaves the old file or the new one and never one cut
// short: the few file operations that takes, behind a thin interface; the replace that strings
// them together; a read that stops past a bound; and the renames that keep whatever is in the way.
// The preference store, the switches' file and the replays beside them write through these, and so
// do the files a script asks for (file_out.h).

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace eng {

/// The text of an errno ("unknown error" for 0); unlike std::strerror, safe on any thread.
std::string errorText(int err);

/// File operations a crash-safe write uses, behind a thin interface so tests can make any one fail or stop as a
/// crash would. Every call returns false on failure and leaves errno set when it can.
class PrefFileOps {
public:
    virtual ~PrefFileOps() = default;
    /// Create the folder and its parents; true when it exists afterwards. (The store does it as
    /// it opens, before it takes the folder's lock.)
    virtual bool makeDirs(const std::string& dir) = 0;
    /// Create the file, which must not exist yet (errno EEXIST when something is at the name), and
    /// write all the bytes. Never follows a link and never waits on a pipe.
    virtual bool writeFile(const std::string& path, const std::string& bytes) = 0;
    /// fsync a regular file (never through a link).
    virtual bool fsyncFile(const std::string& path) = 0;
    /// Atomically replace `to` by `from`, when `to` is a regular file or absent; anything else
    /// there is left in place (errno EEXIST).
    virtual bool renameFile(const std::string& from, const std::string& to) = 0;
    virtual bool fsyncDir(const std::string& dir) = 0;
    /// True when the file is gone afterwards (also when it never existed).
    virtual bool removeFile(const std::string& path) = 0;
    /// A second name for an existing file (a hard link); errno EEXIST when the name is taken, EPERM
    /// or ENOTSUP where the file system has no links.
    virtual bool linkFile(const std::string& existing, const std::string& name) = 0;
};

/// Whether a replace waits for the disk: Unsynced skips both fsyncs (they succeed at once), for a
/// file a power cut may take (a screenshot, a state dump) that should cost no wait on the disk.
enum class Durability { Synced, Unsynced };

/// The operations on this system's files.
std::unique_ptr<PrefFileOps> makePosixFileOps(Durability durability = Durability::Synced);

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

/// Reads at most limit + 1 bytes of the file, so an oversized one shows as such without being read
/// whole, and never waits on a pipe. False with err set when it cannot be opened (opened false) or
/// read.
bool readBoundedFile(const std::string& path, size_t limit, std::string& out, int& err, bool* opened = nullptr);

/// Writes every byte to fd, going on after interruptions; false with the reason on a short or
/// failed write, errno then being the failed write's.
bool writeAll(int fd, const std::string& bytes, std::string* error);

/// Renames from over to, when to is a regular file or absent; anything else at to is never
/// replaced nor followed, and the call fails with errno EEXIST. On Linux the check and the
/// rename are one step (an exchange, undone when what it took out is not a regular file), so a
/// thing put at to meanwhile is not lost either.
bool renameOverRegular(const std::string& from, const std::string& to);

/// A rename that never replaces anything; 0, or the errno of the failure (EEXIST when taken).
int renameNoReplace(const std::string& from, const std::string& to);

/// Renames from to base, or base-1, base-2, ... whichever is free; the name taken, or "" with err set.
std::string renameToFreeName(const std::string& from, const std::string& base, int& err);

/// fsync the folder, as far as that goes: for a name made in it outside a replace, where a failure
/// changes nothing the caller would do.
void syncFolder(const std::string& dir);

/// What a file of this mode is, for a log line: "a regular file", "a folder", "a link", "a FIFO",
/// "a device", "a socket".
std::string kindOfFile(mode_t mode);

/// A temp name of this process's own beside path: "<path>.<pid>.<n>.tmp".
std::string tempPathFor(const std::string& path, unsigned n);

}  // namespace eng
