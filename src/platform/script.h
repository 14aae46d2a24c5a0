#pragma once
// The automation script: one command a line, '#' starts a comment. Commands run at the start of a
// frame, before its events:
//   wait N            let N frames pass
//   sleep MS          the program stands still for MS milliseconds of real time while background
//                     work (web requests) goes on; frames and game time do not advance
//   press NAME        a finger goes down on the on-screen button of that object name
//   release NAME      that finger goes up
//   click NAME        press, then release one frame later
//   down X Y          the primary pointer goes down at (X, Y) logical pixels
//   move X Y          the primary pointer moves
//   up                the primary pointer goes up where it is
//   key NAME down|up  a key (left, right, up, space, escape)
//   shot FILE         a PNG of this frame (headless too)
//   state FILE        the state dump as JSON
//   quit              end the program after this frame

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
};

/// Parses a whole script; on the first malformed line returns false and sets error to
/// "script line N: ...".
bool parseScript(const std::string& source, std::vector<ScriptCommand>& out, std::string* error);

/// Runs a parsed script against an engine, a frame at a time.
class ScriptRunner {
public:
    explicit ScriptRunner(std::vector<ScriptCommand> commands) : commands_(std::move(commands)) {}
    /// Runs the commands due at the start of this frame.
    void tick(Engine& engine);
    bool finished() const { return pc_ >= commands_.size() && waitLeft_ == 0 && pendingClicks_.empty(); }

private:
    void run(Engine& engine, const ScriptCommand& c);
    std::vector<ScriptCommand> commands_;
    size_t pc_ = 0;
    long waitLeft_ = 0;
    std::vector<std::string> pendingClicks_;  // released at the start of the next frame
};

/// The finger a script uses for a named button, stable per name.
long long scriptFingerFor(const std::string& buttonName);

}  // namespace eng
