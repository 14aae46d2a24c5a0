// libFuzzer target: the automation script parser, alone (no engine). Whatever the text:
//   - a refused script names a line that exists, in "script line N: ..." form;
//   - an accepted one holds only well-formed commands, in line order, and written out again in
//     the script language it parses to the very same commands.
// Any breach aborts, which libFuzzer reports with the input.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/automation/script.h"

namespace {

// Unlike assert, this also runs in builds with NDEBUG. The message goes out first, because abort
// does not return.
void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "script_fuzz: %s\n", what);
    std::abort();
}

using Kind = eng::ScriptCommand::Kind;

std::string number(float v) {
    char buf[32];
    // For example, 0.1f becomes "0.100000001". The longest form, such as "-1.17549435e-38", fits
    // well within the 32 bytes.
    std::snprintf(buf, sizeof buf, "%.9g", double(v));  // nine digits give any float back exactly
    return buf;
}

// Writes one command a line in the form parseScript reads, so command i lands on line i + 1
// whatever line it came from. A Kind without a case would leave only an empty line, so a new one
// needs its case here, and in hasText if it carries a name.
std::string writeOut(const std::vector<eng::ScriptCommand>& commands) {
    std::string s;
    for (const auto& c : commands) {
        switch (c.kind) {
            case Kind::Wait: s += "wait " + std::to_string(c.count); break;
            case Kind::Sleep: s += "sleep " + std::to_string(c.count); break;
            case Kind::Press: s += "press " + c.text; break;
            case Kind::Release: s += "release " + c.text; break;
            case Kind::Click: s += "click " + c.text; break;
            case Kind::Down: s += "down " + number(c.x) + " " + number(c.y); break;
            case Kind::Move: s += "move " + number(c.x) + " " + number(c.y); break;
            case Kind::Up: s += "up"; break;
            case Kind::Key: s += "key " + c.text + (c.down ? " down" : " up"); break;
            case Kind::Shot: s += "shot " + c.text; break;
            case Kind::State: s += "state " + c.text; break;
            case Kind::Quit: s += "quit"; break;
        }
        s += "\n";
    }
    return s;
}

// Compares bytes, so 0 and -0 differ although == calls them equal; a sign lost on the way is
// caught.
bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The line field is left out, since writeOut numbers the lines afresh.
bool same(const eng::ScriptCommand& a, const eng::ScriptCommand& b) {
    return a.kind == b.kind && a.count == b.count && a.text == b.text && sameFloat(a.x, b.x) && sameFloat(a.y, b.y) &&
           a.down == b.down;
}

bool hasText(Kind k) {
    return k == Kind::Press || k == Kind::Release || k == Kind::Click || k == Kind::Key || k == Kind::Shot ||
           k == Kind::State;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The explicit size keeps zero bytes inside the input.
    const std::string source(reinterpret_cast<const char*>(data), size);
    std::vector<eng::ScriptCommand> commands;
    std::string error;
    if (!eng::parseScript(source, commands, &error)) {
        // Counts one line more than the newlines: "a\nb\n" has 3, the last one empty.
        long lines = 1;
        for (char c : source) lines += c == '\n';
        const char* prefix = "script line ";
        require(error.rfind(prefix, 0) == 0, "an error without its line");
        // strtol stops at the first character after the digits and gives 0 when there are none,
        // which the next check refuses.
        long n = std::strtol(error.c_str() + std::strlen(prefix), nullptr, 10);
        require(n >= 1 && n <= lines, "an error names a line that is not there");
        return 0;
    }
    int line = 0;
    for (const auto& c : commands) {
        // Starting from 0, the strict comparison demands lines from 1 up and at most one command
        // on each; gaps are allowed.
        require(c.line > line, "commands out of line order");
        line = c.line;
        require(c.count >= 0, "a negative count");
        // Checked for every kind, so commands without coordinates must hold finite values too.
        require(std::isfinite(c.x) && std::isfinite(c.y), "a coordinate that is not a number");
        require(std::fabs(c.x) <= eng::kScriptCoordinateLimit && std::fabs(c.y) <= eng::kScriptCoordinateLimit,
                "a coordinate past the limit");
        if (hasText(c.kind)) {
            require(!c.text.empty(), "a command without its name");
            // A blank or newline in a name would split the line that writeOut builds from it.
            for (char ch : c.text)
                require(ch != '#' && ch != '\n' && ch != ' ' && ch != '\t', "a name with a separator");
        }
    }
    std::vector<eng::ScriptCommand> again;
    require(eng::parseScript(writeOut(commands), again, &error), "the commands written out do not parse");
    // Must come before the loop, which indexes both lists by the first one's size.
    require(again.size() == commands.size(), "the commands written out parse to another count");
    for (size_t i = 0; i < commands.size(); ++i) require(same(commands[i], again[i]), "a command changed on the way");
    return 0;
}
