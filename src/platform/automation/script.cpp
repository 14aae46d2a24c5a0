/*
 * Turns script text into ScriptCommands and plays them into an Engine at the start of each frame.
 * parseScriptLine() does the checking for whole scripts and streamed lines alike, so run() relies
 * on counts and coordinates already being in range. A ScriptRunner walks its command list with
 * pc_; when the list runs out, fetch() pulls one more line from the ScriptStream, if there is one.
 * tick() keeps running commands within the same frame until a wait holds it or nothing more is
 * ready.
 */
#include "platform/automation/script.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

// The parser fuzz target (tests/fuzz) builds the parser alone, without the engine and the runner.
#ifndef TOPKULE_SCRIPT_PARSER_ONLY
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/storage/file_out.h"
#include "platform/world/engine.h"
#include "platform/world/input.h"
#include "platform/world/scene.h"
#endif

namespace eng {

namespace {

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// The whole word must be the number: "12x" stops at the x and fails, as does a value too big for a
// long. v may have been written even when this returns false.
bool toLong(const std::string& s, long& v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// stof throws on text that is no number or is out of range, which counts as a plain failure here.
// It also accepts "inf" and "nan", hence the isfinite test.
bool toFloat(const std::string& s, float& v) {
    try {
        size_t used = 0;
        v = std::stof(s, &used);
        return used == s.size() && std::isfinite(v);
    } catch (...) {
        return false;
    }
}

}  // namespace

bool parseScriptLine(const std::string& line, int lineNo, ScriptCommand& c, bool& empty, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "script line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    std::string raw = line;
    // A '#' cuts the line wherever it stands, even inside a word, so no name or file can contain
    // one.
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    auto w = words(raw);
    empty = w.empty();
    // Returns before c is touched: on a blank line the caller must look at `empty` and not use the
    // command.
    if (empty) return true;
    c = ScriptCommand();
    c.line = lineNo;
    const std::string& cmd = w[0];
    // Counts the words after the command. It is tested first in each condition, so that w[1] and
    // w[2] are read only when they exist.
    auto args = [&](size_t n) { return w.size() == n + 1; };
    if (cmd == "wait") {
        if (!args(1) || !toLong(w[1], c.count) || c.count < 0) return fail("wait takes a whole number of frames");
        c.kind = ScriptCommand::Kind::Wait;
    } else if (cmd == "sleep") {
        if (!args(1) || !toLong(w[1], c.count) || c.count < 0 || c.count > 600000)
            return fail("sleep takes milliseconds, 0 to 600000");
        c.kind = ScriptCommand::Kind::Sleep;
    } else if (cmd == "press" || cmd == "release" || cmd == "click") {
        if (!args(1)) return fail(cmd + " takes one button name");
        c.kind = cmd == "press"     ? ScriptCommand::Kind::Press
                 : cmd == "release" ? ScriptCommand::Kind::Release
                                    : ScriptCommand::Kind::Click;
        c.text = w[1];
    } else if (cmd == "down" || cmd == "move") {
        // Far enough off the screen for any drag, near enough that no world position runs away.
        auto within = [](float v) { return std::fabs(v) <= kScriptCoordinateLimit; };
        if (!args(2) || !toFloat(w[1], c.x) || !toFloat(w[2], c.y) || !within(c.x) || !within(c.y))
            return fail(cmd + " takes two numbers, X and Y in logical pixels, each from -10000 to 10000");
        c.kind = cmd == "down" ? ScriptCommand::Kind::Down : ScriptCommand::Kind::Move;
    } else if (cmd == "up") {
        if (!args(0)) return fail("up takes nothing");
        c.kind = ScriptCommand::Kind::Up;
    } else if (cmd == "key") {
        if (!args(2) || (w[2] != "down" && w[2] != "up")) return fail("key takes a key name and down or up");
        c.kind = ScriptCommand::Kind::Key;
        c.text = w[1];
        c.down = w[2] == "down";
    } else if (cmd == "shot") {
        if (!args(1)) return fail("shot takes one file name");
        c.kind = ScriptCommand::Kind::Shot;
        c.text = w[1];
    } else if (cmd == "state") {
        // "state FILE view": the lean form, only what the camera sees and what has a tag.
        if (!args(1) && !(args(2) && w[2] == "view")) return fail("state takes one file name, and view for the lean form");
        c.kind = ScriptCommand::Kind::State;
        c.text = w[1];
        c.view = args(2);
    } else if (cmd == "quit") {
        if (!args(0)) return fail("quit takes nothing");
        c.kind = ScriptCommand::Kind::Quit;
    } else {
        return fail("unknown command '" + cmd + "'");
    }
    return true;
}

// Appends to `out` without clearing it, and the commands before a malformed line stay there when
// this returns false. Blank lines still count toward lineNo, so errors match the source text.
bool parseScript(const std::string& source, std::vector<ScriptCommand>& out, std::string* error) {
    std::istringstream in(source);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ScriptCommand c;
        bool empty = false;
        if (!parseScriptLine(raw, ++lineNo, c, empty, error)) return false;
        if (!empty) out.push_back(std::move(c));
    }
    return true;
}

#ifndef TOPKULE_SCRIPT_PARSER_ONLY

// Gives a number from 1000 to 1000999. Press and release hash the same name, so they reach the
// same finger with no table of held buttons.
long long scriptFingerFor(const std::string& buttonName) {
    return 1000 + (long long)(std::hash<std::string>{}(buttonName) % 1000000);
}

// ---------------------------------------------------------------------------------------------
// A script arriving on a stream

bool ScriptStream::fill(int timeoutMs) {
    if (ended_) return false;
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMs) <= 0) return true;  // nothing yet, or a signal came
    char chunk[4096];
    // One read per call, so a longer input takes several rounds of next(). Zero bytes means the
    // end of input; an interrupted or not yet ready read leaves the stream open for another try.
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
        buffer_.append(chunk, size_t(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ended_ = true;
    }
    return !ended_;
}

ScriptStream::Read ScriptStream::next(std::string& line, bool wait, const std::function<bool()>& stop) {
    // Buffered lines are handed out before the descriptor is touched. Without `wait`, the loop
    // goes round at most twice: look, read what is there, look again. A partial line stays in
    // buffer_ for the next call.
    for (bool looked = false;; looked = true) {
        if (size_t end = buffer_.find('\n'); end != std::string::npos) {
            line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return Read::Line;
        }
        // The end is reported only once the buffer is used up: "a\nb" gives a, then b without its
        // newline, then End.
        if (ended_) {
            if (buffer_.empty()) return Read::End;
            line = std::move(buffer_);
            buffer_.clear();
            return Read::Line;
        }
        if (!wait && looked) return Read::Nothing;
        if (wait && stop && stop()) return Read::Nothing;
        fill(wait ? 100 : 0);
    }
}

ScriptRunner::ScriptRunner(std::unique_ptr<ScriptStream> stream, bool wait)
    : stream_(std::move(stream)), waitForInput_(wait) {}

bool ScriptRunner::fetch() {
    if (!stream_ || streamEnded_) return false;
    // Lines that have run are not kept: a driver may send millions of them.
    if (pc_ == commands_.size()) {
        commands_.clear();
        pc_ = 0;
    }
    for (;;) {
        std::string line;
        const ScriptStream::Read r = stream_->next(line, waitForInput_, interrupted_);
        if (r == ScriptStream::Read::Nothing) return false;
        if (r == ScriptStream::Read::End) {
            streamEnded_ = true;
            return false;
        }
        ScriptCommand c;
        bool empty = false;
        // Blank lines are numbered too. Setting streamEnded_ lets finished() and inputEnded() come
        // true after an error, with the reason left in error_.
        if (!parseScriptLine(line, ++lineNo_, c, empty, &error_)) {
            streamEnded_ = true;  // the run stops at a malformed line
            return false;
        }
        if (empty) continue;
        commands_.push_back(std::move(c));
        return true;
    }
}

// ---------------------------------------------------------------------------------------------
// Running

void ScriptRunner::tick(Engine& engine) {
    // Releases come before the wait check, so a click followed by "wait 10" still lets go one
    // frame later. Going through run() looks the button up again, so the finger rises where the
    // button is now.
    for (const auto& name : pendingClicks_) {
        ScriptCommand r;
        r.kind = ScriptCommand::Kind::Release;
        r.text = name;
        run(engine, r);
    }
    pendingClicks_.clear();
    while (true) {
        // "wait 2" sets 2, and the next pass lowers it to 1 and ends this tick; the following tick
        // lowers it to 0 and ends as well; the third runs the next command. "wait 0" holds nothing
        // back.
        if (waitLeft_ > 0) {
            --waitLeft_;
            return;
        }
        if (pc_ >= commands_.size() && !fetch()) return;
        const ScriptCommand& c = commands_[pc_++];
        if (c.kind == ScriptCommand::Kind::Wait) {
            waitLeft_ = c.count;
            continue;
        }
        run(engine, c);
    }
}

void ScriptRunner::writeState(Engine& engine, const ScriptCommand& c) {
    std::string why;
    bool ok = false;
    const auto which = c.view ? Engine::StateObjects::InView : Engine::StateObjects::All;
    if (c.text == "-") {
        // One line, straight to the descriptor: the driver on the other end reads it at once.
        ok = writeAll(1, engine.stateText(-1, which) + "\n", &why);
    } else {
        ok = writeWholeFile(c.text, engine.stateText(2, which) + "\n", &why);
    }
    // A failed write is counted and logged, but the script carries on with its next command.
    if (ok) return;
    ++failedOutputs_;
    engine.log().write("script line " + std::to_string(c.line) + ": cannot write the state to " +
                       (c.text == "-" ? std::string("standard output") : c.text) + ": " + why);
}

void ScriptRunner::run(Engine& engine, const ScriptCommand& c) {
    using K = ScriptCommand::Kind;
    Input& in = engine.input();
    // Finds the named object's centre on the screen at this moment. False, with a log line, when
    // there is no scene or no such object.
    auto buttonCentre = [&](const std::string& name, Vec2& at) {
        Object* o = engine.hasScene() ? engine.scene().find(name) : nullptr;
        if (!o) {
            engine.log().write("script line " + std::to_string(c.line) + ": no object named " + name);
            return false;
        }
        RectF r = o->screenRect();
        at = {r.centerX(), r.centerY()};
        return true;
    };
    Vec2 at;
    switch (c.kind) {
        case K::Press:
            if (buttonCentre(c.text, at)) in.pointerDown(scriptFingerFor(c.text), at);
            break;
        case K::Release:
            // The finger goes up even if its button has vanished since the press, for instance
            // after a scene change; otherwise it would stay down. The point (-1, -1) then stands
            // in for the missing centre.
            if (buttonCentre(c.text, at))
                in.pointerUp(scriptFingerFor(c.text), at);
            else
                in.pointerUp(scriptFingerFor(c.text), {-1, -1});
            break;
        case K::Click:
            // Only a press that happened is queued for release, so a click on an unknown name
            // leaves nothing pending.
            if (buttonCentre(c.text, at)) {
                in.pointerDown(scriptFingerFor(c.text), at);
                pendingClicks_.push_back(c.text);
            }
            break;
        case K::Down: in.pointerDown(Input::kMouse, {c.x, c.y}); break;
        case K::Move: in.pointerMove(Input::kMouse, {c.x, c.y}); break;
        case K::Up: in.pointerUp(Input::kMouse, in.primaryPosition()); break;
        case K::Key: in.keyEvent(c.text, c.down); break;
        case K::Shot: engine.requestScreenshot(c.text); break;
        case K::State: writeState(engine, c); break;
        case K::Quit: engine.quit(); break;
        case K::Sleep: {
            // In short steps, so that a signal to quit is not kept waiting for minutes.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(c.count);
            while (std::chrono::steady_clock::now() < until && !(interrupted_ && interrupted_())) {
                // "sleep 120" rests for about 50, 50 and 20 ms, asking interrupted_ before each
                // step. The time left may have run out since the loop test, and sleep_for then
                // returns at once.
                const auto left = until - std::chrono::steady_clock::now();
                std::this_thread::sleep_for(
                    std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
            }
            break;
        }
        // tick() handles waits itself and does not pass them on to here.
        case K::Wait: break;
    }
}

#endif  // TOPKULE_SCRIPT_PARSER_ONLY

}  // namespace eng
