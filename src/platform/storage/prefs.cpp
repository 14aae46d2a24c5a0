#include "platform/storage/prefs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>

namespace eng {

namespace {

namespace fs = std::filesystem;

/// Moves whatever is at path (a pipe, a link, a folder) to "<path>.aside-<unix time>[-n]", and
/// says so in the log, or why it could not. A link is moved itself, never what it points to.
void setAside(const std::string& path, Log& log) {
    int err = 0;
    const std::string aside = renameToFreeName(path, path + ".aside-" + std::to_string(std::time(nullptr)), err);
    log.write("prefs: " + path + " is not a plain file; " +
              (aside.empty() ? "it cannot be moved (" + errorText(err) + ")" : "set it aside to " + aside));
}

/// Why a value breaks its rule; "" when it keeps it.
std::string ruleProblem(const PrefRule& rule, bool isInt, int i, float f) {
    const bool wantInt = rule.kind == PrefRule::Kind::Int;
    if (wantInt != isInt) return wantInt ? "holds a float, not an integer" : "holds an integer, not a float";
    const double v = isInt ? double(i) : double(f);
    if (std::isfinite(v) && v >= rule.min && v <= rule.max) return "";
    return "holds " + (isInt ? std::to_string(i) : prefNumberText(v)) + ", outside " + prefNumberText(rule.min) +
           " to " + prefNumberText(rule.max);
}

}  // namespace

PrefStore::PrefStore(std::string dir, Log& log, std::unique_ptr<PrefFileOps> ops, std::vector<PrefRule> rules)
    : dir_(std::move(dir)), log_(&log), ops_(std::move(ops)), rules_(std::move(rules)) {
    if (dir_.empty()) return;
    path_ = (fs::path(dir_) / kFileName).string();
    load();
}

PrefStore::~PrefStore() {
    if (lockFd_ >= 0) ::close(lockFd_);
}

int PrefStore::getInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == Type::Int ? it->second.i : fallback;
}

float PrefStore::getFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == Type::Float ? it->second.f : fallback;
}

void PrefStore::setInt(std::string_view key, int value) { set(key, PrefValue{Type::Int, value, 0.0f}); }

void PrefStore::setFloat(std::string_view key, float value) { set(key, PrefValue{Type::Float, 0, value}); }

void PrefStore::set(std::string_view key, PrefValue value) {
    ++revision_;
    auto it = values_.find(key);
    if (it == values_.end()) {
        if (!storablePrefKey(key)) {
            if (!badKeyLogged_) {
                log_->write("prefs: ignored a write to a key that cannot be saved (over " +
                            std::to_string(kMaxKeyBytes) + " bytes or not UTF-8)");
                badKeyLogged_ = true;
            }
            return;
        }
        values_.emplace(std::string(key), value);
        dirty_ = true;
        return;
    }
    PrefValue& old = it->second;
    // Floats compare by their bits, so 0.0 -> -0.0 counts as a change and NaN -> NaN does not.
    bool same = old.type == value.type &&
                (value.type == Type::Int ? old.i == value.i
                                         : std::bit_cast<uint32_t>(old.f) == std::bit_cast<uint32_t>(value.f));
    if (same) return;
    old = value;
    dirty_ = true;
}

nlohmann::json PrefStore::toJson() const {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        if (value.type == Type::Int)
            out[key] = value.i;
        else
            out[key] = double(value.f);
    }
    return out;
}

void PrefStore::load() {
    // The folder is made and locked before anything in it is read or written: two copies started
    // on a folder that is not there yet would otherwise both save, the later over the earlier.
    errno = 0;
    if (!ops_->makeDirs(dir_)) {
        backing_ = Backing::Refused;
        log_->write("prefs: cannot save " + path_ + " (making the folder " + dir_ + ": " + errorText(errno) +
                    "); playing on defaults in memory, nothing will be saved");
        return;
    }
    const bool mine = lock();
    backing_ = mine ? Backing::File : Backing::Refused;  // the reason was logged
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT) return;  // nothing saved yet
        backing_ = Backing::Refused;
        log_->write("prefs: cannot look at " + path_ + " (" + errorText(err) +
                    "); keeping values in memory only, nothing will be saved");
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        // Not ours to replace or to follow: a folder, a link, a pipe, a device.
        backing_ = Backing::Refused;
        log_->write("prefs: " + path_ + " is " + kindOfFile(st.st_mode) + ", not a regular file; leaving it " +
                    "alone and keeping values in memory only, nothing will be saved");
        return;
    }
    // From here on the file may be moved aside or kept: only by the store that holds the lock.
    if (size_t(st.st_size) > kMaxFileBytes) {
        if (mine) moveAside("larger than " + std::to_string(kMaxFileBytes) + " bytes");
        return;
    }
    std::string bytes;
    int err = 0;
    if (!readBoundedFile(path_, kMaxFileBytes, bytes, err)) {
        if (err == EACCES || err == EPERM) {
            // Someone else's file (another user's, or one written under sudo): not damaged, not ours to replace.
            backing_ = Backing::Refused;
            log_->write("prefs: cannot read " + path_ + " (" + errorText(err) +
                        "); playing on defaults in memory, leaving the file as it is and saving nothing");
            return;
        }
        if (mine) moveAside("cannot be read: " + errorText(err));
        return;
    }
    PrefValues loaded;
    std::vector<PrefBadValue> bad;
    if (std::string problem = parsePrefs(bytes, loaded, bad); !problem.empty()) {
        if (mine) moveAside(problem);  // else it is the other copy's to repair
        return;
    }
    checkRules(loaded, bad);
    dropBadValues(loaded, bad);
    values_ = std::move(loaded);
    ++revision_;
    if (!mine) return;
    if (serializePrefs(values_).size() > kMaxFileBytes) {
        values_.clear();
        ++revision_;
        dirty_ = false;
        moveAside("its values would not be saved again within " + std::to_string(kMaxFileBytes) + " bytes");
    }
}

void PrefStore::checkRules(PrefValues& values, std::vector<PrefBadValue>& bad) const {
    for (const PrefRule& rule : rules_) {
        auto it = values.find(rule.key);
        if (it == values.end()) continue;
        std::string problem = ruleProblem(rule, it->second.type == Type::Int, it->second.i, it->second.f);
        if (problem.empty()) continue;
        values.erase(it);
        bad.push_back({rule.key, std::move(problem)});
    }
}

void PrefStore::dropBadValues(PrefValues& values, const std::vector<PrefBadValue>& bad) {
    if (bad.empty()) return;
    std::string kept;  // where the file as it was went
    // Kept by the copy of the game that may save; another only reads.
    if (backing_ == Backing::File) {
        kept = keepCopy();
        if (kept.empty()) {
            // Saving now would lose the values for good, so the file stays as it is.
            backing_ = Backing::Refused;
            log_->write("prefs: " + path_ + " holds a bad value and cannot be kept aside (" + errorText(errno) +
                        "); leaving it untouched, nothing will be saved");
        }
    }
    const std::string where = kept.empty() ? std::string() : " (the file as it was is kept as " + kept + ")";
    // A line for each, up to a bound: a file of a million bad values is not a million lines.
    constexpr size_t kNamed = 20;
    for (size_t n = 0; n < bad.size() && n < kNamed; ++n)
        log_->write("prefs: " + path_ + ": \"" + bad[n].key + "\" " + bad[n].problem + "; it reads as absent" + where);
    if (bad.size() > kNamed)
        log_->write("prefs: " + path_ + ": " + std::to_string(bad.size() - kNamed) +
                    " more values are bad in the same way; each reads as absent" + where);
    for (const PrefBadValue& b : bad) values.erase(b.key);
    dirty_ = backing_ == Backing::File;  // the next save leaves the bad values out
}

bool PrefStore::lock() {
    if (lockFd_ >= 0 || lockUnsupported_) return true;
    const std::string lockPath = (fs::path(dir_) / kLockName).string();
    struct stat st {};
    if (::lstat(lockPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        setAside(lockPath, *log_);
    }
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    // A folder this user cannot write: the lock that is there still serves.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // No lock can be had here, so nothing may be saved either: another copy could not know of this one.
        log_->write("prefs: cannot save " + path_ + " (cannot take the lock " + lockPath + ": " + errorText(errno) +
                    "); playing on the values read, in memory only");
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            ::close(fd);
            log_->write("prefs: another copy of the game is using " + dir_ + " (it holds " + lockPath +
                        "); this one plays without saving");
            return false;
        }
        // A file system without locks (some network ones): there is no way to know of another copy.
        ::close(fd);
        lockUnsupported_ = true;
        clearLeftovers();
        return true;
    }
    lockFd_ = fd;
    clearLeftovers();
    return true;
}

void PrefStore::clearLeftovers() {
    // Names a save writes before its rename: "prefs.json.tmp" (the older form) and
    // "<file>.<pid>.<n>.tmp" for the preference file and each file kept beside it. Only the lock
    // holder saves here, so none of them is in use.
    auto digits = [](const std::string& t) {
        return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    auto isTempOf = [&digits](const std::string& file, const std::string& name) {
        const std::string prefix = file + ".";
        if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + 4 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            return false;
        const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        const size_t dot = middle.find('.');
        return dot != std::string::npos && digits(middle.substr(0, dot)) && digits(middle.substr(dot + 1));
    };
    auto isTempName = [&](const std::string& name) {
        if (name == std::string(kFileName) + ".tmp" || isTempOf(kFileName, name)) return true;
        return std::any_of(beside_.begin(), beside_.end(), [&](const std::string& f) { return isTempOf(f, name); });
    };
    std::vector<std::string> found;
    if (DIR* d = ::opendir(dir_.c_str())) {
        // readdir on a stream of this thread's own is safe (glibc, musl).
        while (dirent* e = ::readdir(d))  // NOLINT(concurrency-mt-unsafe)
            if (isTempName(e->d_name)) found.push_back(e->d_name);
        ::closedir(d);
    }
    for (const std::string& name : found) {
        const std::string path = (fs::path(dir_) / name).string();
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            // The real file is still whole: a temp file is only left by a save that never finished.
            if (::unlink(path.c_str()) == 0) log_->write("prefs: removed " + path + " left by an unfinished save");
            continue;
        }
        setAside(path, *log_);
    }
}

std::string PrefStore::moveAside(const std::string& reason) {
    int err = 0;
    std::string aside = renameToFreeName(path_, path_ + ".damaged-" + std::to_string(std::time(nullptr)), err);
    if (!aside.empty()) {
        log_->write("prefs: " + path_ + " is damaged (" + reason + "); moved it aside to " + aside +
                    " and starting with no saved values");
        return aside;
    }
    // Saving now would replace the damaged file, so it is kept as it is and nothing is saved.
    backing_ = Backing::Refused;
    log_->write("prefs: " + path_ + " is damaged (" + reason + ") and cannot be moved aside (" + errorText(err) +
                "); leaving it untouched, keeping values in memory only, nothing will be saved");
    return "";
}

std::string PrefStore::keepCopy() {
    const std::string base = path_ + ".damaged-" + std::to_string(std::time(nullptr));
    // A second name for the same bytes; the next save puts a new file under the first.
    for (int n = 0; n < 1000; ++n) {
        std::string aside = n == 0 ? base : base + "-" + std::to_string(n);
        if (ops_->linkFile(path_, aside)) {
            syncFolder(dir_);
            return aside;
        }
        if (errno == EEXIST) continue;
        // (ENOTSUP is EOPNOTSUPP on Linux and in the browser's C library.)
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return "";
        // No hard links here: a copy of the bytes, made whole before it takes the name.
        std::string bytes;
        int err = 0;
        if (!readBoundedFile(path_, kMaxFileBytes, bytes, err)) {
            errno = err;
            return "";
        }
        const std::string temp = nextTempPath();
        if (!ops_->writeFile(temp, bytes) || !ops_->fsyncFile(temp)) {
            err = errno;
            ops_->removeFile(temp);
            errno = err;
            return "";
        }
        aside = renameToFreeName(temp, base, err);
        if (aside.empty()) {
            ops_->removeFile(temp);
            errno = err;
            return "";
        }
        syncFolder(dir_);
        return aside;
    }
    errno = EEXIST;
    return "";
}

std::string PrefStore::nextTempPath() { return tempPathFor(path_, ++tempCounter_); }

bool PrefStore::flush() {
    if (backing_ == Backing::Memory) {
        dirty_ = false;
        return true;
    }
    if (backing_ == Backing::Refused) return false;  // the reason was logged at load

    std::string bytes = serializePrefs(values_);
    if (bytes.size() > kMaxFileBytes) return failFlush("the values would not load again", EFBIG);
    // A temp name of this process's own, created afresh: two copies of the game never write one file.
    const ReplaceResult replaced = replaceFile(*ops_, dir_, path_, bytes, [this] { return nextTempPath(); });
    switch (replaced.failed) {
        case ReplaceStep::None: break;
        case ReplaceStep::Write: return failFlush("writing the temp file", replaced.err);
        case ReplaceStep::SyncFile: return failFlush("syncing the temp file", replaced.err);
        case ReplaceStep::Rename: return failFlush("renaming the temp file over the old one", replaced.err);
        // The new file is in place but may not survive a power cut: still dirty, so the next flush retries.
        case ReplaceStep::SyncFolder: return failFlush("syncing the folder", replaced.err);
    }
    dirty_ = false;
    flushFailureLogged_ = false;
    return true;
}

bool PrefStore::flushIfDirty() { return !dirty_ || flush(); }

void PrefStore::keepsBeside(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name == kFileName || name == kLockName) return;
    if (std::find(beside_.begin(), beside_.end(), name) != beside_.end()) return;
    beside_.push_back(name);
    if (lockFd_ >= 0) clearLeftovers();
}

bool PrefStore::saveBeside(const std::string& name, const std::string& bytes, std::string* why) {
    auto fail = [why](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    // Said once already, when the store opened.
    if (backing_ != Backing::File) return fail("");
    if (name.empty() || name.find('/') != std::string::npos || name == kFileName || name == kLockName)
        return fail("not a name for a file beside the preferences");
    errno = 0;
    if (!ops_->makeDirs(dir_)) return fail("cannot create the folder: " + errorText(errno));
    if (!lock()) {
        backing_ = Backing::Refused;  // the line is written
        return fail("");
    }
    const std::string path = (fs::path(dir_) / name).string();
    const ReplaceResult replaced =
        replaceFile(*ops_, dir_, path, bytes, [this, &path] { return tempPathFor(path, ++tempCounter_); });
    if (replaced.ok()) return true;
    return fail("cannot write " + path + ": " + errorText(replaced.err));
}

bool PrefStore::failFlush(const char* step, int err) {
    if (!flushFailureLogged_) {
        log_->write("prefs: cannot save " + path_ + " (" + step + ": " + errorText(err) +
                    "); values are kept in memory, further failures are not logged");
        flushFailureLogged_ = true;
    }
    return false;
}

}  // namespace eng
