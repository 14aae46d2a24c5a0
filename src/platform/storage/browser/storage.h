#pragma once
// The preference folder in the browser: a folder of emscripten's in-memory file system, loaded
// from IndexedDB before the game starts and written back to it after each flush. The store's
// flush writes the file as on the desktop (temp file, rename); the save that follows copies the
// folder into IndexedDB in one transaction, so a page closed meanwhile keeps the old values or
// the new ones. Where the browser's storage cannot be used (private browsing, quota exceeded)
// the game goes on from memory, saying so in one log line. One tab of the site saves at a time (the
// browser's Web Locks): a tab opened while another runs loads what was saved and plays on without
// saving, saying so in one log line, as a second copy of the desktop program does.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace eng {

class Log;
class PrefFileOps;

namespace browser {

/// Loads the folder from IndexedDB, then calls ready (on a later turn of the browser).
void openStore(const std::string& dir, std::function<void()> ready);
/// Where the store reports: a failed load is written here at once, a failed save when it happens.
void attachStoreLog(Log& log);
/// File operations of the preference store: those of the desktop, on the in-memory folder, with a
/// save to IndexedDB once the folder has been synced (the flush's last step).
std::unique_ptr<PrefFileOps> makeStoreFileOps();
/// The "storage" section of the state: "backend" ("indexeddb"; "memory" when the storage failed;
/// "read-only" when another tab saves), "saving" (a save is under way), "saved" (saves completed,
/// each one durable in the browser).
nlohmann::json storeState();

}  // namespace browser
}  // namespace eng
