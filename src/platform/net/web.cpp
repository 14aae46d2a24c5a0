#include "platform/net/web.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

namespace eng {

namespace web_detail {

/// The way from a request's handle to the worker: what to begin and what to cancel. It outlives
/// the Web when handles do; once closed, a handle has nothing left to cancel.
struct Link {
    std::mutex mutex;
    std::condition_variable startAllowedChanged;    // the worker waits on it before it starts
    CURLM* multi = nullptr;                         // set by the worker; woken, under the mutex, while not closed
    bool startAllowed = false;                      // guarded by mutex
    bool broken = false;                            // guarded by mutex: libcurl could not be started
    bool closed = false;                            // guarded by mutex
    std::vector<std::shared_ptr<Progress>> begun;   // guarded by mutex
    std::vector<std::shared_ptr<Progress>> cancel;  // guarded by mutex
};

using Clock = std::chrono::steady_clock;

/// One transfer on the worker thread.
struct Transfer {
    std::shared_ptr<Progress> progress;
    CURL* easy = nullptr;
    Clock::duration idleLimit{};
    Clock::time_point started{};
    Clock::time_point lastByte{};
};

}  // namespace web_detail

using web_detail::Clock;
using web_detail::Progress;
using web_detail::Transfer;

namespace {

CURLM* asMulti(void* multi) { return static_cast<CURLM*>(multi); }

// Counts body bytes and throws them away: the game only needs to know how many arrived.
size_t countBody(char*, size_t size, size_t count, void* userdata) {
    auto* transfer = static_cast<Transfer*>(userdata);
    transfer->progress->bytes.fetch_add(size * count, std::memory_order_acq_rel);
    transfer->lastByte = Clock::now();
    return size * count;
}

// A status line starts a new response (the next hop of a redirect, or the answer after
// a 100 Continue): only the last response's body is the one downloaded.
size_t watchHeaders(char* line, size_t size, size_t count, void* userdata) {
    auto* transfer = static_cast<Transfer*>(userdata);
    const size_t length = size * count;
    if (length >= 5 && std::memcmp(line, "HTTP/", 5) == 0) {
        transfer->progress->bytes.store(0, std::memory_order_release);
    }
    transfer->lastByte = Clock::now();
    return length;
}

// Called by curl at least once a second while a transfer runs: a connected transfer that has
// received nothing for the idle limit is ended (the connect limit is curl's own).
int watchIdle(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(userdata);
    curl_off_t connectedAfter = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_PRETRANSFER_TIME_T, &connectedAfter);
    if (connectedAfter <= 0) return 0;
    const Clock::time_point connected = transfer->started + std::chrono::microseconds(connectedAfter);
    const Clock::time_point quietSince = std::max(connected, transfer->lastByte);
    return Clock::now() - quietSince > transfer->idleLimit ? 1 : 0;
}

}  // namespace

WebRequest::~WebRequest() {
    if (done() || !link_) return;
    std::lock_guard lock(link_->mutex);
    if (link_->closed) return;
    link_->cancel.push_back(progress_);
    if (link_->multi) curl_multi_wakeup(link_->multi);
}

// libcurl is loaded and started by the worker thread (platform/net/curl_api.cpp), off the thread that
// draws, and only once allowed to: loading it holds the dynamic loader, which the thread that
// draws needs too for a few milliseconds of its first frame. A request made meanwhile waits.
Web::Web(std::string userAgent, WebLimits limits, bool startNow)
    : userAgent_(std::move(userAgent)), limits_(limits), link_(std::make_shared<web_detail::Link>()) {
    link_->startAllowed = startNow;
    worker_ = std::thread([this] { run(); });
}

Web::~Web() {
    {
        std::lock_guard lock(link_->mutex);
        link_->closed = true;
        if (link_->multi) curl_multi_wakeup(link_->multi);
    }
    link_->startAllowedChanged.notify_all();
    worker_.join();
    if (multi_) curl_multi_cleanup(asMulti(multi_));
}

void Web::start() {
    {
        std::lock_guard lock(link_->mutex);
        if (link_->startAllowed) return;
        link_->startAllowed = true;
    }
    link_->startAllowedChanged.notify_all();
}

WebRequestRef Web::get(const std::string& url) {
    auto progress = std::make_shared<Progress>(url);
    auto request = std::make_shared<WebRequest>(WebRequest::Key{}, link_, progress);
    pending_.fetch_add(1, std::memory_order_acq_rel);
    std::unique_lock lock(link_->mutex);
    if (link_->broken) {
        lock.unlock();
        fail(*progress);  // no libcurl: every request fails
        return request;
    }
    link_->begun.push_back(std::move(progress));
    if (link_->multi) curl_multi_wakeup(link_->multi);
    return request;
}

bool Web::startCurl() {
    std::unique_lock lock(link_->mutex);
    link_->startAllowedChanged.wait(lock, [this] { return link_->startAllowed || link_->closed; });
    if (link_->closed) return false;
    lock.unlock();
    static std::once_flag globalInit;
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    lock.lock();
    link_->multi = asMulti(multi_);
    link_->broken = multi_ == nullptr;
    return multi_ != nullptr;
}

void Web::run() {
    // Closed before it started, or no libcurl: straight to the end, where whatever was asked for
    // ends as a failure.
    const bool started = startCurl();
    while (started) {
        std::vector<ProgressRef> begun, cancelled;
        {
            std::lock_guard lock(link_->mutex);
            if (link_->closed) break;
            begun.swap(link_->begun);
            cancelled.swap(link_->cancel);
        }
        for (const auto& progress : begun) begin(progress);
        for (const auto& progress : cancelled) cancel(progress);

        int running = 0;
        curl_multi_perform(asMulti(multi_), &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(asMulti(multi_), &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            finish(transfer, message->data.result);
        }
        // Sleeps until a socket is ready, curl's next timeout, or a wake-up from a handle or ~Web.
        // A second at most, so that the idle limit is looked at while nothing arrives.
        curl_multi_poll(asMulti(multi_), nullptr, 0, 1000, nullptr);
    }

    // Shutting down: whatever has not finished ends as a failure.
    std::vector<ProgressRef> unfinished;
    for (auto& [key, transfer] : active_) {
        curl_multi_remove_handle(asMulti(multi_), transfer->easy);
        curl_easy_cleanup(transfer->easy);
        unfinished.push_back(transfer->progress);
    }
    active_.clear();
    transfers_.store(0, std::memory_order_release);
    std::lock_guard lock(link_->mutex);
    for (const auto& progress : link_->begun) unfinished.push_back(progress);
    link_->begun.clear();
    link_->cancel.clear();
    for (const auto& progress : unfinished) fail(*progress);
}

void Web::begin(const ProgressRef& progress) {
    CURL* easy = curl_easy_init();
    if (!easy) {
        fail(*progress);
        return;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->progress = progress;
    transfer->easy = easy;
    transfer->idleLimit = limits_.idle;
    transfer->started = Clock::now();

    curl_easy_setopt(easy, CURLOPT_URL, progress->url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 20L);
    // Verification stays on; the CA bundle is the system's, curl's built-in default.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!userAgent_.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent_.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(std::max<int64_t>(1, limits_.connect.count())));
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, watchIdle);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, countBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, watchHeaders);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());

    if (curl_multi_add_handle(asMulti(multi_), easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        fail(*progress);
        return;
    }
    active_.emplace(progress.get(), std::move(transfer));
    transfers_.store(active_.size(), std::memory_order_release);
}

void Web::finish(Transfer* transfer, int curlCode) {
    const ProgressRef progress = transfer->progress;
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    drop(transfer);
    progress->status.store(status, std::memory_order_release);
    settle(*progress, curlCode == CURLE_OK);
}

void Web::cancel(const ProgressRef& progress) {
    auto found = active_.find(progress.get());
    if (found == active_.end()) return;  // it finished before the cancellation came
    drop(found->second.get());
    pending_.fetch_sub(1, std::memory_order_acq_rel);
}

void Web::drop(Transfer* transfer) {
    // Removing an unfinished transfer closes its connection; a finished one may stay cached.
    curl_multi_remove_handle(asMulti(multi_), transfer->easy);
    curl_easy_cleanup(transfer->easy);
    active_.erase(transfer->progress.get());
    transfers_.store(active_.size(), std::memory_order_release);
}

}  // namespace eng
