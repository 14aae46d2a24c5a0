/*
 * Exercises the coroutine routines and the scheduler that runs them, both with requests to a local
 * HTTP server and with plain frame waits. A test hands a routine and an owner to start, which runs
 * it to its first pause, then calls resumeReady to stand for a frame. What a routine did is read
 * from state kept outside its frame: a Seen record, a trace of strings, and a count of live
 * frames. The count is what shows that a finished, dropped or failed routine was really destroyed.
 */
#include "platform/world/routine.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/net/web.h"
#include "support/local_http_server.h"
#include "support/poll.h"

using testsupport::LocalHttpServer;
using testsupport::pollUntil;
using testsupport::Reply;

namespace {

// Lives in a routine's frame: shows whether the frame has been freed.
struct FrameLocal {
    // The count rises when the body reaches this local, not when the routine is created, so an
    // unstarted routine leaves it unchanged.
    explicit FrameLocal(int& alive) : alive(alive) { ++alive; }
    ~FrameLocal() { --alive; }
    int& alive;
};

// What a probe-like routine saw, kept outside its frame.
struct Seen {
    bool began = false;
    bool resumed = false;
    size_t bytes = 0;
    std::thread::id thread;
    eng::WebRequestRef request;
};

// The url is taken by value so that the coroutine frame holds its own copy across the pause. The
// reference parameters are stored as references, so web, seen and alive must outlive the frame.
eng::Routine fetch(eng::Web& web, std::string url, Seen& seen, int& alive) {
    FrameLocal local(alive);
    seen.began = true;
    // Stored outside the frame, so a test can still ask whether the request is done after the
    // routine has been destroyed.
    seen.request = web.get(url);
    co_await seen.request;
    seen.resumed = true;
    seen.bytes = seen.request->bytesReceived();
    seen.thread = std::this_thread::get_id();
}

eng::Routine afterFrames(int frames, std::vector<std::string>& trace, std::string name, int& alive) {
    FrameLocal local(alive);
    trace.push_back(name + " begins");
    for (int i = 0; i < frames; ++i) co_await eng::nextFrame();
    trace.push_back(name + " ends");
}

// Runs resumeReady as a frame loop would until `condition`, at most ~10 s.
template <class Condition>
bool framesUntil(eng::RoutineScheduler& scheduler, Condition condition) {
    // Resuming comes before the check, so a condition set by a routine is noticed in the same
    // round.
    return pollUntil([&] {
        scheduler.resumeReady();
        return condition();
    });
}

class RoutineWithServer : public ::testing::Test {
protected:
    RoutineWithServer() {
        server.route("/held", {200, "answer", {}, true, {}});
        server.route("/empty", {204, "", {}, false, {}});
    }
    // Frames still pending when the scheduler goes touch `alive`: it is declared first.
    int alive = 0;
    // Members are destroyed in reverse order: the scheduler goes first and drops its pending
    // frames while web and server still exist.
    LocalHttpServer server;
    eng::Web web;
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    eng::RoutineScheduler scheduler;
};

}  // namespace

TEST_F(RoutineWithServer, RunsToItsPauseAtStartAndResumesOnTheCallingThreadOnceDone) {
    Seen seen;
    eng::Routine routine = fetch(web, server.url("/held"), seen, alive);
    EXPECT_FALSE(seen.began) << "a new routine must not run before it is started";

    scheduler.start(owner, std::move(routine));
    EXPECT_TRUE(seen.began);
    EXPECT_FALSE(seen.resumed);
    EXPECT_EQ(scheduler.pending(), 1u);

    // Once the server holds the request, the reply cannot complete until release, so the twenty
    // frames below must all find it unfinished.
    ASSERT_TRUE(server.waitForHeld(1));
    for (int frame = 0; frame < 20; ++frame) scheduler.resumeReady();
    EXPECT_FALSE(seen.resumed);

    server.release();
    ASSERT_TRUE(framesUntil(scheduler, [&] { return seen.resumed; }));
    // The body of /held is "answer", six bytes.
    EXPECT_EQ(seen.bytes, 6u);
    EXPECT_EQ(seen.thread, std::this_thread::get_id());
    EXPECT_EQ(scheduler.pending(), 0u);
    EXPECT_EQ(alive, 0) << "a finished routine's frame is freed";
}

TEST_F(RoutineWithServer, AwaitingAFinishedRequestGoesStraightOn) {
    Seen seen;
    scheduler.start(owner, fetch(web, server.url("/empty"), seen, alive));
    ASSERT_TRUE(framesUntil(scheduler, [&] { return seen.resumed; }));
    EXPECT_EQ(seen.bytes, 0u);

    // A routine that awaits a request already done never pauses: freed at once.
    auto done = seen.request;
    bool ran = false;
    // A lambda coroutine reaches its captures through the closure object, not through copies in
    // the frame, so the closure has to be a named local that outlives the routine.
    auto again = [&]() -> eng::Routine {
        FrameLocal local(alive);
        co_await done;
        ran = true;
    };
    scheduler.start(owner, again());
    EXPECT_TRUE(ran);
    EXPECT_EQ(scheduler.pending(), 0u);
    EXPECT_EQ(alive, 0);
}

TEST_F(RoutineWithServer, RoutineOfAnExpiredOwnerIsNeverResumed) {
    Seen seen;
    scheduler.start(owner, fetch(web, server.url("/held"), seen, alive));
    ASSERT_TRUE(server.waitForHeld(1));
    // This drops the sole strong reference the test holds. The expectations below hold only if the
    // scheduler does not keep the owner alive itself.
    owner.reset();
    server.release();
    // Polls without calling resumeReady, so the request is already finished at the first frame
    // below and only the expired owner can keep the routine from resuming.
    ASSERT_TRUE(pollUntil([&] { return seen.request->done(); }));

    for (int frame = 0; frame < 5; ++frame) scheduler.resumeReady();
    EXPECT_FALSE(seen.resumed);
    EXPECT_EQ(scheduler.pending(), 0u);
    EXPECT_EQ(alive, 0);

    // Handed over with its owner already gone, a routine does not run at all.
    Seen late;
    scheduler.start(owner, fetch(web, server.url("/held"), late, alive));
    EXPECT_FALSE(late.began);
    EXPECT_EQ(alive, 0);
}

TEST_F(RoutineWithServer, ClearDropsEveryPendingRoutineUnresumed) {
    Seen first, second;
    auto otherOwner = std::make_shared<int>(1);
    scheduler.start(owner, fetch(web, server.url("/held"), first, alive));
    scheduler.start(otherOwner, fetch(web, server.url("/held"), second, alive));
    EXPECT_EQ(scheduler.pending(), 2u);
    EXPECT_EQ(alive, 2);

    scheduler.clear();
    EXPECT_EQ(scheduler.pending(), 0u);
    EXPECT_EQ(alive, 0);

    server.release();
    // Both requests finish after their routines were dropped, so a frame wrongly kept would be
    // resumed by the loop below.
    ASSERT_TRUE(pollUntil([&] { return first.request->done() && second.request->done(); }));
    for (int frame = 0; frame < 5; ++frame) scheduler.resumeReady();
    EXPECT_FALSE(first.resumed);
    EXPECT_FALSE(second.resumed);
}

TEST(Routine, DestroyedUnstartedOrAtItsPauseFreesItsFrame) {
    int alive = 0;
    std::vector<std::string> trace;
    { eng::Routine unstarted = afterFrames(1, trace, "a", alive); }
    // The body did not run at all, so there is no "a begins" and the frame count was not touched.
    EXPECT_TRUE(trace.empty());
    {
        eng::RoutineScheduler scheduler;
        auto owner = std::make_shared<int>(0);
        scheduler.start(owner, afterFrames(3, trace, "b", alive));
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0) << "the scheduler's end destroys what is pending";
    // Destroying a paused frame runs the destructors of its locals but not the rest of its body,
    // hence no "b ends".
    EXPECT_EQ(trace, std::vector<std::string>{"b begins"});
}

TEST(Routine, NextFrameResumesAtTheFollowingResumeReady) {
    eng::RoutineScheduler scheduler;
    auto owner = std::make_shared<int>(0);
    int alive = 0;
    std::vector<std::string> trace;
    scheduler.start(owner, afterFrames(2, trace, "a", alive));
    scheduler.start(owner, afterFrames(1, trace, "b", alive));
    scheduler.start(owner, afterFrames(0, trace, "c", alive));
    EXPECT_EQ(scheduler.pending(), 2u) << "a routine that never pauses is freed at once";

    scheduler.resumeReady();
    EXPECT_EQ(scheduler.pending(), 1u);
    scheduler.resumeReady();
    EXPECT_EQ(scheduler.pending(), 0u);
    // With waits of 2, 1 and 0 frames, c ends inside start, b ends in the first resumeReady, and
    // a, which pauses again in that call, ends in the second.
    EXPECT_EQ(trace, (std::vector<std::string>{"a begins", "b begins", "c begins", "c ends", "b ends", "a ends"}));
    EXPECT_EQ(alive, 0);
}

// The probe's way of leaving: a routine that, on resumption, replaces the scene; the new
// scene's components start their own routines during the same call.
TEST(Routine, RoutineMayReplaceTheSceneWhileItRuns) {
    eng::RoutineScheduler scheduler;
    auto oldScene = std::make_shared<int>(0);
    auto newScene = std::make_shared<int>(1);
    int alive = 0;
    std::vector<std::string> trace;

    auto loadsScene = [&]() -> eng::Routine {
        FrameLocal local(alive);
        co_await eng::nextFrame();
        trace.push_back("load");
        // Called from inside a running routine: clear must drop the others without destroying the
        // frame now executing, as the body goes on to use its captures.
        scheduler.clear();
        scheduler.start(newScene, afterFrames(1, trace, "new", alive));
        // The count is 1 for the new scene's routine; the one running here is not included.
        EXPECT_EQ(scheduler.pending(), 1u);
        // Having been cleared while running, the routine is destroyed at this pause instead of
        // being queued again, so the push below must not happen.
        co_await eng::nextFrame();
        trace.push_back("old scene's routine resumed after clear");
    };
    scheduler.start(oldScene, afterFrames(1, trace, "before", alive));  // resumed first
    scheduler.start(oldScene, loadsScene());
    scheduler.start(oldScene, afterFrames(1, trace, "after", alive));  // dropped by the load

    scheduler.resumeReady();
    // "new begins" appears because start runs the body at once, but "new ends" is absent: a
    // routine started during a resumeReady call waits for the next one.
    EXPECT_EQ(trace, (std::vector<std::string>{"before begins", "after begins", "before ends", "load", "new begins"}));
    EXPECT_EQ(scheduler.pending(), 1u);
    // The one live frame is the new scene's. "before" finished, "after" was dropped by clear, and
    // the loading routine was freed at its second pause.
    EXPECT_EQ(alive, 1);

    scheduler.resumeReady();
    EXPECT_EQ(trace.back(), "new ends");
    EXPECT_EQ(scheduler.pending(), 0u);
    EXPECT_EQ(alive, 0);
}

TEST(Routine, ExceptionIsLoggedAndTheRoutineFreed) {
    eng::Log log;
    log.setEcho(false);
    eng::RoutineScheduler scheduler(&log);
    auto owner = std::make_shared<int>(0);
    int alive = 0;
    auto throwsLater = [&]() -> eng::Routine {
        FrameLocal local(alive);
        co_await eng::nextFrame();
        throw std::runtime_error("probe broke");
    };
    auto throwsAtOnce = [&]() -> eng::Routine {
        throw std::logic_error("bad start");
        // Unreachable, but it makes the lambda a coroutine. Without it the throw would happen in
        // the call throwsAtOnce(), before start could catch anything.
        co_return;
    };
    scheduler.start(owner, throwsLater());
    scheduler.start(owner, throwsAtOnce());
    scheduler.resumeReady();

    EXPECT_EQ(scheduler.pending(), 0u);
    EXPECT_EQ(alive, 0);
    ASSERT_EQ(log.lines().size(), 2u);
    // The routine started second is logged first, because it throws within start while the other
    // one throws in the later resumeReady.
    EXPECT_NE(log.lines()[0].find("bad start"), std::string::npos);
    EXPECT_NE(log.lines()[1].find("probe broke"), std::string::npos);
}
