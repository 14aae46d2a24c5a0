// Cues: the moments the presentation answers. The bus itself (listening ends with its handle, a
// copy does not listen, a listener may stop during a cue), and the moments of a run that emit one,
// each with its value, through the game scene's handlers and buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/cues.h"
#include "platform/world/engine.h"
#include "run/topkontrolleri.h"
#include "support/game_scene_fixture.h"

using testsupport::GameSceneTest;

namespace {

TEST(CueBus, ListeningLastsAsLongAsItsHandleAndACopyStartsEmpty) {
    eng::Cues cues;
    std::vector<std::string> heard;
    {
        eng::Cues::Listening a = cues.listen([&](const eng::Cue& c) { heard.push_back("a:" + std::string(c.name)); });
        eng::Cues::Listening copy = a;  // a copied component listens only once it subscribes
        EXPECT_FALSE(copy);
        cues.emit("one");
    }
    cues.emit("two");  // the handle is gone
    EXPECT_EQ(heard, (std::vector<std::string>{"a:one"}));
}

TEST(CueBus, AListenerThatStopsDuringACueMissesOnlyLaterOnes) {
    eng::Cues cues;
    int first = 0, second = 0;
    eng::Cues::Listening b;
    eng::Cues::Listening a = cues.listen([&](const eng::Cue&) {
        ++first;
        b.stop();  // the second listener stops while the cue goes round
    });
    b = cues.listen([&](const eng::Cue&) { ++second; });
    cues.emit("x");
    cues.emit("x");
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
}

class RunCues : public GameSceneTest {
protected:
    void SetUp() override {
        start();
        listening = t.engine.cues().listen(
            [this](const eng::Cue& c) { heard.push_back(std::string(c.name) + "=" + std::to_string(int(c.value))); });
    }
    bool heardCue(const std::string& s) const { return std::find(heard.begin(), heard.end(), s) != heard.end(); }
    eng::Cues::Listening listening;
    std::vector<std::string> heard;
};

TEST_F(RunCues, PickupsAndHazardsEmitTheirCueWithWhatTheyAreWorth) {
    struct Case {
        const char* tag;
        bool trigger;
        std::string cue;
    };
    for (const Case& c : {Case{"altın5dolar", true, "coin=5"}, Case{"altın50dolar", true, "coin=50"},
                          Case{"hak", true, "life=4"}, Case{"renklibloktopla", true, "block=1"},
                          Case{"altındolusandık3", false, "chest=500"}, Case{"diken", false, "hit=3"}}) {
        SCOPED_TRACE(c.tag);
        heard.clear();
        touch(solid(c.tag, 0.0f, 200.0f, {0.4f, 0.4f}, c.trigger));
        EXPECT_TRUE(heardCue(c.cue)) << testing::PrintToString(heard);
    }
}

TEST_F(RunCues, AJumpFromTheGroundAndTheLandingAfterIt) {
    t.frames(30);  // resting on the floor
    heard.clear();
    t.click("Zıplaa");
    EXPECT_TRUE(heardCue("jump=0"));
    EXPECT_TRUE(heardCue("tap=0"));  // the button's own press
    heard.clear();
    for (int i = 0; i < 240 && !heardCue("land=0"); ++i) t.frames(1);
    EXPECT_TRUE(heardCue("land=0"));
    heard.clear();
    ctl().Zıplaa();
    ctl().Zıplaa();  // the jump is spent: no second force, no second cue
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "jump=0"), 1);
    ctl().başlangıçhakkı = 0;
    ctl().Ölmeekranı();
    EXPECT_TRUE(heardCue("run-end=" + std::to_string(int(t.engine.prefs().getFloat("enyüksekskor")))))
        << testing::PrintToString(heard);
    ctl().ödül();
    EXPECT_TRUE(heardCue("revive=1"));
}

}  // namespace
