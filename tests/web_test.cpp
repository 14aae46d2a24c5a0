/*
 * Drives eng::Web over real sockets against servers the tests run themselves, and checks what a
 * request reports once it has ended, how many run at once and what ends one early. A test declares
 * its server ahead of the Web, so the Web is torn down while the server still stands. get() hands
 * back a handle that the test must keep, because dropping the last one cancels the transfer. The
 * handle is then polled through pollUntil, so a request that never ends fails its test after ten
 * seconds.
 */
#include "platform/net/web.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "support/local_http_server.h"
#include "support/poll.h"

using testsupport::LocalHttpServer;
using testsupport::pollUntil;
using testsupport::Reply;

namespace {

// True means only that the request has ended, well or badly; callers look at the byte count or the
// status to tell which.
bool finishes(const eng::WebRequestRef& request) {
    return pollUntil([&] { return request->done(); });
}

/// Every request begun is done and counted off; pending() may lag a moment behind done().
bool settles(const eng::Web& web) {
    return pollUntil([&] { return web.pending() == 0; });
}

}  // namespace

TEST(WebRequest, CountsTheBodyWhateverTheStatus) {
    struct Case {
        const char* path;
        Reply reply;
        // Written out by hand rather than taken from the reply: "internal error page" is 19
        // characters, so an error's body counts like that of a 200.
        size_t bytes;
    };
    // The values of a Reply are its status, body, extra headers, whether the answer is held until
    // release(), and an announced length that may differ from the body's.
    const std::vector<Case> cases = {
        {"/ok", {200, "hello", {}, false, {}}, 5},  {"/error", {500, "internal error page", {}, false, {}}, 19},
        {"/missing", {404, "x", {}, false, {}}, 1}, {"/empty", {204, "", {}, false, {}}, 0},
        {"/empty-ok", {200, "", {}, false, {}}, 0},
    };
    LocalHttpServer server;
    for (const auto& c : cases) server.route(c.path, c.reply);

    eng::Web web;
    std::vector<eng::WebRequestRef> requests;
    // All are started before the first wait, so they overlap; requests[i] belongs to cases[i] only
    // because both follow the same order.
    for (const auto& c : cases) requests.push_back(web.get(server.url(c.path)));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        ASSERT_TRUE(finishes(requests[i]));
        EXPECT_EQ(requests[i]->bytesReceived(), cases[i].bytes);
        EXPECT_EQ(requests[i]->status(), cases[i].reply.status);
    }
    EXPECT_TRUE(settles(web));
}

TEST(WebRequest, RedirectCountsOnlyTheFinalBody) {
    LocalHttpServer server;
    // The redirect's own body is 11 characters. Were it added to the final one, the counts below
    // would be 11 and 15 instead of 0 and 4.
    server.route("/to-empty", {302, "moved along", {"Location: /empty"}, false, {}});
    server.route("/to-page", {301, "moved along", {"Location: /page"}, false, {}});
    server.route("/empty", {204, "", {}, false, {}});
    server.route("/page", {200, "page", {}, false, {}});

    eng::Web web;
    auto toEmpty = web.get(server.url("/to-empty"));
    auto toPage = web.get(server.url("/to-page"));
    ASSERT_TRUE(finishes(toEmpty));
    ASSERT_TRUE(finishes(toPage));
    EXPECT_EQ(toEmpty->status(), 204);
    EXPECT_EQ(toEmpty->bytesReceived(), 0u);
    EXPECT_EQ(toPage->status(), 200);
    EXPECT_EQ(toPage->bytesReceived(), 4u);
}

TEST(WebRequest, FailuresEndDoneWithNoBytes) {
    LocalHttpServer server;
    // The connection closes after 10 of the 1000 announced bytes.
    server.route("/cut", {200, "0123456789", {}, false, 1000});
    testsupport::RefusingPort refusing;

    eng::Web web;
    auto cut = web.get(server.url("/cut"));
    auto refused = web.get("http://127.0.0.1:" + std::to_string(refusing.port()) + "/");
    // Even text that is no URL yields a usable handle: the failure shows through done(), and the
    // loop below dereferences every handle without a null check.
    auto malformed = web.get("not a url at all");
    auto otherScheme = web.get("file:///etc/hostname");
    for (const auto& request : {cut, refused, malformed, otherScheme}) {
        SCOPED_TRACE(request->url());
        ASSERT_TRUE(finishes(request));
        // For /cut this means that the 10 bytes sent before the connection closed are not
        // reported: a failed transfer counts as nothing, not as a partial body.
        EXPECT_EQ(request->bytesReceived(), 0u);
    }
    // No response ever came, so there is no HTTP status to report and it stays 0.
    EXPECT_EQ(refused->status(), 0);
    EXPECT_TRUE(settles(web));
}

TEST(WebRequest, UntrustedCertificateFailsWithNoBytes) {
    if (!testsupport::haveProgram("openssl")) GTEST_SKIP() << "no openssl program";
    testsupport::UntrustedTlsServer tls;
    ASSERT_TRUE(tls.started());

    // The server itself works: without verification it serves its page.
    {
        CURL* easy = curl_easy_init();
        size_t bytes = 0;
        curl_easy_setopt(easy, CURLOPT_URL, tls.url().c_str());
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
        // Keeps libcurl from using signals for its timeouts, which matters in a process with
        // several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bytes);
        // The unary plus turns the lambda into a plain function pointer; curl_easy_setopt is
        // variadic and cannot take a closure object. The callback must return the full size it was
        // given, or curl aborts the transfer with a write error.
        curl_easy_setopt(
            easy, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void* total) {
                *static_cast<size_t*>(total) += size * count;
                return size * count;
            });
        ASSERT_EQ(curl_easy_perform(easy), CURLE_OK);
        curl_easy_cleanup(easy);
        // Without this control, a server that never worked would also give the zero bytes expected
        // below, and the test would pass for the wrong reason.
        ASSERT_GT(bytes, 0u);
    }

    eng::Web web;
    auto request = web.get(tls.url());
    ASSERT_TRUE(finishes(request));
    EXPECT_EQ(request->bytesReceived(), 0u);
}

TEST(WebRequest, PollingNeverWaitsForASlowServer) {
    LocalHttpServer server;
    server.route("/slow", {200, "at last", {}, true, {}});
    // Should a poll block, this lets the answer out so the test fails instead of hanging.
    std::jthread safety([&](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait_for(lock, stop, std::chrono::seconds(10), [] { return false; });
        server.release();
    });

    eng::Web web;
    auto request = web.get(server.url("/slow"));
    // Makes sure the request has reached the server, so the loop polls one that is truly waiting
    // for its answer.
    ASSERT_TRUE(server.waitForHeld(1));
    int framesWaiting = 0;
    for (int frame = 0; frame < 100; ++frame) {
        if (!request->done()) ++framesWaiting;
        EXPECT_EQ(request->bytesReceived(), 0u);
    }
    EXPECT_EQ(framesWaiting, 100);
    EXPECT_EQ(web.pending(), 1u);

    server.release();
    EXPECT_TRUE(finishes(request));
    EXPECT_EQ(request->bytesReceived(), 7u);
}

TEST(WebRequest, ManyRequestsRunAtOnce) {
    constexpr size_t kCount = 40;
    LocalHttpServer server;
    server.route("/held", {200, "body", {}, true, {}});

    eng::Web web;
    std::vector<eng::WebRequestRef> requests;
    for (size_t i = 0; i < kCount; ++i) requests.push_back(web.get(server.url("/held")));
    // All of them reach the server while none has been answered.
    ASSERT_TRUE(server.waitForHeld(kCount));
    EXPECT_EQ(web.pending(), kCount);
    server.release();
    // Once the count has fallen to 0, every request is done: nothing is left to wait for.
    ASSERT_TRUE(settles(web));
    for (const auto& request : requests) {
        EXPECT_TRUE(request->done());
        EXPECT_EQ(request->bytesReceived(), 4u);
    }
}

TEST(WebRequest, ShutdownEndsUnansweredRequestsAsFailures) {
    LocalHttpServer server;  // outlives the Web: the request stays unanswered throughout
    server.route("/never", {200, "too late", {}, true, {}});
    // Declared outside the block so that the handle outlives the Web and can still be read after
    // it.
    eng::WebRequestRef request;
    {
        eng::Web web;
        request = web.get(server.url("/never"));
        ASSERT_TRUE(server.waitForHeld(1));
    }
    // Checked without polling: the Web's destructor must have marked the request done before it
    // returned.
    EXPECT_TRUE(request->done());
    EXPECT_EQ(request->bytesReceived(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Dropped requests and time limits

TEST(WebRequest, DroppingTheLastHandleCancelsTheTransferAndClosesItsConnection) {
    testsupport::SilentServer server;
    eng::Web web;
    std::vector<eng::WebRequestRef> requests;
    for (int i = 0; i < 20; ++i) requests.push_back(web.get(server.url()));
    ASSERT_TRUE(pollUntil([&] { return server.accepted() == 20; }));
    EXPECT_EQ(web.transfers(), 20u);

    // A copy of a handle keeps its request going; the last one lets it go.
    eng::WebRequestRef kept = requests.front();
    requests.clear();
    ASSERT_TRUE(pollUntil([&] { return server.open() == 1; })) << server.open() << " connections still open";
    // Polled rather than compared once, since the Web's own counts may trail the closing of the
    // sockets seen by the server.
    EXPECT_TRUE(pollUntil([&] { return web.pending() == 1 && web.transfers() == 1; }));
    EXPECT_FALSE(kept->done());
    kept.reset();
    EXPECT_TRUE(pollUntil([&] { return server.open() == 0; }));
    EXPECT_TRUE(settles(web));
    EXPECT_EQ(web.transfers(), 0u);
}

TEST(WebRequest, ARequestDroppedBeforeItBeganNeverConnects) {
    testsupport::SilentServer server;
    eng::Web web;
    // The returned temporary dies at the end of the statement, so its request loses its only
    // handle before the next one is made.
    for (int i = 0; i < 50; ++i) web.get(server.url());  // each handle gone at once
    EXPECT_TRUE(settles(web));
    EXPECT_TRUE(pollUntil([&] { return server.open() == 0; }));
    EXPECT_EQ(web.transfers(), 0u);
}

TEST(WebRequest, TheTimeLimitsEndAStalledTransferAsAFailure) {
    testsupport::SilentServer silent;
    testsupport::BlackHolePort blackHole;
    LocalHttpServer slow;
    // A byte of the body every 200 ms: never quiet for the idle limit, though the whole body takes
    // more than twice as long.
    Reply trickle{200, "012345", {}, false, {}};
    trickle.trickle = std::chrono::milliseconds(200);
    slow.route("/trickle", trickle);

    using std::chrono::milliseconds;
    // The first limit is for connecting and the second for a transfer gone quiet; the cases below
    // expect 300 ms for the former and 500 ms for the latter.
    eng::Web web("", {milliseconds(300), milliseconds(500)});
    struct Case {
        eng::WebRequestRef request;
        size_t bytes;
        milliseconds notBefore;  // the limit that ends it, or the time the trickle takes
        std::chrono::steady_clock::duration took{};
    };
    // Taken before the requests begin, so a measured time can only be longer than the real one and
    // the lower bounds stay valid.
    const auto start = std::chrono::steady_clock::now();
    Case cases[] = {
        {web.get(silent.url()), 0, milliseconds(500)},
        {web.get(blackHole.url()), 0, milliseconds(300)},
        {web.get(slow.url("/trickle")), 6, milliseconds(1000)},
    };
    // Each pass visits all the cases without stopping at an unfinished one, so a case's time is
    // noted on the first pass that finds it done. A zero duration marks a time not yet noted.
    ASSERT_TRUE(pollUntil([&] {
        bool all = true;
        for (Case& c : cases) {
            if (c.request->done() && c.took == std::chrono::steady_clock::duration{})
                c.took = std::chrono::steady_clock::now() - start;
            all = all && c.request->done();
        }
        return all;
    }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request->url());
        EXPECT_EQ(c.request->bytesReceived(), c.bytes);
        EXPECT_GE(c.took, c.notBefore);
    }
    EXPECT_TRUE(pollUntil([&] { return silent.open() == 0; }));
    EXPECT_TRUE(settles(web));
}

TEST(WebRequest, ShutdownWithManyTransfersInFlightIsPrompt) {
    testsupport::SilentServer server;
    std::vector<eng::WebRequestRef> requests;
    // The optional lets the test destroy the Web at a chosen moment and time just that, while the
    // handles live on to be checked.
    std::optional<eng::Web> web(std::in_place);
    for (int i = 0; i < 300; ++i) requests.push_back(web->get(server.url()));
    ASSERT_TRUE(pollUntil([&] { return server.accepted() == 300; }));
    const auto start = std::chrono::steady_clock::now();
    web.reset();
    const auto shutdown = std::chrono::steady_clock::now() - start;
    for (const auto& request : requests) EXPECT_TRUE(request->done() && request->bytesReceived() == 0);
    EXPECT_TRUE(pollUntil([&] { return server.open() == 0; }));
    // Well under a second here; the bound only tells a prompt shutdown from one that waits on the server.
    EXPECT_LT(shutdown, std::chrono::seconds(2));
    std::printf("[ web ] shutdown with 300 transfers in flight: %.1f ms\n",
                std::chrono::duration<double, std::milli>(shutdown).count());
}
