// The automation script: what parses, what is refused with its line number, and how commands
// are spread over frames.

#include <gtest/gtest.h>

#include "platform/script.h"
#include "platform/widgets.h"
#include "support/test_engine.h"

using namespace eng;

TEST(Script, ParsesEveryCommandAndSkipsCommentsAndBlankLines) {
    std::vector<ScriptCommand> c;
    std::string err;
    ASSERT_TRUE(
        parseScript("# a replay\n\nsleep 1\nwait 3\npress Sağagit  # hold right\nrelease Sağagit\nclick Zıplaa\n"
                    "down 10 20.5\nmove 30 40\nup\nkey left down\nkey left up\nshot a.png\nstate s.json\nquit\n",
                    c, &err))
        << err;
    ASSERT_EQ(c.size(), 13u);
    EXPECT_EQ(c[0].kind, ScriptCommand::Kind::Sleep);
    EXPECT_EQ(c[0].count, 1);
    c.erase(c.begin());
    EXPECT_EQ(c[0].kind, ScriptCommand::Kind::Wait);
    EXPECT_EQ(c[0].count, 3);
    EXPECT_EQ(c[1].text, "Sağagit");
    EXPECT_EQ(c[1].line, 5);
    EXPECT_EQ(c[4].x, 10.0f);
    EXPECT_EQ(c[4].y, 20.5f);
    EXPECT_TRUE(c[7].down);
    EXPECT_FALSE(c[8].down);
    EXPECT_EQ(c[11].kind, ScriptCommand::Kind::Quit);
}

TEST(Script, MalformedLinesAreRefusedWithTheirLineNumber) {
    struct Case {
        const char* source;
        const char* expect;
    } cases[] = {
        {"wait\n", "script line 1:"},    {"wait 2\nwait -1\n", "script line 2:"},
        {"wait 2x\n", "script line 1:"}, {"\n\njump\n", "script line 3: unknown command 'jump'"},
        {"press\n", "script line 1:"},   {"press a b\n", "script line 1:"},
        {"down 1\n", "script line 1:"},  {"down 1 nan\n", "script line 1:"},
        {"up now\n", "script line 1:"},  {"key left sideways\n", "script line 1:"},
        {"shot\n", "script line 1:"},    {"quit 1\n", "script line 1:"},
        {"sleep\n", "script line 1:"},   {"sleep -5\n", "script line 1:"},
    };
    for (const auto& k : cases) {
        std::vector<ScriptCommand> c;
        std::string err;
        EXPECT_FALSE(parseScript(k.source, c, &err)) << k.source;
        EXPECT_EQ(err.rfind(k.expect, 0), 0u) << k.source << " -> " << err;
    }
}

TEST(Script, CommandsRunAtTheStartOfTheirFrameAndWaitLetsFramesPass) {
    testing_support::TestEngine t;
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
    while (!t.engine.quitRequested() && t.engine.frameCount() < 20) {
        run.tick(t.engine);
        t.frames(1);
    }
    // Frame counts are those before each frame ran: press at 0, release 3 frames later, the
    // click's press at 3 and its release one frame later, quit after that frame.
    EXPECT_EQ(pressedAt, (std::vector<uint64_t>{0, 3}));
    EXPECT_EQ(releasedAt, (std::vector<uint64_t>{3, 4}));
    EXPECT_EQ(t.engine.frameCount(), 5u);
    EXPECT_TRUE(run.finished());
}
