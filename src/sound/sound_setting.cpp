#include "sound/sound_setting.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/file_out.h"
#include "platform/json_read.h"
#include "platform/prefs.h"

namespace sound {

namespace {

// A settings file holds a few keys; anything this large is not ours.
constexpr size_t kMaxBytes = 64 * 1024;

std::string pathIn(const std::string& dir) { return dir + "/" + kSettingsFile; }

/// The file as the reader takes it: its object, or why it is not one. Missing, too large, not
/// JSON, nested too deep, not an object, or "sound" given twice all count as damaged.
struct Setting {
    bool exists = false;  // the file could be opened
    nlohmann::json object = nlohmann::json::object();
    std::string problem;  // "" when object is the file's
};

Setting readSetting(const std::string& bytes) {
    Setting s;
    s.exists = true;
    if (bytes.size() > kMaxBytes) {
        s.problem = "larger than " + std::to_string(kMaxBytes) + " bytes";
        return s;
    }
    eng::JsonRead read = eng::readJson(bytes);
    if (!read.ok()) {
        s.problem = read.problem;
        return s;
    }
    if (!read.value.is_object()) {
        s.problem = "not a JSON object";
        return s;
    }
    for (const auto& path : read.duplicates)
        if (path.size() == 1 && path[0] == kSoundKey) s.problem = "\"sound\" stands twice";
    if (s.problem.empty() && read.value.contains(kSoundKey) && !read.value[kSoundKey].is_boolean())
        s.problem = "\"sound\" is not true or false";
    s.object = std::move(read.value);
    return s;
}

Setting readFile(const std::string& path) {
    // Read only as the regular file it is: what a link points to, or a pipe, is not the game's.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        Setting s;
        s.exists = true;
        s.problem = "it is " + eng::kindOfFile(st.st_mode) + ", not a regular file";
        return s;
    }
    std::string bytes;
    int err = 0;
    bool opened = false;
    if (!eng::readBoundedFile(path, kMaxBytes, bytes, err, &opened)) {
        Setting s;
        s.exists = opened;
        s.problem = "cannot be read (" + std::generic_category().message(err) + ")";
        return s;
    }
    return readSetting(bytes);
}

/// The bytes a save writes: the file's other keys kept with the switch, when the reader takes
/// them back as they are; else the switch alone. Nothing is written that the reader would refuse.
std::string bytesToSave(const Setting& old, bool on, bool& othersDropped) {
    othersDropped = false;
    if (old.problem.empty()) {
        nlohmann::json j = old.object;
        j[kSoundKey] = on;
        std::string bytes = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        const Setting back = readSetting(bytes);
        if (back.problem.empty() && back.object == j) return bytes;
        othersDropped = true;
    }
    return nlohmann::json{{kSoundKey, on}}.dump(2) + "\n";
}

/// Why a save stopped, as the log line says it.
const char* stepText(eng::ReplaceStep step) {
    switch (step) {
        case eng::ReplaceStep::None: break;
        case eng::ReplaceStep::Write: return "write";
        case eng::ReplaceStep::SyncFile: return "fsync";
        case eng::ReplaceStep::Rename: return "rename";
        case eng::ReplaceStep::SyncFolder: return "fsync the folder of";
    }
    return nullptr;
}

}  // namespace

bool soundOnIn(const std::string& bytes, std::string* problem) {
    const Setting s = readSetting(bytes);
    if (problem) *problem = s.problem;
    if (!s.problem.empty() || !s.object.contains(kSoundKey)) return true;
    return s.object[kSoundKey].get<bool>();
}

bool loadSoundOn(const std::string& dir, eng::Log& log) {
    if (dir.empty()) return true;
    const Setting s = readFile(pathIn(dir));
    if (!s.exists) return true;
    if (s.problem.empty() && s.object.contains(kSoundKey)) return s.object[kSoundKey].get<bool>();
    log.write("Sound setting " + pathIn(dir) + " is damaged; sound is on (" +
              (s.problem.empty() ? std::string("no \"sound\"") : s.problem) + ")");
    return true;
}

bool saveSoundOn(const std::string& dir, bool on, eng::Log& log, eng::PrefFileOps* files) {
    if (dir.empty()) return true;
    const std::string path = pathIn(dir);
    bool othersDropped = false;
    const std::string bytes = bytesToSave(readFile(path), on, othersDropped);
    if (othersDropped)
        log.write("Sound setting " + path +
                  ": its other keys would not be read back as they are; only \"sound\" is kept");

    const auto plain = files ? nullptr : eng::makePosixFileOps();
    eng::PrefFileOps* ops = files ? files : plain.get();
    // Temp names of this process's own; one a crash left taken is skipped, and left where it is.
    static std::atomic<unsigned> tempCounter{0};
    const char* step = nullptr;
    errno = 0;
    int err = 0;
    if (!ops->makeDirs(dir)) {
        step = "create the folder";
        err = errno;
    } else {
        const eng::ReplaceResult replaced =
            eng::replaceFile(*ops, dir, path, bytes, [&path] { return eng::tempPathFor(path, ++tempCounter); });
        step = stepText(replaced.failed);
        err = replaced.err;
    }
    if (!step) return true;
    // A rename refused over anything but a regular file: a folder, a link or a pipe stays where it is.
    const std::string why = err == EEXIST && step == std::string("rename")
                                ? std::string("something that is not a regular file is at its name")
                                : (err ? std::generic_category().message(err) : "unknown error");
    log.write(std::string("Sound setting: cannot ") + step + " " + path + " (" + why +
              "); the switch holds until the game ends");
    return false;
}

}  // namespace sound
