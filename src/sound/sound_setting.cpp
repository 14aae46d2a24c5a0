#include "sound/sound_setting.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/storage/file_ops.h"
#include "platform/storage/json_read.h"

namespace sound {

namespace {

// A settings file holds a few keys; anything this large is not ours.
constexpr size_t kMaxBytes = 64 * 1024;

std::string pathIn(const std::string& dir) { return dir + "/" + kSettingsFile; }

/// The file as the reader takes it: its object, or why the file as a whole is not one (missing,
/// too large, not JSON, nested too deep, not an object, not a regular file), and the keys that
/// stand twice at its top.
struct Setting {
    bool exists = false;  // there is something at the name
    nlohmann::json object = nlohmann::json::object();
    std::string problem;  // "" when object is the file's
    std::vector<std::string> twice;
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
        if (path.size() == 1) s.twice.push_back(path[0]);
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
        s.exists = opened || err != ENOENT;
        s.problem = "cannot be read (" + std::generic_category().message(err) + ")";
        return s;
    }
    return readSetting(bytes);
}

/// The switch under key as the file holds it (left as it is when the file has no such key); why
/// the file cannot say ("" when it can).
std::string valueOf(const Setting& s, const char* key, bool& value) {
    if (!s.problem.empty()) return s.problem;
    if (std::find(s.twice.begin(), s.twice.end(), key) != s.twice.end())
        return "\"" + std::string(key) + "\" stands twice";
    const auto it = s.object.find(key);
    if (it == s.object.end()) return "";
    if (!it->is_boolean()) return "\"" + std::string(key) + "\" is not true or false";
    value = it->get<bool>();
    return "";
}

/// The bytes a save writes: the file's other keys kept with the switch, when the reader takes
/// them back as they are; else the switch alone. Nothing is written that the reader would refuse.
std::string bytesToSave(const Setting& old, const char* key, bool value, bool& othersDropped) {
    othersDropped = false;
    if (old.problem.empty()) {
        nlohmann::json j = old.object;
        j[key] = value;
        std::string bytes = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        const Setting back = readSetting(bytes);
        if (back.problem.empty() && back.object == j) return bytes;
        othersDropped = true;
    }
    return nlohmann::json{{key, value}}.dump(2) + "\n";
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

bool loadSwitch(const std::string& dir, const char* key, bool fallback, eng::Log* log) {
    if (dir.empty()) return fallback;
    const Setting s = readFile(pathIn(dir));
    if (!s.exists) return fallback;
    bool value = fallback;
    const std::string problem = valueOf(s, key, value);
    if (problem.empty()) return value;
    if (log)
        log->write("Setting " + std::string(key) + ": " + pathIn(dir) + " is damaged; it is " +
                   (fallback ? "on" : "off") + " (" + problem + ")");
    return fallback;
}

bool loadSoundOn(const std::string& dir, eng::Log& log) {
    if (dir.empty()) return true;
    const Setting s = readFile(pathIn(dir));
    if (!s.exists) return true;
    bool on = true;
    const std::string problem = valueOf(s, kSoundKey, on);
    if (problem.empty()) return on;
    log.write("Sound setting " + pathIn(dir) + " is damaged; sound is on (" + problem + ")");
    return true;
}

bool soundOnIn(const std::string& bytes, std::string* problem) {
    const Setting s = readSetting(bytes);
    bool on = true;
    const std::string why = valueOf(s, kSoundKey, on);
    if (problem) *problem = why;
    return why.empty() ? on : true;
}

bool saveSwitch(const std::string& dir, const char* key, bool value, const std::string& what, eng::Log& log,
                eng::PrefFileOps* files) {
    if (dir.empty()) return true;
    const std::string path = pathIn(dir);
    bool othersDropped = false;
    const std::string bytes = bytesToSave(readFile(path), key, value, othersDropped);
    if (othersDropped)
        log.write(what + " " + path + ": its other keys would not be read back as they are; only \"" + key +
                  "\" is kept");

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
    log.write(what + ": cannot " + step + " " + path + " (" + why + "); the switch holds until the game ends");
    return false;
}

bool saveSoundOn(const std::string& dir, bool on, eng::Log& log, eng::PrefFileOps* files) {
    return saveSwitch(dir, kSoundKey, on, "Sound setting", log, files);
}

}  // namespace sound
