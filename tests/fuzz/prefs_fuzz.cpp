// libFuzzer target: the preference file reader. Each input is written as prefs.json into a folder
// of its own and opened by a store with the game's rules, as a launch of the game would. Whatever
// the bytes:
//   - a file the store refuses is moved aside whole, byte for byte, with one log line, and the
//     store starts empty;
//   - a file with values that break their rules is kept whole beside it, byte for byte, and left
//     in place, with one line for each value dropped;
//   - a file it accepts as it is is left as it was, with nothing logged;
//   - what the store accepted it saves, and the next launch reads back exactly that, plus the
//     value written in between, without a complaint.
// Any breach aborts, which libFuzzer reports with the input.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "save/rules.h"

namespace {

namespace fs = std::filesystem;

void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "prefs_fuzz: %s\n", what);
    std::abort();
}

std::string makeFolder() {
    std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    std::string pattern = base + "/topkule-prefs-fuzz-XXXXXX";
    require(::mkdtemp(pattern.data()) != nullptr, "cannot make a folder");
    static std::string made = pattern;
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(made, ignored);
    });
    return pattern;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> movedAside(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("prefs.json.damaged-", 0) == 0) found.push_back(entry.path());
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = makeFolder();
    static const std::string file = dir + "/prefs.json";
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        require(bool(out.flush()), "cannot write the input");
    }

    std::string expected;
    {
        eng::Log log;
        log.setEcho(false);
        eng::PrefStore store(dir, log, eng::makePosixFileOps(), keys::rules());
        const auto aside = movedAside(dir);
        if (!aside.empty() && !fs::exists(file)) {
            require(aside.size() == 1, "moved aside more than once");
            require(readBytes(aside[0]) == bytes, "the file moved aside lost bytes");
            require(store.toJson().empty(), "values kept from a refused file");
            require(log.lines().size() == 1 && log.lines()[0].find(aside[0]) != std::string::npos,
                    "a refused file is not reported once with where it went");
        } else if (!aside.empty()) {
            require(aside.size() == 1, "kept aside more than once");
            require(readBytes(aside[0]) == bytes, "the file kept aside lost bytes");
            require(readBytes(file) == bytes, "a file with bad values was changed by reading it");
            require(!log.lines().empty(), "bad values dropped without a word");
            for (const auto& line : log.lines())
                require(
                    line.find("reads as absent (the file as it was is kept as " + aside[0] + ")") != std::string::npos,
                    "a dropped value is not reported with where the file went");
        } else {
            require(readBytes(file) == bytes, "an accepted file was changed by reading it");
            require(log.lines().empty(), "an accepted file was complained about");
        }
        store.setInt("fuzz-written", 1);
        nlohmann::json values = store.toJson();
        expected = values.dump();
        require(store.flush(), "what was accepted cannot be saved");
    }
    {
        eng::Log log;
        log.setEcho(false);
        eng::PrefStore again(dir, log, eng::makePosixFileOps(), keys::rules());
        require(log.lines().empty(), "the store's own file was refused on the next launch");
        require(again.toJson().dump() == expected, "the next launch reads other values than were saved");
    }
    return 0;
}
