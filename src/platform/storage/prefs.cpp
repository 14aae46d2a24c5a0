#include "platform/storage/prefs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/storage/file_out.h"

namespace eng {

namespace {

namespace fs = std::filesystem;

// std::strerror may share one buffer between threads; the category's message does not.
std::string errorText(int err) { return err != 0 ? std::generic_category().message(err) : "unknown error"; }

class PosixFileOps final : public PrefFileOps {
public:
    bool makeDirs(const std::string& dir) override {
        std::error_code made;
        fs::create_directories(dir, made);
        std::error_code probe;
        if (fs::is_directory(dir, probe)) return true;
        errno = made ? made.value() : ENOTDIR;
        return false;
    }

    bool writeFile(const std::string& path, const std::string& bytes) override {
        // Exclusive: a link, a pipe or a file put at the name is never written through or waited on.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        if (!writeAll(fd, bytes, nullptr)) return closeAfterFailure(fd);
        // close() is where some file systems report a failed write (NFS, quotas).
        return ::close(fd) == 0;
    }

    bool fsyncFile(const std::string& path) override {
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        if (::fsync(fd) != 0) return closeAfterFailure(fd);
        return ::close(fd) == 0;
    }

    bool renameFile(const std::string& from, const std::string& to) override {
        return std::rename(from.c_str(), to.c_str()) == 0;
    }

    bool fsyncDir(const std::string& dir) override {
        int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        // EINVAL: the file system cannot sync a folder at all, so there is nothing more to wait for.
        if (::fsync(fd) != 0 && errno != EINVAL) return closeAfterFailure(fd);
        ::close(fd);
        return true;
    }

    bool removeFile(const std::string& path) override { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

    bool linkFile(const std::string& existing, const std::string& name) override {
        return ::link(existing.c_str(), name.c_str()) == 0;
    }

private:
    static bool closeAfterFailure(int fd) {
        int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
};

/// Rename that never replaces an existing file; 0 or the errno of the failure (EEXIST when taken).
int renameNoReplace(const std::string& from, const std::string& to) {
#ifdef __linux__
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
    // Without an exclusive rename a hard link does the same: it fails when the name is taken.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    // EMLINK: the browser's in-memory file system has no hard links at all.
    if (errno != EPERM && errno != ENOTSUP && errno != EMLINK) return errno;
    // No hard links either (FAT-like file systems): check, then rename. Racy, but only we write here.
    if (::access(to.c_str(), F_OK) == 0) return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

/// Renames from to base, or base-1, base-2, ... whichever is free; the name taken, or "" with err set.
std::string renameToFreeName(const std::string& from, const std::string& base, int& err) {
    err = EEXIST;
    for (int n = 0; n < 1000 && err == EEXIST; ++n) {
        std::string to = n == 0 ? base : base + "-" + std::to_string(n);
        err = renameNoReplace(from, to);
        if (err == 0) return to;
    }
    return "";
}

/// Moves whatever is at path (a pipe, a link, a folder) to "<path>.aside-<unix time>[-n]", and
/// says so in the log, or why it could not. A link is moved itself, never what it points to.
void setAside(const std::string& path, Log& log) {
    int err = 0;
    const std::string aside = renameToFreeName(path, path + ".aside-" + std::to_string(std::time(nullptr)), err);
    log.write("prefs: " + path + " is not a plain file; " +
              (aside.empty() ? "it cannot be moved (" + errorText(err) + ")" : "set it aside to " + aside));
}

void syncFolder(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

/// Why a value breaks its rule; "" when it keeps it.
std::string ruleProblem(const PrefRule& rule, bool isInt, int i, float f) {
    const bool wantInt = rule.kind == PrefRule::Kind::Int;
    if (wantInt != isInt) return wantInt ? "holds a float, not an integer" : "holds an integer, not a float";
    const double v = isInt ? double(i) : double(f);
    if (std::isfinite(v) && v >= rule.min && v <= rule.max) return "";
    return "holds " + (isInt ? std::to_string(i) : number(v)) + ", outside " + number(rule.min) + " to " +
           number(rule.max);
}

/// A float as JSON that reads back bit-identical: the shortest decimal ("37.9", not
/// 37.900001525878906) when it leads back to the same float through a double, else the exact value.
/// Non-finite floats, which JSON has no numbers for, are the strings "inf", "-inf" and "nan".
nlohmann::json floatToJson(float v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[32];
    auto written = std::to_chars(buf, buf + sizeof buf, v);
    double shortest = 0.0;
    auto parsed = std::from_chars(buf, written.ptr, shortest);
    if (written.ec == std::errc() && parsed.ec == std::errc() &&
        std::fabs(shortest) <= double(std::numeric_limits<float>::max()) && float(shortest) == v) {
        return shortest;
    }
    return double(v);
}

/// The value of one entry, {"int": n} or {"float": x}; an error text when it is neither.
std::string valueFromJson(const nlohmann::json& entry, int& i, float& f, bool& isInt) {
    if (!entry.is_object() || entry.size() != 1) return "a value is not an object with one member";
    if (auto it = entry.find("int"); it != entry.end()) {
        isInt = true;
        if (!it->is_number_integer()) return "an \"int\" value is not an integer";
        bool fits = it->is_number_unsigned() ? it->get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max())
                                             : it->get<int64_t>() >= std::numeric_limits<int>::min() &&
                                                   it->get<int64_t>() <= std::numeric_limits<int>::max();
        if (!fits) return "an \"int\" value is out of range";
        i = int(it->get<int64_t>());
        return "";
    }
    if (auto it = entry.find("float"); it != entry.end()) {
        isInt = false;
        if (it->is_string()) {
            const auto& s = it->get_ref<const std::string&>();
            if (s == "inf")
                f = std::numeric_limits<float>::infinity();
            else if (s == "-inf")
                f = -std::numeric_limits<float>::infinity();
            else if (s == "nan")
                f = std::numeric_limits<float>::quiet_NaN();
            else
                return "a \"float\" value is a string other than inf, -inf or nan";
            return "";
        }
        if (!it->is_number()) return "a \"float\" value is not a number";
        double d = it->get<double>();
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max())) {
            return "a \"float\" value is out of range";
        }
        f = float(d);
        return "";
    }
    return "a value is neither \"int\" nor \"float\"";
}

/// Only keys the loader takes back may be written, or one bad key would cost the whole file.
bool storableKey(std::string_view key) {
    if (key.size() > PrefStore::kMaxKeyBytes) return false;
    try {
        (void)nlohmann::json(std::string(key)).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;  // not valid UTF-8
    }
}

}  // namespace

std::unique_ptr<PrefFileOps> makePosixFileOps() { return std::make_unique<PosixFileOps>(); }

ReplaceResult replaceFile(PrefFileOps& ops, const std::string& dir, const std::string& path, const std::string& bytes,
                          const std::function<std::string()>& nextTempName) {
    std::string temp = nextTempName();
    auto dropTemp = [&ops, &temp](ReplaceStep step) {
        int err = errno;
        ops.removeFile(temp);
        return ReplaceResult{step, err};
    };
    errno = 0;
    bool written = ops.writeFile(temp, bytes);
    for (int retry = 0; !written && errno == EEXIST && retry < 8; ++retry) {
        temp = nextTempName();  // something sits at that name: never written through, never removed
        errno = 0;
        written = ops.writeFile(temp, bytes);
    }
    if (!written) return errno == EEXIST ? ReplaceResult{ReplaceStep::Write, EEXIST} : dropTemp(ReplaceStep::Write);
    errno = 0;
    if (!ops.fsyncFile(temp)) return dropTemp(ReplaceStep::SyncFile);
    errno = 0;
    if (!ops.renameFile(temp, path)) return dropTemp(ReplaceStep::Rename);
    errno = 0;
    if (!ops.fsyncDir(dir)) return ReplaceResult{ReplaceStep::SyncFolder, errno};
    return {};
}

std::string tempPathFor(const std::string& path, unsigned n) {
    return path + "." + std::to_string(::getpid()) + "." + std::to_string(n) + ".tmp";
}

bool readBoundedFile(const std::string& path, size_t limit, std::string& out, int& err, bool* opened) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (opened) *opened = fd >= 0;
    if (fd < 0) {
        err = errno;
        return false;
    }
    out.clear();
    char buf[16384];
    while (out.size() <= limit) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buf, size_t(n));
    }
    ::close(fd);
    return true;
}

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

void PrefStore::setInt(std::string_view key, int value) { set(key, Value{Type::Int, value, 0.0f}); }

void PrefStore::setFloat(std::string_view key, float value) { set(key, Value{Type::Float, 0, value}); }

void PrefStore::set(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        if (!storableKey(key)) {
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
    Value& old = it->second;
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

std::string PrefStore::serialize() const {
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        if (value.type == Type::Int)
            values[key] = {{"int", value.i}};
        else
            values[key] = {{"float", floatToJson(value.f)}};
    }
    nlohmann::json doc = {{"format", 1}, {"values", std::move(values)}};
    // Compact, so that a file that loaded within the bound is saved within it too.
    return doc.dump() + "\n";
}

void PrefStore::load() {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR) {
            backing_ = Backing::File;  // nothing saved yet
            if (!lock()) backing_ = Backing::Refused;
            return;
        }
        backing_ = Backing::Refused;
        log_->write("prefs: cannot look at " + path_ + " (" + errorText(err) +
                    "); keeping values in memory only, nothing will be saved");
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        backing_ = Backing::Refused;
        log_->write("prefs: " + path_ + " is a folder or other non-file; leaving it alone and keeping values " +
                    "in memory only, nothing will be saved");
        return;
    }
    backing_ = Backing::File;
    // From here on the file may be moved aside or kept: only by the store that holds the lock.
    const bool mine = lock();
    if (!mine) backing_ = Backing::Refused;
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
    Values loaded;
    if (std::string problem = parse(bytes, loaded); !problem.empty()) {
        if (mine) moveAside(problem);  // else it is the other copy's to repair
        return;
    }
    checkRules(loaded);
    values_ = std::move(loaded);
    if (!mine) return;
    if (serialize().size() > kMaxFileBytes) {
        values_.clear();
        dirty_ = false;
        moveAside("its values would not be saved again within " + std::to_string(kMaxFileBytes) + " bytes");
    }
}

std::string PrefStore::parse(const std::string& bytes, Values& out) const {
    if (bytes.size() > kMaxFileBytes) return "larger than " + std::to_string(kMaxFileBytes) + " bytes";
    nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return bytes.empty() ? "empty" : "not valid JSON, or cut short";
    auto format = doc.is_object() ? doc.find("format") : doc.end();
    if (!doc.is_object() || format == doc.end() || *format != 1) return "not an object with \"format\": 1";
    auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) return "no \"values\" object";
    for (const auto& [key, entry] : values->items()) {
        if (key.size() > kMaxKeyBytes) return "a key is longer than " + std::to_string(kMaxKeyBytes) + " bytes";
        Value value{Type::Int, 0, 0.0f};
        bool isInt = true;
        std::string problem = valueFromJson(entry, value.i, value.f, isInt);
        if (!problem.empty()) return problem + " (key \"" + key + "\")";
        value.type = isInt ? Type::Int : Type::Float;
        out.emplace(key, value);
    }
    return "";
}

void PrefStore::checkRules(Values& values) {
    std::string kept;  // where the file as it was went, once a value is dropped
    for (const PrefRule& rule : rules_) {
        auto it = values.find(rule.key);
        if (it == values.end()) continue;
        const std::string problem = ruleProblem(rule, it->second.type == Type::Int, it->second.i, it->second.f);
        if (problem.empty()) continue;
        // Kept by the copy of the game that may save; another only reads.
        if (kept.empty() && backing_ == Backing::File) {
            kept = keepCopy();
            if (kept.empty()) {
                // Saving now would lose the value for good, so the file stays as it is.
                backing_ = Backing::Refused;
                log_->write("prefs: " + path_ + " holds a bad value and cannot be kept aside (" + errorText(errno) +
                            "); leaving it untouched, nothing will be saved");
            }
        }
        log_->write("prefs: " + path_ + ": \"" + rule.key + "\" " + problem + "; it reads as absent" +
                    (kept.empty() ? std::string() : " (the file as it was is kept as " + kept + ")"));
        values.erase(it);
        dirty_ = backing_ == Backing::File;  // the next save leaves the bad value out
    }
}

bool PrefStore::lock() {
    if (lockFd_ >= 0) return true;
    const std::string lockPath = (fs::path(dir_) / kLockName).string();
    struct stat st {};
    if (::lstat(lockPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        setAside(lockPath, *log_);
    }
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    // A folder this user cannot write: the lock that is there still serves, and without one
    // nothing can be saved here anyway.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;  // no folder yet, or one this user may not write: asked again at the next flush
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        if (err != EWOULDBLOCK) return true;
        log_->write("prefs: another copy of the game is using " + dir_ + " (it holds " + lockPath +
                    "); this one plays without saving");
        return false;
    }
    lockFd_ = fd;
    clearLeftovers();
    return true;
}

void PrefStore::clearLeftovers() {
    // Names a save writes before its rename: "prefs.json.tmp" (the older form) and
    // "prefs.json.<pid>.<n>.tmp". Only the lock holder saves here, so none of them is in use.
    const std::string prefix = std::string(kFileName) + ".";
    auto isTempName = [&prefix](const std::string& name) {
        if (name == prefix + "tmp") return true;
        if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + 4 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            return false;
        const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        const size_t dot = middle.find('.');
        auto digits = [](const std::string& t) {
            return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        return dot != std::string::npos && digits(middle.substr(0, dot)) && digits(middle.substr(dot + 1));
    };
    std::vector<std::string> found;
    if (DIR* d = ::opendir(dir_.c_str())) {
        while (dirent* e = ::readdir(d))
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
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK) return "";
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

    std::string bytes = serialize();
    if (bytes.size() > kMaxFileBytes) return failFlush("the values would not load again", EFBIG);
    errno = 0;
    if (!ops_->makeDirs(dir_)) return failFlush("creating the folder", errno);
    if (!lock()) {
        backing_ = Backing::Refused;  // the line is written
        return false;
    }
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
