#pragma once
// The sound switch kept across launches, in a small file of its own beside the preference file:
// settings.json, {"sound": true}. The preference file keeps the game's progress and nothing else.

#include <string>

#include "platform/core/log.h"

namespace eng {
class FileOps;
}

namespace sound {

inline constexpr const char* kSettingsFile = "settings.json";
inline constexpr const char* kSoundKey = "sound";

/// The switch as the file in dir holds it: on when the file is missing or damaged (logged), or
/// when there is no folder at all (dir "").
bool loadSoundOn(const std::string& dir, eng::Log& log);

/// Writes the switch at once, atomically: a temporary file beside it, fsync, rename over the old
/// one, fsync the folder, so a crash leaves the old file or the new one whole. Other keys of a
/// readable file are kept. False, logged, when it cannot be written; the switch still holds for
/// this launch. Nothing is written without a folder (dir ""). files: the folder's file operations
/// (the engine's folderFiles()); nullptr, the plain ones.
bool saveSoundOn(const std::string& dir, bool on, eng::Log& log, eng::FileOps* files = nullptr);

}  // namespace sound
