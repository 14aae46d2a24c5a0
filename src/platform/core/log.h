#pragma once
// The debug log: every line goes to stderr and is kept for the state dump.

#include <string>
#include <vector>

namespace eng {

class Log {
public:
    void write(std::string line);
    const std::vector<std::string>& lines() const { return lines_; }
    /// Stop echoing to stderr (tests that expect log lines keep the output quiet).
    void setEcho(bool echo) { echo_ = echo; }

private:
    std::vector<std::string> lines_;
    bool echo_ = true;
};

}  // namespace eng
