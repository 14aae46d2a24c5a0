#pragma once
// The automation script: one command a line, '#' starts a comment. Commands run at the start of a
// frame, before its events:
//   wait N            let N frames pass
//   sleep MS          the program stands still for MS milliseconds of real time while background
//                     work (web requests) goes on; frames and game time do not advance
//   press NAME        a finger goes down on the on-screen button of that object name
//   release NAME      that finger goes up
//   click NAME        press, then release one frame later
//   down X Y          the primary pointer goes down at (X, Y) logical pixels (each within ±10000)
//   move X Y          the primary pointer moves
//   up                the primary pointer goes up where it is
//   key NAME down|up  a key (left, right, up, space, escape)
//   shot FILE         a PNG of this frame (headless too)
//   state FILE        the state dump as JSON; "state -" writes it as one line to standard output
//   state FILE view   the same, its objects only those in the camera's view, on the screen or tagged
//   quit              end the program after this frame
//
// A script comes whole from a file, or line by line as it arrives on a stream (standard input).

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Engine;

struct ScriptCommand {
    enum class Kind { Wait, Sleep, Press, Release, Click, Down, Move, Up, Key, Shot, State, Quit };
    Kind kind = Kind::Wait;
    int line = 0;
    long count = 0;    ///< wait: frames; sleep: milliseconds
    std::string text;  ///< button name, key name, file
    float x = 0.0f, y = 0.0f;
    bool down = false;  ///< key
    bool view = false;  ///< state: the lean form
};

/// The farthest a pointer command may reach outside the 540 x 960 screen, in logical pixels.
inline constexpr float kScriptCoordinateLimit = 10000.0f;

/// Parses one line (numbered lineNo). False with error "script line N: ..." when it is malformed;
/// true with `empty` set for a blank or comment line.
bool parseScriptLine(const std::string& line, int lineNo, ScriptCommand& out, bool& empty, std::string* error);

/// Parses a whole script; on the first malformed line returns false and sets error to
/// "script line N: ...".
bool parseScript(const std::string& source, std::vector<ScriptCommand>& out, std::string* error);

/// Lines of a script as they arrive on a file descriptor (standard input), read without stdio.
class ScriptStream {
public:
    explicit ScriptStream(int fd) : fd_(fd) {}
    enum class Read { Line, Nothing, End };
    /// The next whole line (a last one without its newline counts). Without `wait`, Nothing when no
    /// whole line has arrived yet; with it, waits for one, asking `stop` every 100 ms and giving up
    /// with Nothing when it says so.
    Read next(std::string& line, bool wait, const std::function<bool()>& stop);

private:
    bool fill(int timeoutMs);  // reads what is there; false once the input has ended
    int fd_;
    std::string buffer_;
    bool ended_ = false;
};

/// Runs a script against an engine, a frame at a time.
class ScriptRunner {
public:
    explicit ScriptRunner(std::vector<ScriptCommand> commands) : commands_(std::move(commands)) {}
    /// Reads the commands from a stream as they arrive. With `wait` (headless) the runner waits for
    /// the next line whenever nothing is left to run, so the frames advance exactly as the lines ask;
    /// without it (a window) it takes what has arrived and lets the frames go on.
    ScriptRunner(std::unique_ptr<ScriptStream> stream, bool wait);
    /// Runs the commands due at the start of this frame.
    void tick(Engine& engine);
    bool finished() const {
        return pc_ >= commands_.size() && waitLeft_ == 0 && pendingClicks_.empty() && (!stream_ || streamEnded_);
    }
    /// A stream's input has ended and all of it has run: the program is done.
    bool inputEnded() const { return streamEnded_ && pc_ >= commands_.size() && waitLeft_ == 0; }
    /// The malformed line a stream brought ("script line N: ..."), empty if none; nothing after it runs.
    const std::string& error() const { return error_; }
    /// `shot` and `state` outputs that could not be written (each logged).
    int failedOutputs() const { return failedOutputs_; }
    /// Asked while a `sleep` or a wait for input lasts; true cuts it short (the program is told to quit).
    void setInterrupt(std::function<bool()> interrupted) { interrupted_ = std::move(interrupted); }

private:
    bool fetch();  // the next command of the stream; false when there is none now
    void run(Engine& engine, const ScriptCommand& c);
    void writeState(Engine& engine, const ScriptCommand& c);
    std::vector<ScriptCommand> commands_;
    size_t pc_ = 0;
    long waitLeft_ = 0;
    std::vector<std::string> pendingClicks_;  // released at the start of the next frame
    std::unique_ptr<ScriptStream> stream_;
    bool waitForInput_ = false;
    bool streamEnded_ = false;
    int lineNo_ = 0;
    std::string error_;
    int failedOutputs_ = 0;
    std::function<bool()> interrupted_;
};

/// The finger a script uses for a named button, stable per name.
long long scriptFingerFor(const std::string& buttonName);

}  // namespace eng
