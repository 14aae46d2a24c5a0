#pragma once
// The sound switch kept across launches, in a small file of its own beside the preference file:
// settings.json, {"sound": true}. The preference file keeps the game's progress and nothing else.

#include <string>

#include "platform/log.h"

namespace eng {
class PrefFileOps;
}

namespace sound {

inline constexpr const char* kSettingsFile = "settings.json";
inline constexpr const char* kSoundKey = "sound";

/// The switch as the file in dir holds it: on when the file is missing or damaged (logged: not
/// JSON, nested deeper than the reader takes, not an object, over 64 KiB, "sound" not true or
/// false or given twice), or when there is no folder at all (dir "").
bool loadSoundOn(const std::string& dir, eng::Log& log);

/// The switch as a file of these bytes holds it, read as loadSoundOn() reads it; problem gets why
/// the bytes are damaged ("" when they are not).
bool soundOnIn(const std::string& bytes, std::string* problem);

/// Writes the switch at once, atomically: a temporary file beside it, fsync, rename over the old
/// one, fsync the folder, so a crash leaves the old file or the new one whole. Other keys of a
/// readable file are kept when the file written reads back with them as they are; else the switch
/// is written alone (logged), so nothing is ever written that loadSoundOn() would refuse. Only a
/// regular file or nothing is replaced. False, logged, when it cannot be written; the switch still holds for
/// this launch. Nothing is written without a folder (dir ""); the caller writes nothing either
/// into a folder another copy of the game holds (see PrefStore::holdsFolder()). files: the
/// folder's file operations (the engine's folderFiles()); nullptr, the plain ones.
bool saveSoundOn(const std::string& dir, bool on, eng::Log& log, eng::PrefFileOps* files = nullptr);

}  // namespace sound
