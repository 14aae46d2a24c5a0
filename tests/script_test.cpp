// The automation script: what parses, what is refused with its line number, and how commands
// are spread over frames.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/automation/script.h"
#include "platform/world/widgets.h"
#include "support/test_engine.h"

using namespace eng;

// Feeds script text to the parser, then plays commands on a test engine through a runner, and last
// lets a pipe stand in for live input. In the playing tests the runner ticks first and the engine
// runs one frame after it, so what a command does is seen by that frame. A stream cuts the pipe's
// bytes into lines, and the runner pulls those lines as its ticks need them. The pipe is declared
// before the stream or runner that reads it, so the descriptor outlives its reader.
TEST(Script, ParsesEveryCommandAndSkipsCommentsAndBlankLines) {
    std::vector<ScriptCommand> c;
    std::string err;
    ASSERT_TRUE(
        parseScript("# a replay\n\nsleep 1\nwait 3\npress Sağagit  # hold right\nrelease Sağagit\nclick Zıplaa\n"
                    "down 10 20.5\nmove 30 40\nup\nkey left down\nkey left up\nshot a.png\nstate s.json\nstate - view\nquit\n",
                    c, &err))
        << err;
    ASSERT_EQ(c.size(), 14u);
    EXPECT_EQ(c[0].kind, ScriptCommand::Kind::Sleep);
    EXPECT_EQ(c[0].count, 1);
    // Dropping the sleep shifts the rest down by one: the wait becomes index 0 and the quit, last
    // of 14, index 12.
    c.erase(c.begin());
    EXPECT_EQ(c[0].kind, ScriptCommand::Kind::Wait);
    EXPECT_EQ(c[0].count, 3);
    EXPECT_EQ(c[1].text, "Sağagit");
    EXPECT_EQ(c[1].line, 5);
    EXPECT_EQ(c[4].x, 10.0f);
    EXPECT_EQ(c[4].y, 20.5f);
    EXPECT_TRUE(c[7].down);
    EXPECT_FALSE(c[8].down);
    EXPECT_EQ(c[10].kind, ScriptCommand::Kind::State);
    EXPECT_FALSE(c[10].view);
    EXPECT_EQ(c[11].text, "-");
    EXPECT_TRUE(c[11].view);
    EXPECT_EQ(c[12].kind, ScriptCommand::Kind::Quit);
}

TEST(Script, MalformedLinesAreRefusedWithTheirLineNumber) {
    struct Case {
        const char* source;
        const char* expect;
    } cases[] = {
        {"wait\n", "script line 1:"},
        {"wait 2\nwait -1\n", "script line 2:"},
        {"wait 2x\n", "script line 1:"},
        {"\n\njump\n", "script line 3: unknown command 'jump'"},
        {"press\n", "script line 1:"},
        {"press a b\n", "script line 1:"},
        {"down 1\n", "script line 1:"},
        {"down 1 nan\n", "script line 1:"},
        {"up now\n", "script line 1:"},
        {"key left sideways\n", "script line 1:"},
        {"shot\n", "script line 1:"},
        {"shot a.png view\n", "script line 1:"},
        {"state a.json all\n", "script line 1: state takes one file name, and view for the lean form"},
        {"state a.json view now\n", "script line 1:"},
        {"quit 1\n", "script line 1:"},
        {"sleep\n", "script line 1:"},
        {"sleep -5\n", "script line 1:"},
        // Pointer positions past 10000 logical pixels would send a dragged block beyond the world.
        {"down 10000.5 0\n",
         "script line 1: down takes two numbers, X and Y in logical pixels, each from -10000 to 10000"},
        {"wait 1\nmove 0 -1e11\n", "script line 2:"},
        {"down 1e12 1e12\n", "script line 1:"},
    };
    for (const auto& k : cases) {
        std::vector<ScriptCommand> c;
        std::string err;
        EXPECT_FALSE(parseScript(k.source, c, &err)) << k.source;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test; cases that give just the line number leave the wording after it open.
        EXPECT_EQ(err.rfind(k.expect, 0), 0u) << k.source << " -> " << err;
    }
}

TEST(Script, PointerPositionsUpToTenThousandPixelsOffTheScreenAreTaken) {
    std::vector<ScriptCommand> c;
    std::string err;
    ASSERT_TRUE(parseScript("down -10000 10000\nmove 10000 -10000\n", c, &err)) << err;
    // The limits themselves are accepted, while 10000.5 is refused in the cases above.
    EXPECT_EQ(c[0].x, -10000.0f);
    EXPECT_EQ(c[1].y, -10000.0f);
}

TEST(Script, CommandsRunAtTheStartOfTheirFrameAndWaitLetsFramesPass) {
    testsupport::TestEngine t;
    std::vector<uint64_t> pressedAt, releasedAt;
    t.open("s", 0, [&](Scene& s) {
        auto& o = s.createWidget("b", {0, 0, 100, 100});
        auto& b = o.add<Button>();
        b.onPress = [&] { pressedAt.push_back(t.engine.frameCount()); };
        b.onRelease = [&] { releasedAt.push_back(t.engine.frameCount()); };
    });
    std::vector<ScriptCommand> c;
    ASSERT_TRUE(parseScript("press b\nwait 3\nrelease b\nclick b\nwait 1\nquit\n", c, nullptr));
    ScriptRunner run(std::move(c));
    // The cap of 20 frames makes a script that never quits fail the checks below instead of
    // hanging the test.
    while (!t.engine.quitRequested() && t.engine.frameCount() < 20) {
        run.tick(t.engine);
        t.frames(1);
    }
    // Frame counts are those before each frame ran: press at 0, release 3 frames later, the
    // click's press at 3 and its release one frame later, quit after that frame.
    EXPECT_EQ(pressedAt, (std::vector<uint64_t>{0, 3}));
    // The release and the click's press share count 3, since a release uses up no frame; the
    // click's own release needs the next one.
    EXPECT_EQ(releasedAt, (std::vector<uint64_t>{3, 4}));
    EXPECT_EQ(t.engine.frameCount(), 5u);
    EXPECT_TRUE(run.finished());
}

// ---------------------------------------------------------------------------------------------
// A script arriving on a stream

namespace {

/// A pipe: the runner reads one end, the test writes the other.
struct Pipe {
    // If this throws, the destructor does not run, and a failed pipe2 has left no descriptor to
    // close.
    Pipe() {
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    }
    ~Pipe() {
        closeWriter();
        ::close(fds[0]);
    }
    // A failed assertion here returns from send only; the test that called it carries on.
    void send(const std::string& text) { ASSERT_EQ(::write(fds[1], text.data(), text.size()), ssize_t(text.size())); }
    // Closing the write end is what gives the reader its end of input. The -1 lets the destructor
    // call this again without closing a descriptor twice.
    void closeWriter() {
        if (fds[1] >= 0) ::close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
};

}  // namespace

TEST(ScriptStream, GivesWholeLinesAsTheyArriveAndEndsWithItsInput) {
    Pipe pipe;
    ScriptStream stream(pipe.fds[0]);
    std::string line;
    // An empty pipe whose writer is still open gives Nothing, not End.
    EXPECT_EQ(stream.next(line, false, {}), ScriptStream::Read::Nothing);
    pipe.send("wait 1\npre");
    ASSERT_EQ(stream.next(line, false, {}), ScriptStream::Read::Line);
    EXPECT_EQ(line, "wait 1");
    EXPECT_EQ(stream.next(line, false, {}), ScriptStream::Read::Nothing) << "half a line is not a line";
    // The stream has kept "pre", so these bytes complete it to "press b"; "quit" stays behind as
    // an unfinished line.
    pipe.send("ss b\n\nquit");
    ASSERT_EQ(stream.next(line, true, {}), ScriptStream::Read::Line);
    EXPECT_EQ(line, "press b");
    ASSERT_EQ(stream.next(line, true, {}), ScriptStream::Read::Line);
    // Blank lines are handed over too, which lets a reader keep its line count right.
    EXPECT_EQ(line, "");
    // This has to come before the next waiting read: with no newline after "quit" and no stop
    // function, only the end of input can finish it.
    pipe.closeWriter();
    ASSERT_EQ(stream.next(line, true, {}), ScriptStream::Read::Line) << "the last line needs no newline";
    EXPECT_EQ(line, "quit");
    EXPECT_EQ(stream.next(line, true, {}), ScriptStream::Read::End);
}

TEST(ScriptStream, AWaitForInputEndsWhenItIsToldToStop) {
    Pipe pipe;
    ScriptStream stream(pipe.fds[0]);
    std::string line;
    int asked = 0;
    // Nothing is sent and the writer stays open, so only the stop function can end this wait. It
    // says yes on the third asking and is not asked again.
    EXPECT_EQ(stream.next(line, true, [&] { return ++asked == 3; }), ScriptStream::Read::Nothing);
    EXPECT_EQ(asked, 3);
}

TEST(Script, AStreamedScriptRunsAsItArrivesAndStopsAtAMalformedLine) {
    testsupport::TestEngine t;
    int clicks = 0;
    t.open("s", 0, [&](Scene& s) { s.createWidget("b", {0, 0, 100, 100}).add<Button>().onClick = [&] { ++clicks; }; });
    Pipe pipe;
    // As in a window: nothing waits for the input, the frames go on.
    ScriptRunner run(std::make_unique<ScriptStream>(pipe.fds[0]), false);
    auto frame = [&] {
        run.tick(t.engine);
        t.frames(1);
    };
    // With the pipe still empty, both ticks return at once and the frames advance.
    frame();
    frame();
    EXPECT_EQ(t.engine.frameCount(), 2u);
    pipe.send("click b\nwait 2\nclick b\n");
    frame();  // the first click goes down
    frame();  // and up: one click; then two frames of waiting
    EXPECT_EQ(clicks, 1);
    // The frame that let the click up was already the first of the two waited. These three are the
    // second, then the next click's press and its release.
    frame();
    frame();
    frame();
    EXPECT_EQ(clicks, 2);
    // Every line sent has run, but the writer is open, so more may come.
    EXPECT_FALSE(run.inputEnded());

    pipe.send("# a comment\nclick b\nfly\nclick b\n");
    frame();
    frame();
    EXPECT_EQ(run.error(), "script line 6: unknown command 'fly'");
    EXPECT_EQ(clicks, 3) << "the line before the bad one ran, none after it";
    // A click takes two frames, so three would show the last one if it still ran.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(clicks, 3);
}

TEST(Script, AWaitedStreamMovesTheFramesExactlyAsItsLinesSay) {
    testsupport::TestEngine t;
    t.open("s", 0, [](Scene&) {});
    Pipe pipe;
    ScriptRunner run(std::make_unique<ScriptStream>(pipe.fds[0]), true);
    pipe.send("wait 1\nwait 3\n");
    // The runner waits for its input here, so without this the tick after the last wait would
    // block.
    pipe.closeWriter();
    int frames = 0;
    while (!run.inputEnded() && frames < 10) {
        run.tick(t.engine);
        // The tick itself may find the end of the input; running a frame after that would count
        // one too many.
        if (run.inputEnded()) break;
        t.frames(1);
        ++frames;
    }
    // One frame for the first wait and three for the second.
    EXPECT_EQ(frames, 4);
    EXPECT_TRUE(run.finished());
}
