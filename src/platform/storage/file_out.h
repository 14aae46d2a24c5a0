#pragma once
// Files the program writes for whoever drives it (screenshots, state dumps): written whole or
// reported, never left cut short without a word.

#include <string>

namespace eng {

/// Writes every byte to fd, going on after interruptions; false with the reason on a short or
/// failed write, errno then being the failed write's.
bool writeAll(int fd, const std::string& bytes, std::string* error);

/// Makes path hold exactly bytes (created or replaced); false with the reason when a write or the
/// close fails (a full disk, a folder that is not there), and then no file is left at path.
bool writeWholeFile(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace eng
