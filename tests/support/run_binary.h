#pragma once
// Runs the real program (build/topkule) as a child process for end-to-end tests.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    int status = -1;  ///< exit status, or -1 when it did not exit normally
    std::string err;  ///< what it wrote to stderr
    std::string out;  ///< what it wrote to stdout
};

inline std::string readText(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

/// Runs the program with these arguments (no shell), stdout and stderr captured.
inline RunResult runGame(const std::vector<std::string>& args) {
    const std::string stem = "/tmp/topkule-e2e-" + std::to_string(::getpid()) + "-" +
                             std::to_string(std::hash<std::string>{}(args.empty() ? "" : args.back()));
    const std::string errPath = stem + ".err", outPath = stem + ".out";
    pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        std::string bin = TOPKULE_BINARY;
        argv.push_back(bin.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!std::freopen(outPath.c_str(), "w", stdout)) _exit(126);
        if (!std::freopen(errPath.c_str(), "w", stderr)) _exit(126);
        ::execv(bin.c_str(), argv.data());
        _exit(127);
    }
    RunResult r;
    int ws = 0;
    if (pid > 0 && ::waitpid(pid, &ws, 0) == pid && WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
    r.err = readText(errPath);
    r.out = readText(outPath);
    std::remove(errPath.c_str());
    std::remove(outPath.c_str());
    return r;
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

inline nlohmann::json readJson(const std::string& path) {
    std::ifstream f(path);
    if (!f) return nlohmann::json();
    return nlohmann::json::parse(f, nullptr, false);
}

}  // namespace testsupport
