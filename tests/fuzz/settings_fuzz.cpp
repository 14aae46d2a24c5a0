// libFuzzer target: the sound switch's file. Each input is written as settings.json into a folder
// of its own and read as a launch of the game reads it; then the switch is turned, written, and
// read back as the next launch would. Whatever the bytes:
//   - reading them says sound on, with exactly one log line, unless they are a JSON object whose
//     "sound" is true or false (given once), which is then the switch, or absent (sound on), without
//     a word;
//   - what a turn of the switch writes is at most 64 KiB, reads back without a complaint as the
//     switch turned, and keeps the other keys of a readable file as they were or none of them;
//   - nothing is left beside the file.
// The depth limit is what keeps a small input of brackets from taking gigabytes here.
// Any breach aborts, which libFuzzer reports with the input.

#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "input_file.h"
#include "platform/core/log.h"
#include "platform/storage/json_read.h"
#include "sound/sound_setting.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::InputFile input("settings_fuzz", sound::kSettingsFile);
    const std::string& dir = input.dir();
    const std::string& file = input.file();
    const std::string bytes = input.put(data, size);

    eng::Log log;
    log.setEcho(false);
    const bool on = sound::loadSoundOn(dir, log);
    std::string problem;
    const bool onFromBytes = sound::soundOnIn(bytes, &problem);
    input.require(on == onFromBytes, "the file and its bytes read differently");
    const eng::JsonRead read = eng::readJson(bytes);
    const bool readable = problem.empty() && read.ok() && read.value.is_object();
    input.require(log.lines().size() == (readable ? 0u : 1u),
                  "not one line for a damaged file, or a line for a good one");
    if (!readable) input.require(on, "a damaged file is not sound on");
    input.require(fuzz::readBytes(file) == bytes, "reading changed the file");

    eng::Log saveLog;
    saveLog.setEcho(false);
    input.require(sound::saveSoundOn(dir, !on, saveLog), "the switch cannot be written");
    const std::string written = fuzz::readBytes(file);
    input.require(written.size() <= 64 * 1024, "wrote a file past the reader's bound");
    eng::Log again;
    again.setEcho(false);
    input.require(sound::loadSoundOn(dir, again) == !on, "the next launch reads another switch");
    input.require(again.lines().empty(), "the next launch complains about the file the switch wrote");

    // The other keys: all of them as they were, or none.
    const nlohmann::json after = nlohmann::json::parse(written);
    if (problem.empty() && read.ok() && read.value.is_object() && after.size() > 1) {
        nlohmann::json expected = read.value;
        expected["sound"] = !on;
        input.require(after == expected, "the other keys were changed");
    }
    input.require(std::distance(fs::directory_iterator(dir), fs::directory_iterator()) == 1,
                  "left something beside it");
    return 0;
}
