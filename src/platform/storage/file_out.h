#pragma once
// Files the program writes for whoever drives it (screenshots, state dumps) and for itself (the
// preference store, the sound switch): written whole or reported, never left cut short without a
// word, and never put in the place of anything but a regular file. Also the writes to standard
// output, which wait for a reader only so long.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace eng {

/// Writes every byte to fd, going on after interruptions; false with the reason on a short or
/// failed write, errno then being the failed write's.
bool writeAll(int fd, const std::string& bytes, std::string* error);

/// Writes every byte to fd, a descriptor the program does not own (standard output), waiting at
/// most `limit` in all for a reader to take them, and asking stop() at least every 100 ms (true
/// gives up). The bytes go in pieces of at most PIPE_BUF, each only once the descriptor says it
/// takes more, so a reader that stopped reading holds the program no longer than the limit.
/// False with the reason; the bytes may then have gone out in part.
bool writeWithin(int fd, const std::string& bytes, std::chrono::milliseconds limit, const std::function<bool()>& stop,
                 std::string* error);

/// Makes path hold exactly bytes: a file of a fresh name beside it, renamed over path once whole.
/// Only a regular file or nothing is ever replaced: a folder, a link, a FIFO, a device or a socket
/// at path is left as it is, and the call fails saying what is there; nor is a name holding a NUL
/// byte taken. False with the reason when anything fails (a folder that is not there or may not
/// be written, a full disk), and then path is as it was and nothing of the call is left beside it.
bool writeWholeFile(const std::string& path, const std::string& bytes, std::string* error);

/// Renames from over to, when to is a regular file or absent; anything else at to is never
/// replaced nor followed, and the call fails with errno EEXIST. On Linux the check and the
/// rename are one step (an exchange, undone when what it took out is not a regular file), so a
/// thing put at to meanwhile is not lost either.
bool renameOverRegular(const std::string& from, const std::string& to);

/// A rename that never replaces anything; 0, or the errno of the failure (EEXIST when taken).
int renameNoReplace(const std::string& from, const std::string& to);

/// What a file of this mode is, for a log line: "a regular file", "a folder", "a link", "a FIFO",
/// "a device", "a socket".
std::string kindOfFile(mode_t mode);

/// A temp name of this process's own beside path: "<path>.<pid>.<n>.tmp".
std::string tempPathFor(const std::string& path, unsigned n);

}  // namespace eng
