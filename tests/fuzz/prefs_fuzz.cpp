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

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "input_file.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "save/rules.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> movedAside(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("prefs.json.damaged-", 0) == 0) found.push_back(entry.path());
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::InputFile input("prefs_fuzz", "prefs.json");
    const std::string& dir = input.dir();
    const std::string& file = input.file();
    const std::string bytes = input.put(data, size);

    std::string expected;
    {
        eng::Log log;
        log.setEcho(false);
        eng::PrefStore store(dir, log, eng::makePosixFileOps(), keys::rules());
        const auto aside = movedAside(dir);
        if (!aside.empty() && !fs::exists(file)) {
            input.require(aside.size() == 1, "moved aside more than once");
            input.require(fuzz::readBytes(aside[0]) == bytes, "the file moved aside lost bytes");
            input.require(store.toJson().empty(), "values kept from a refused file");
            input.require(log.lines().size() == 1 && log.lines()[0].find(aside[0]) != std::string::npos,
                          "a refused file is not reported once with where it went");
        } else if (!aside.empty()) {
            input.require(aside.size() == 1, "kept aside more than once");
            input.require(fuzz::readBytes(aside[0]) == bytes, "the file kept aside lost bytes");
            input.require(fuzz::readBytes(file) == bytes, "a file with bad values was changed by reading it");
            input.require(!log.lines().empty(), "bad values dropped without a word");
            for (const auto& line : log.lines())
                input.require(
                    line.find("reads as absent (the file as it was is kept as " + aside[0] + ")") != std::string::npos,
                    "a dropped value is not reported with where the file went");
        } else {
            input.require(fuzz::readBytes(file) == bytes, "an accepted file was changed by reading it");
            input.require(log.lines().empty(), "an accepted file was complained about");
        }
        store.setInt("fuzz-written", 1);
        nlohmann::json values = store.toJson();
        expected = values.dump();
        input.require(store.flush(), "what was accepted cannot be saved");
    }
    {
        eng::Log log;
        log.setEcho(false);
        eng::PrefStore again(dir, log, eng::makePosixFileOps(), keys::rules());
        input.require(log.lines().empty(), "the store's own file was refused on the next launch");
        input.require(again.toJson().dump() == expected, "the next launch reads other values than were saved");
    }
    return 0;
}
