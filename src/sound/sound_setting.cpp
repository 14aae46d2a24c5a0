#include "sound/sound_setting.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/prefs.h"

namespace sound {

namespace {

// A settings file holds a few keys; anything this large is not ours.
constexpr std::streamsize kMaxBytes = 64 * 1024;

std::string pathIn(const std::string& dir) { return dir + "/" + kSettingsFile; }

/// The file's JSON object; discarded (not an object) when it is missing, too large or unreadable.
nlohmann::json readObject(const std::string& path, bool& exists) {
    std::ifstream f(path, std::ios::binary);
    exists = bool(f);
    if (!f) return nlohmann::json(nlohmann::json::value_t::discarded);
    std::string bytes(size_t(kMaxBytes) + 1, '\0');
    f.read(bytes.data(), kMaxBytes + 1);
    if (f.gcount() > kMaxBytes) return nlohmann::json(nlohmann::json::value_t::discarded);
    bytes.resize(size_t(f.gcount()));
    nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
    return j.is_object() ? j : nlohmann::json(nlohmann::json::value_t::discarded);
}

}  // namespace

bool loadSoundOn(const std::string& dir, eng::Log& log) {
    if (dir.empty()) return true;
    bool exists = false;
    const nlohmann::json j = readObject(pathIn(dir), exists);
    if (!exists) return true;
    if (!j.is_object() || !j.contains(kSoundKey) || !j[kSoundKey].is_boolean()) {
        log.write("Sound setting " + pathIn(dir) + " is damaged; sound is on");
        return true;
    }
    return j[kSoundKey].get<bool>();
}

bool saveSoundOn(const std::string& dir, bool on, eng::Log& log, eng::PrefFileOps* files) {
    if (dir.empty()) return true;
    const std::string path = pathIn(dir), temp = path + ".tmp";
    bool exists = false;
    nlohmann::json j = readObject(path, exists);
    if (!j.is_object()) j = nlohmann::json::object();
    j[kSoundKey] = on;
    const std::string bytes = j.dump(2) + "\n";

    const auto plain = files ? nullptr : eng::makePosixFileOps();
    eng::PrefFileOps* ops = files ? files : plain.get();
    const char* step = nullptr;
    if (!ops->makeDirs(dir))
        step = "create the folder";
    else if (!ops->writeFile(temp, bytes))
        step = "write";
    else if (!ops->fsyncFile(temp))
        step = "fsync";
    else if (!ops->renameFile(temp, path))
        step = "rename";
    else if (!ops->fsyncDir(dir))
        step = "fsync the folder of";
    if (!step) return true;
    const int err = errno;
    ops->removeFile(temp);
    log.write(std::string("Sound setting: cannot ") + step + " " + path + " (" +
              (err ? std::generic_category().message(err) : "unknown error") +
              "); the switch holds until the game ends");
    return false;
}

}  // namespace sound
