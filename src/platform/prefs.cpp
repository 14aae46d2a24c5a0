#include "platform/prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace eng {

namespace {

namespace fs = std::filesystem;

std::string errorText(int err) { return err != 0 ? std::strerror(err) : "unknown error"; }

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
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return closeAfterFailure(fd);
            done += size_t(n);
        }
        // close() is where some file systems report a failed write (NFS, quotas).
        return ::close(fd) == 0;
    }

    bool fsyncFile(const std::string& path) override {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

/// Reads at most limit + 1 bytes, so an oversized file shows as such without being read whole.
bool readFile(const std::string& path, size_t limit, std::string& out, int& err) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

PrefStore::PrefStore(std::string dir, Log& log, std::unique_ptr<PrefFileOps> ops)
    : dir_(std::move(dir)), log_(&log), ops_(std::move(ops)) {
    if (dir_.empty()) return;
    path_ = (fs::path(dir_) / kFileName).string();
    tmpPath_ = path_ + ".tmp";
    load();
}

PrefStore::~PrefStore() = default;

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
    return doc.dump(2) + "\n";
}

void PrefStore::load() {
    // A temp file is only left by a flush that never finished; the real file is still whole.
    struct stat st {};
    if (::stat(tmpPath_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(tmpPath_.c_str()) == 0) {
        log_->write("prefs: removed " + tmpPath_ + " left by an unfinished save");
    }

    if (::stat(path_.c_str(), &st) != 0) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR) {
            backing_ = Backing::File;  // nothing saved yet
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
    if (size_t(st.st_size) > kMaxFileBytes) {
        moveAside("larger than " + std::to_string(kMaxFileBytes) + " bytes");
        return;
    }
    std::string bytes;
    int err = 0;
    if (!readFile(path_, kMaxFileBytes, bytes, err)) {
        moveAside("cannot be read: " + errorText(err));
        return;
    }
    if (bytes.size() > kMaxFileBytes) {
        moveAside("larger than " + std::to_string(kMaxFileBytes) + " bytes");
        return;
    }
    nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        moveAside(bytes.empty() ? "empty" : "not valid JSON, or cut short");
        return;
    }
    auto format = doc.is_object() ? doc.find("format") : doc.end();
    if (!doc.is_object() || format == doc.end() || *format != 1) {
        moveAside("not an object with \"format\": 1");
        return;
    }
    auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) {
        moveAside("no \"values\" object");
        return;
    }
    decltype(values_) loaded;
    for (const auto& [key, entry] : values->items()) {
        if (key.size() > kMaxKeyBytes) {
            moveAside("a key is longer than " + std::to_string(kMaxKeyBytes) + " bytes");
            return;
        }
        Value value{Type::Int, 0, 0.0f};
        bool isInt = true;
        std::string problem = valueFromJson(entry, value.i, value.f, isInt);
        if (!problem.empty()) {
            moveAside(problem + " (key \"" + key + "\")");
            return;
        }
        value.type = isInt ? Type::Int : Type::Float;
        loaded.emplace(key, value);
    }
    values_ = std::move(loaded);
}

std::string PrefStore::moveAside(const std::string& reason) {
    std::string base = path_ + ".damaged-" + std::to_string(std::time(nullptr));
    int err = EEXIST;
    for (int n = 0; n < 1000 && err == EEXIST; ++n) {
        std::string aside = n == 0 ? base : base + "-" + std::to_string(n);
        err = renameNoReplace(path_, aside);
        if (err == 0) {
            log_->write("prefs: " + path_ + " is damaged (" + reason + "); moved it aside to " + aside +
                        " and starting with no saved values");
            return aside;
        }
    }
    // Saving now would replace the damaged file, so it is kept as it is and nothing is saved.
    backing_ = Backing::Refused;
    log_->write("prefs: " + path_ + " is damaged (" + reason + ") and cannot be moved aside (" + errorText(err) +
                "); leaving it untouched, keeping values in memory only, nothing will be saved");
    return "";
}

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
    // Until the rename the old file is untouched; a temp file that failed is not left behind.
    auto dropTemp = [this](const char* step) {
        int err = errno;
        ops_->removeFile(tmpPath_);
        return failFlush(step, err);
    };
    errno = 0;
    if (!ops_->writeFile(tmpPath_, bytes)) return dropTemp("writing the temp file");
    errno = 0;
    if (!ops_->fsyncFile(tmpPath_)) return dropTemp("syncing the temp file");
    errno = 0;
    if (!ops_->renameFile(tmpPath_, path_)) return dropTemp("renaming the temp file over the old one");
    errno = 0;
    // The new file is in place but may not survive a power cut: still dirty, so the next flush retries.
    if (!ops_->fsyncDir(dir_)) return failFlush("syncing the folder", errno);
    dirty_ = false;
    flushFailureLogged_ = false;
    return true;
}

bool PrefStore::flushIfDirty() { return !dirty_ || flush(); }

bool PrefStore::failFlush(const char* step, int err) {
    if (!flushFailureLogged_) {
        log_->write("prefs: cannot save " + path_ + " (" + step + ": " + errorText(err) +
                    "); values are kept in memory, further failures are not logged");
        flushFailureLogged_ = true;
    }
    return false;
}

}  // namespace eng
