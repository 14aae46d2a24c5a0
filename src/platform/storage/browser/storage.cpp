#include "platform/storage/browser/storage.h"

#include <emscripten.h>

#include <cstdlib>

#include "platform/core/log.h"
#include "platform/storage/file_ops.h"

extern "C" {
void topkule_store_mount(const char* dir);
void topkule_store_save();
}

namespace eng::browser {

namespace {

struct Store {
    bool persistent = true;  // false once the browser's storage has failed: memory from then on
    bool shared = false;     // another tab of the game holds the storage: this one only reads it
    int saving = 0;          // saves under way; the browser runs them in the order begun
    unsigned long long saved = 0;
    std::function<void()> ready;
    Log* log = nullptr;
    std::string unlogged;  // a failure before there was a log to write it to
};

Store& store() {
    static Store s;
    return s;
}

void note(const std::string& line) {
    Store& s = store();
    if (s.log)
        s.log->write(line);
    else
        s.unlogged = line;
}

void report(const std::string& what, const char* error) {
    store().persistent = false;
    note("prefs: the browser's storage cannot be used (" + what + ": " + error +
         "); the game goes on from memory and nothing more will be kept");
}

// Two tabs saving into one storage would each overwrite the other's progress with their own, as
// two copies of the desktop program on one folder would: the first tab keeps saving, a later one
// reads what was saved and then keeps its changes in memory.
void readOnly() {
    Store& s = store();
    s.persistent = false;
    s.shared = true;
    note(
        "prefs: another tab of the game is open and keeps the saves; this one plays without saving "
        "(close the other and reload to save here)");
}

// A save takes the folder as it is now, at once, so one begins for every flush, even with another
// still under way (a page being hidden cannot wait for that one).
void save() {
    Store& s = store();
    if (!s.persistent) return;
    ++s.saving;
    topkule_store_save();
}

class StoreFileOps final : public PrefFileOps {
public:
    StoreFileOps() : files_(makePosixFileOps()) {}
    bool makeDirs(const std::string& dir) override { return files_->makeDirs(dir); }
    bool writeFile(const std::string& path, const std::string& bytes) override {
        return files_->writeFile(path, bytes);
    }
    bool fsyncFile(const std::string& path) override { return files_->fsyncFile(path); }
    bool renameFile(const std::string& from, const std::string& to) override { return files_->renameFile(from, to); }
    bool fsyncDir(const std::string& dir) override {
        if (!files_->fsyncDir(dir)) return false;
        save();
        return true;
    }
    bool removeFile(const std::string& path) override { return files_->removeFile(path); }
    bool linkFile(const std::string& existing, const std::string& name) override {
        return files_->linkFile(existing, name);
    }

private:
    std::unique_ptr<PrefFileOps> files_;
};

}  // namespace

void openStore(const std::string& dir, std::function<void()> ready) {
    store().ready = std::move(ready);
    topkule_store_mount(dir.c_str());
}

void attachStoreLog(Log& log) {
    Store& s = store();
    s.log = &log;
    if (!s.unlogged.empty()) log.write(std::move(s.unlogged));
    s.unlogged.clear();
}

std::unique_ptr<PrefFileOps> makeStoreFileOps() { return std::make_unique<StoreFileOps>(); }

nlohmann::json storeState() {
    const Store& s = store();
    const char* backend = s.persistent ? "indexeddb" : s.shared ? "read-only" : "memory";
    return {{"backend", backend}, {"saving", s.saving > 0}, {"saved", s.saved}};
}

}  // namespace eng::browser

// The JavaScript side reports here when a load or a save has finished: error is null on success,
// else a text made with malloc; alone is false when another tab held the storage at the load.
extern "C" EMSCRIPTEN_KEEPALIVE void topkule_store_done(int populate, char* error, int alone) {
    using eng::browser::store;
    auto& s = store();
    if (populate) {
        if (error)
            eng::browser::report("loading", error);
        else if (!alone)
            eng::browser::readOnly();
        auto ready = std::move(s.ready);
        if (ready) ready();
    } else {
        --s.saving;
        if (!error)
            ++s.saved;
        else if (s.persistent)
            eng::browser::report("saving", error);
    }
    std::free(error);
}
