#pragma once
// The switches kept across launches, in a small file of their own beside the preference file:
// settings.json, {"sound": true, "vibration": true} (and the replays' "ghost"). The preference file keeps the game's
// progress and nothing else.

#include <string>

#include "platform/core/log.h"

namespace eng {
class PrefFileOps;
}

namespace sound {

inline constexpr const char* kSettingsFile = "settings.json";
inline constexpr const char* kSoundKey = "sound";
inline constexpr const char* kVibrationKey = "vibration";

/// The switch under key as the file in dir holds it: fallback when the file or the key is missing,
/// when the file is damaged (not JSON, nested deeper than the program's reader takes, not an
/// object, over 64 KiB, not a regular file) or the key's value is not true or false or stands
/// twice, and when there is no folder at all (dir ""). What is damaged is logged when log is given.
bool loadSwitch(const std::string& dir, const char* key, bool fallback, eng::Log* log);

/// The sound switch: loadSwitch() of "sound", on by default, damage logged.
bool loadSoundOn(const std::string& dir, eng::Log& log);

/// The sound switch as a file of these bytes holds it, read as loadSoundOn() reads it; problem
/// gets why the bytes are damaged ("" when they are not).
bool soundOnIn(const std::string& bytes, std::string* problem);

/// Writes the switch under key at once, atomically: a temporary file beside it, fsync, rename over
/// the old one, fsync the folder, so a crash leaves the old file or the new one whole. The other
/// keys of a readable file are kept when the file written reads back with them as they are; else
/// the switch is written alone (logged), so nothing is ever written that loadSwitch() would
/// refuse. Only a regular file or nothing is replaced. False, logged (what names the switch in the
/// line, e.g. "Sound setting"), when it cannot be written; the switch still holds for this launch.
/// Nothing is written without a folder (dir ""); the caller writes nothing either into a folder
/// another copy of the game holds (see PrefStore::holdsFolder()). files: the folder's file
/// operations (the engine's folderFiles()); nullptr, the plain ones.
bool saveSwitch(const std::string& dir, const char* key, bool value, const std::string& what, eng::Log& log,
                eng::PrefFileOps* files = nullptr);

/// The sound switch: saveSwitch() of "sound".
bool saveSoundOn(const std::string& dir, bool on, eng::Log& log, eng::PrefFileOps* files = nullptr);

}  // namespace sound
