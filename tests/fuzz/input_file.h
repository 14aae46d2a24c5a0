#pragma once
// What the fuzz targets of the game's files share: a folder of the target's own (on /dev/shm where
// there is one, removed at the end of the run) in which each input is written as the file a launch
// of the game reads, and the check that aborts, which libFuzzer reports with the input.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

namespace fuzz {

class InputFile {
public:
    /// target: the target's name ("prefs_fuzz"), in its lines and its folder's name; name: the
    /// file's, in that folder ("prefs.json").
    InputFile(std::string target, const std::string& name) : target_(std::move(target)) {
        namespace fs = std::filesystem;
        const std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
        std::string word = target_;  // prefs_fuzz: topkule-prefs-fuzz-XXXXXX
        for (char& c : word)
            if (c == '_') c = '-';
        std::string pattern = base + "/topkule-" + word + "-XXXXXX";
        require(::mkdtemp(pattern.data()) != nullptr, "cannot make a folder");
        dir_ = pattern;
        file_ = dir_ + "/" + name;
        // Made once a run: the folder goes when the run ends.
        static std::string made = dir_;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(made, ignored);
        });
    }

    const std::string& dir() const { return dir_; }
    const std::string& file() const { return file_; }

    /// Empties the folder and writes the input as the file; its bytes.
    std::string put(const uint8_t* data, size_t size) const {
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) std::filesystem::remove_all(entry.path());
        const std::string bytes(reinterpret_cast<const char*>(data), size);
        std::ofstream out(file_, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        require(bool(out.flush()), "cannot write the input");
        return bytes;
    }

    /// Aborts, saying what was breached, unless ok.
    void require(bool ok, const char* what) const {
        if (ok) return;
        std::fprintf(stderr, "%s: %s\n", target_.c_str(), what);
        std::abort();
    }

private:
    std::string target_;
    std::string dir_;
    std::string file_;
};

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace fuzz
