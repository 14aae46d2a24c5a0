/*
 * Checks how a connectivity probe turns an HTTP exchange into an online or offline verdict, and
 * how the connection check screen acts on that verdict. Probes run as engine routines owned by a
 * component, so the tests alternate between waiting on a local server and stepping frames. Held
 * replies fix the moment of the answer: start the probe, wait until the server holds its request,
 * act, release, then run frames. The probe address is shared global state, set before the screen
 * is opened and put back by the fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "connectivity/internetkontrolu.h"
#include "connectivity/probe.h"
#include "platform/net/web.h"
#include "platform/world/routine.h"
#include "stages/stages.h"
#include "support/local_http_server.h"
#include "support/poll.h"
#include "support/test_engine.h"

using testsupport::LocalHttpServer;
using testsupport::pollUntil;
using testsupport::Reply;

namespace {

// Compared character for character with the screen's text, so a change of wording there has to be
// made here as well.
constexpr const char* kFailed = "Failed to connect to network";

/// A probe owner of the smallest kind: each probe it starts appends its verdict.
class Sonda : public eng::ComponentOf<Sonda> {
public:
    std::string url;
    // Shared with the callback, so a test can keep a copy and read it after the owner is gone. A
    // list rather than a flag: no verdict, one verdict and two verdicts stay distinguishable.
    std::shared_ptr<std::vector<bool>> verdicts = std::make_shared<std::vector<bool>>();

    // The callback captures the list and not the component, so it holds no pointer to its owner.
    // Each call starts a further routine, and url has to be set first.
    void başlat() {
        startRoutine(connectivity::probe(*this, url, [v = verdicts](bool online) { v->push_back(online); }));
    }
};

/// Restores the probe address every owner reads at construction.
class ConnectivityTest : public ::testing::Test {
protected:
    ConnectivityTest() : saved_(connectivity::probeAddress()) {}
    ~ConnectivityTest() override { connectivity::setProbeAddress(saved_); }

    /// Runs frames until the condition holds; false after the limit.
    template <class Condition>
    bool framesUntil(Condition condition) {
        // Frames run before the condition is looked at, even the first time. Where an answer must
        // arrive without the engine acting on it, the tests call pollUntil directly.
        return pollUntil([&] {
            t.frames();
            return condition();
        });
    }

    // Does not start the probe: url is filled in only after the component exists, so the test
    // calls başlat itself once its routes are ready.
    Sonda& addProbe(const std::string& name, const std::string& url) {
        Sonda& s = t.scene().create(name).add<Sonda>();
        s.url = url;
        return s;
    }

    // The servers outlive the engine: its requests may still be talking to them.
    LocalHttpServer server;
    testsupport::RefusingPort refusing;
    // Has to stay below refusing, because members are initialised in declaration order and the
    // port is read here.
    std::string refusedUrl = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";
    testsupport::TestEngine t;

private:
    std::string saved_;
};

// --- the probe ----------------------------------------------------------------------------------

using ConnectivityProbe = ConnectivityTest;

TEST_F(ConnectivityProbe, BodyBytesDecideWhateverTheStatus) {
    struct Case {
        const char* path;
        // The fourth field of a reply makes the server hold it until release; the fifth announces
        // a length other than the body's own.
        Reply reply;
        bool online;
    };
    const std::vector<Case> cases = {
        {"/ok", {200, "hello", {}, false, {}}, true},
        {"/one-byte", {200, "x", {}, false, {}}, true},
        {"/server-error", {500, "internal error page", {}, false, {}}, true},
        {"/not-found", {404, "nope", {}, false, {}}, true},
        {"/no-content", {204, "", {}, false, {}}, false},
        {"/empty-ok", {200, "", {}, false, {}}, false},
        // The connection closes after 10 of the 1000 announced bytes: a failure, so 0 bytes.
        {"/cut", {200, "0123456789", {}, false, 1000}, false},
    };
    for (const auto& c : cases) server.route(c.path, c.reply);
    t.open("sınama", 5, [](eng::Scene&) {});

    // All probes are created first and then started together. Each has its own list, so the
    // answers may come back in any order.
    std::vector<Sonda*> probes;
    for (const auto& c : cases) probes.push_back(&addProbe(c.path, server.url(c.path)));
    Sonda& refused = addProbe("refused", refusedUrl);
    for (Sonda* p : probes) p->başlat();
    refused.başlat();

    // No routine pending means that each probe has ended, so a list that is still empty below is a
    // missing verdict and not a late one.
    ASSERT_TRUE(framesUntil([&] { return t.engine.routines().pending() == 0; }));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(*probes[i]->verdicts, std::vector<bool>{cases[i].online});
    }
    EXPECT_EQ(*refused.verdicts, std::vector<bool>{false});
}

TEST_F(ConnectivityProbe, UntrustedCertificateIsOffline) {
    testsupport::UntrustedTlsServer tls;
    // Without the helper process there is nothing to connect to, and a probe would be offline for
    // the wrong reason; the test is skipped instead of passing falsely.
    if (!tls.started()) GTEST_SKIP() << "openssl s_server could not be started";
    t.open("sınama", 5, [](eng::Scene&) {});
    Sonda& p = addProbe("tls", tls.url());
    p.başlat();
    ASSERT_TRUE(framesUntil([&] { return !p.verdicts->empty(); }));
    EXPECT_EQ(*p.verdicts, std::vector<bool>{false});
}

TEST_F(ConnectivityProbe, SlowServerKeepsTheProbeWaitingWhileFramesRun) {
    server.route("/slow", {200, "late", {}, true, {}});
    t.open("sınama", 5, [](eng::Scene&) {});
    Sonda& p = addProbe("slow", server.url("/slow"));
    p.başlat();
    // Once the server holds the request, the probe is known to be waiting on the answer during the
    // frames counted below.
    ASSERT_TRUE(server.waitForHeld(1));

    const uint64_t before = t.engine.frameCount();
    t.frames(300);
    EXPECT_EQ(t.engine.frameCount(), before + 300);
    EXPECT_TRUE(p.verdicts->empty());
    EXPECT_EQ(t.engine.routines().pending(), 1u);

    server.release();
    ASSERT_TRUE(framesUntil([&] { return !p.verdicts->empty(); }));
    // Some spare frames, so that a second verdict or a repeated request would show up in the exact
    // comparisons that follow.
    t.frames(5);
    EXPECT_EQ(*p.verdicts, std::vector<bool>{true});
    EXPECT_EQ(server.requestsSeen(), 1u);
}

// The owner's object is destroyed in the very frame the answer is handed back: destruction
// waits for the end of the frame, but the decision must not run for a destroyed owner.
TEST_F(ConnectivityProbe, OwnerDestroyedBeforeTheAnswerIsLookedAtDecidesNothing) {
    server.route("/ok", {200, "hello", {}, true, {}});
    t.open("sınama", 5, [](eng::Scene&) {});
    Sonda& doomed = addProbe("doomed", server.url("/ok"));
    // Shows that answers really were handed out in that frame. Without it, the empty list of the
    // destroyed probe could just mean that nothing had been delivered yet.
    Sonda& witness = addProbe("witness", server.url("/ok"));
    auto doomedVerdicts = doomed.verdicts;
    doomed.başlat();
    witness.başlat();
    ASSERT_TRUE(server.waitForHeld(2));
    t.frames(3);

    server.release();
    // Both answers are in before the next frame runs: the count falls only once a request is done.
    ASSERT_TRUE(pollUntil([&] { return t.engine.web().pending() == 0; }));
    t.scene().destroy(doomed.object());
    t.frames(1);

    EXPECT_EQ(*witness.verdicts, std::vector<bool>{true});
    EXPECT_TRUE(doomedVerdicts->empty());
    EXPECT_EQ(t.engine.routines().pending(), 0u);
}

// The routine of a gone owner is dropped with the request it waits on: the transfer is cancelled and
// its connection closed at once, not left to hang on a server that never answers.
TEST_F(ConnectivityProbe, AProbeLeftBehindClosesItsConnection) {
    testsupport::SilentServer silent;
    t.engine.registerScene({"başkaekran", 7, [](eng::Scene&) {}});
    struct Way {
        const char* how;
        std::function<void(Sonda&)> leave;
        size_t stillOpen;  // the other probe's connection, when its scene stays
    };
    const Way ways[] = {
        {"its object destroyed", [this](Sonda& p) { t.scene().destroy(p.object()); }, 1},
        {"its scene replaced", [this](Sonda&) { t.engine.loadScene("başkaekran"); }, 0},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.how);
        // On the second pass this also replaces the scene of the first, whose other probe is still
        // connected. The count of two open connections below relies on that one being closed.
        t.open("sınama", 5, [](eng::Scene&) {});
        // The accepted count runs on over both passes while the open count falls again. The second
        // pass starts from 2 accepted, so it waits for 4 accepted with 2 open.
        const size_t before = silent.accepted();
        Sonda& gone = addProbe("gone", silent.url());
        addProbe("stays", silent.url()).başlat();
        gone.başlat();
        ASSERT_TRUE(pollUntil([&] { return silent.accepted() == before + 2 && silent.open() == 2; }));
        way.leave(gone);
        t.frames(2);
        // No frames run during this wait, so the closing has to follow from the two frames already
        // run.
        EXPECT_TRUE(pollUntil([&] { return silent.open() == way.stillOpen; })) << silent.open() << " open";
        EXPECT_TRUE(pollUntil([&] { return t.engine.web().pending() == way.stillOpen; }));
    }
}

// --- the connection check screen ----------------------------------------------------------------

class ConnectionCheckScreen : public ConnectivityTest {
protected:
    void SetUp() override {
        // Small scenes take the place of the menu and of another screen; the object each creates
        // lets a test see that its builder ran.
        t.engine.registerScene({"anamenü", 0, [](eng::Scene& s) { s.create("menüyeri"); }});
        t.engine.registerScene({"başkaekran", 7, [](eng::Scene& s) { s.create("başkayeri"); }});
    }

    /// Opens the check screen with the probe pointed at url.
    void enter(const std::string& url) {
        // Must come before the open: the screen starts its first probe while the scene is being
        // built, and a later change would not reach it.
        connectivity::setProbeAddress(url);
        t.open("girişinternetkontrolü", 3, stages::buildConnectionCheck);
        // This is the waiting text only if no failure has been shown yet, so tests that compare
        // against it use a held reply or a silent server.
        initialText_ = mesaj();
    }

    // Gives a placeholder instead of failing when the object or its text is absent, so it can be
    // polled across a scene change.
    std::string mesaj() {
        eng::Object* o = t.scene().find("mesaj");
        eng::Text* text = o ? o->getComponent<eng::Text>() : nullptr;
        return text ? text->text : std::string("<no mesaj>");
    }

    /// How many texts of the screen show the failure message.
    int failureTexts() {
        // Walks the whole tree from the roots with an explicit stack. It does not ask whether an
        // object is active, so a hidden duplicate found on the way counts too.
        int count = 0;
        std::vector<eng::Object*> stack;
        for (const auto& o : t.scene().roots()) stack.push_back(o.get());
        while (!stack.empty()) {
            eng::Object* o = stack.back();
            stack.pop_back();
            if (auto* text = o->getComponent<eng::Text>(); text && text->text == kFailed) ++count;
            for (const auto& c : o->children()) stack.push_back(c.get());
        }
        return count;
    }

    bool onScreen() { return t.engine.activeSceneName() == "girişinternetkontrolü"; }

    std::string initialText_;
};

TEST_F(ConnectionCheckScreen, WiredAsTheAuthorLaidItOut) {
    // A held answer: a refused one can come back while the scene is still being opened, and its
    // failure message would then be the first text read.
    server.route("/", {200, "ok", {}, true, {}});
    enter(server.url("/"));
    EXPECT_EQ(t.engine.activeBuildIndex(), 3);
    ASSERT_NE(t.button("kontrolbutonu"), nullptr);
    ASSERT_NE(t.button("iptalbutonu"), nullptr);
    EXPECT_NE(t.scene().find("kontrolbutonu.yazı"), nullptr);
    EXPECT_NE(t.scene().find("iptalbutonu.yazı"), nullptr);
    EXPECT_FALSE(initialText_.empty());
    EXPECT_NE(initialText_, kFailed);
}

TEST_F(ConnectionCheckScreen, EnteringProbesOnceAndShowsTheAuthorsTextWhileWaiting) {
    server.route("/", {200, "ok", {}, true, {}});
    enter(server.url("/"));
    ASSERT_TRUE(server.waitForHeld(1));
    // With the answer held, a screen that probed again on some frame would raise the request count
    // above 1.
    t.frames(60);
    EXPECT_EQ(mesaj(), initialText_);
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(server.requestsSeen(), 1u);
    EXPECT_EQ(t.engine.routines().pending(), 1u);
}

TEST_F(ConnectionCheckScreen, OnlineReturnsToTheMenuWithoutAPress) {
    server.route("/", {200, "ok", {}, false, {}});
    enter(server.url("/"));
    ASSERT_TRUE(framesUntil([&] { return t.engine.activeSceneName() == "anamenü"; }));
    EXPECT_NE(t.scene().find("menüyeri"), nullptr);
}

TEST_F(ConnectionCheckScreen, ServerErrorWithABodyCountsAsOnline) {
    // The same rule as for the bare probe: the body bytes of "maintenance" outweigh the 503.
    server.route("/", {503, "maintenance", {}, false, {}});
    enter(server.url("/"));
    ASSERT_TRUE(framesUntil([&] { return t.engine.activeSceneName() == "anamenü"; }));
}

TEST_F(ConnectionCheckScreen, OfflineShowsTheMessageAndStays) {
    enter(refusedUrl);
    ASSERT_TRUE(framesUntil([&] { return mesaj() == kFailed; }));
    t.frames(30);
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(mesaj(), kFailed);
    // The engine is new for each test, so the one load is the opening of the check screen itself.
    EXPECT_EQ(t.engine.scenesLoaded(), 1u);
}

TEST_F(ConnectionCheckScreen, AServerThatNeverAnswersEndsInTheMessage) {
    testsupport::SilentServer silent;
    // Set before entering, so that the probe started by the opening already falls under the short
    // limits.
    t.engine.setWebLimits({std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
    enter(silent.url());
    ASSERT_TRUE(pollUntil([&] { return silent.accepted() == 1; }));
    // The connection is accepted but no frame has run since, so the screen must still show its
    // first text.
    EXPECT_EQ(mesaj(), initialText_);
    ASSERT_TRUE(framesUntil([&] { return mesaj() == kFailed; }));
    EXPECT_TRUE(onScreen());
    EXPECT_TRUE(pollUntil([&] { return silent.open() == 0; }));
}

TEST_F(ConnectionCheckScreen, RetryPressedOftenWhileOfflineLeavesOneMessage) {
    server.route("/", {204, "", {}, false, {}});
    enter(server.url("/"));
    ASSERT_TRUE(framesUntil([&] { return mesaj() == kFailed; }));

    // Taps in quick succession, two of them within one frame.
    for (int i = 0; i < 4; ++i) {
        t.click("kontrolbutonu");
        // Frames follow i = 1 and i = 3, so the first four taps go in pairs, and the fifth comes
        // after the second of those frames.
        if (i % 2 == 1) t.frames();
    }
    t.click("kontrolbutonu");
    ASSERT_TRUE(framesUntil([&] { return t.engine.routines().pending() == 0; }));
    t.frames(5);

    EXPECT_EQ(server.requestsSeen(), 6u);  // the creation's probe and one per tap
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(mesaj(), kFailed);
    EXPECT_EQ(failureTexts(), 1);
}

TEST_F(ConnectionCheckScreen, MessageStaysAfterTheConnectionReturnsUntilRetry) {
    server.route("/", {204, "", {}, false, {}});
    enter(server.url("/"));
    ASSERT_TRUE(framesUntil([&] { return mesaj() == kFailed; }));

    // Replaces the reply for the same path, so the next request would find the connection back.
    server.route("/", {200, "back", {}, false, {}});
    t.frames(60);
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(mesaj(), kFailed);
    EXPECT_EQ(server.requestsSeen(), 1u);  // a failed probe does not retry by itself

    t.click("kontrolbutonu");
    ASSERT_TRUE(framesUntil([&] { return t.engine.activeSceneName() == "anamenü"; }));
}

TEST_F(ConnectionCheckScreen, ACheckUnderWayShowsUntilItsAnswerAndTheFailureReplacesIt) {
    // These helpers look the objects up anew on each call and use the result unchecked, so they
    // may run only while the check screen is the active scene.
    auto checking = [&] { return t.scene().find("kontroldurumu")->activeInHierarchy(); };
    auto messageShown = [&] { return t.scene().find("mesaj")->activeInHierarchy(); };
    auto spinner = [&] { return t.scene().find("kontroldöneni")->getComponent<eng::Image>()->angle; };

    server.route("/", {204, "", {}, true, {}});  // held, then offline
    enter(server.url("/"));
    ASSERT_TRUE(server.waitForHeld(1));
    t.frames(10);
    EXPECT_TRUE(checking()) << "the creation's probe";
    EXPECT_FALSE(messageShown());
    const float before = spinner();
    t.frames(5);
    EXPECT_NE(spinner(), before) << "the spinner turns";

    server.release();
    ASSERT_TRUE(framesUntil([&] { return mesaj() == kFailed; }));
    // One more frame, so the switch from check to message may follow the text change by a frame.
    t.frames(1);
    EXPECT_FALSE(checking());
    EXPECT_TRUE(messageShown());

    // A retry shows the check again until its answer; the failure takes its place once more.
    server.holdAgain();
    t.click("kontrolbutonu");
    ASSERT_TRUE(server.waitForHeld(1));
    t.frames(1);
    EXPECT_TRUE(checking());
    EXPECT_FALSE(messageShown());
    EXPECT_EQ(mesaj(), kFailed) << "the message itself is left as the probe set it";
    server.release();
    // Waits on the check indicator and not on the text, which still reads as failed from the first
    // probe and would end the wait immediately.
    ASSERT_TRUE(framesUntil([&] { return !checking(); }));
    EXPECT_TRUE(messageShown());
    EXPECT_EQ(mesaj(), kFailed);
}

TEST_F(ConnectionCheckScreen, FirstOnlineAnswerLoadsTheMenuOnceAndDropsTheOthers) {
    server.route("/", {200, "ok", {}, true, {}});
    enter(server.url("/"));
    t.click("kontrolbutonu");
    t.click("kontrolbutonu");
    t.frames();
    t.click("kontrolbutonu");
    // One probe from entering and three from the taps.
    ASSERT_TRUE(server.waitForHeld(4));
    EXPECT_EQ(t.engine.routines().pending(), 4u);

    const size_t loads = t.engine.scenesLoaded();
    server.release();
    ASSERT_TRUE(framesUntil([&] { return t.engine.activeSceneName() == "anamenü"; }));
    // Gives the other three online answers time to load the menu again, which the count of exactly
    // one more load would reveal.
    t.frames(30);
    EXPECT_EQ(t.engine.scenesLoaded(), loads + 1);
    EXPECT_EQ(t.engine.activeSceneName(), "anamenü");
    EXPECT_EQ(t.engine.routines().pending(), 0u);
}

TEST_F(ConnectionCheckScreen, LeftBeforeTheAnswerItsProbesDoNothing) {
    server.route("/", {200, "ok", {}, true, {}});
    enter(server.url("/"));
    t.click("kontrolbutonu");
    ASSERT_TRUE(server.waitForHeld(2));

    t.engine.loadScene("başkaekran");
    t.frames();
    ASSERT_EQ(t.engine.activeSceneName(), "başkaekran");
    // Read after the other screen is in place, so any later load can only come from a probe that
    // outlived its screen.
    const size_t loads = t.engine.scenesLoaded();

    server.release();
    ASSERT_TRUE(pollUntil([&] { return t.engine.web().pending() == 0; }));
    t.frames(30);
    EXPECT_EQ(t.engine.activeSceneName(), "başkaekran");
    EXPECT_EQ(t.engine.scenesLoaded(), loads);
}

TEST_F(ConnectionCheckScreen, CancelQuitsAtOnceWithProbesPending) {
    server.route("/", {200, "ok", {}, true, {}});
    enter(server.url("/"));
    t.click("kontrolbutonu");
    t.click("kontrolbutonu");
    ASSERT_TRUE(server.waitForHeld(3));

    // No frame runs between the tap and the checks: the quit request is made within the click, and
    // the three probes, one from entering and two from taps, are still pending.
    t.click("iptalbutonu");
    EXPECT_TRUE(t.engine.quitRequested());
    EXPECT_EQ(t.engine.routines().pending(), 3u);
    EXPECT_EQ(mesaj(), initialText_);
    // The engine goes with its requests unanswered (the fixture ends it here).
}

}  // namespace
