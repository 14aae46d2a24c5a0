#pragma once
// Files the program writes for whoever drives it (screenshots, state dumps): written whole or
// reported, never left cut short without a word, and never put in the place of anything but a
// regular file. Also the writes to standard output, which wait for a reader only so long. (The
// program's own files are put in place by file_ops.h, as these are, and synced to the disk.)

#include <chrono>
#include <functional>
#include <string>

namespace eng {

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

}  // namespace eng
