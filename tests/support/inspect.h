#pragma once
// What tests look at from outside the code under test: this process's resident memory and open
// descriptors, and the temp files left in a folder.

#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

/// Resident memory of this process, after handing the allocator's free pages back, so the figure
/// is what the program holds rather than what malloc keeps in reserve.
inline size_t residentBytes() {
    ::malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * size_t(::sysconf(_SC_PAGESIZE));
}

/// Descriptors this process holds open.
inline size_t openDescriptors() {
    return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

/// What unfinished saves may leave: every name of the folder ending in ".tmp".
inline std::vector<std::string> tempFiles(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) found.push_back(name);
    }
    return found;
}

}  // namespace testsupport
