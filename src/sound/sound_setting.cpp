#include "sound/sound_setting.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/storage/prefs.h"

namespace sound {

namespace {

// A settings file holds a few keys; anything this large is not ours.
constexpr size_t kMaxBytes = 64 * 1024;

std::string pathIn(const std::string& dir) { return dir + "/" + kSettingsFile; }

/// The file's JSON object; discarded (not an object) when it is missing, too large or unreadable.
/// exists: the file could be opened.
nlohmann::json readObject(const std::string& path, bool& exists) {
    std::string bytes;
    int err = 0;
    const bool read = eng::readBoundedFile(path, kMaxBytes, bytes, err, &exists);
    if (!read || bytes.size() > kMaxBytes) return nlohmann::json(nlohmann::json::value_t::discarded);
    nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
    return j.is_object() ? j : nlohmann::json(nlohmann::json::value_t::discarded);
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

bool loadSoundOn(const std::string& dir, eng::Log& log) { return loadSwitch(dir, kSoundKey, "Sound", log); }

bool saveSoundOn(const std::string& dir, bool on, eng::Log& log, eng::PrefFileOps* files) {
    return saveSwitch(dir, kSoundKey, on, "Sound", log, files);
}

bool loadSwitch(const std::string& dir, const char* key, const char* what, eng::Log& log) {
    if (dir.empty()) return true;
    bool exists = false;
    const nlohmann::json j = readObject(pathIn(dir), exists);
    if (!exists) return true;
    // The file holds every switch; one never turned (or added since the file was written) is on.
    if (j.is_object() && !j.contains(key)) return true;
    if (!j.is_object() || !j[key].is_boolean()) {
        std::string name = what;
        if (!name.empty()) name[0] = char(std::tolower(static_cast<unsigned char>(name[0])));
        log.write(std::string(what) + " setting " + pathIn(dir) + " is damaged; " + name + " is on");
        return true;
    }
    return j[key].get<bool>();
}

bool saveSwitch(const std::string& dir, const char* key, bool on, const char* what, eng::Log& log,
                eng::PrefFileOps* files) {
    if (dir.empty()) return true;
    const std::string path = pathIn(dir);
    bool exists = false;
    nlohmann::json j = readObject(path, exists);
    if (!j.is_object()) j = nlohmann::json::object();
    j[key] = on;
    const std::string bytes = j.dump(2) + "\n";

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
    log.write(std::string(what) + " setting: cannot " + step + " " + path + " (" +
              (err ? std::generic_category().message(err) : "unknown error") +
              "); the switch holds until the game ends");
    return false;
}

}  // namespace sound
