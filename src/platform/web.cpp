#include "platform/web.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

namespace eng {

namespace {

CURLM* asMulti(void* multi) { return static_cast<CURLM*>(multi); }

// Counts body bytes and throws them away: the game only needs to know how many arrived.
size_t countBody(char*, size_t size, size_t count, void* userdata) {
    auto* bytes = static_cast<std::atomic<size_t>*>(userdata);
    bytes->fetch_add(size * count, std::memory_order_acq_rel);
    return size * count;
}

// A status line starts a new response (the next hop of a redirect, or the answer after
// a 100 Continue): only the last response's body is the one downloaded.
size_t watchHeaders(char* line, size_t size, size_t count, void* userdata) {
    const size_t length = size * count;
    if (length >= 5 && std::memcmp(line, "HTTP/", 5) == 0) {
        static_cast<std::atomic<size_t>*>(userdata)->store(0, std::memory_order_release);
    }
    return length;
}

}  // namespace

struct Web::Transfer {
    WebRequestRef request;
    CURL* easy = nullptr;
};

// libcurl is loaded and started by the worker thread (platform/curl_api.cpp), off the thread that
// draws, and only once allowed to: loading it holds the dynamic loader, which the thread that
// draws needs too for a few milliseconds of its first frame. A request made meanwhile waits in the
// queue.
Web::Web(std::string userAgent, bool startNow) : userAgent_(std::move(userAgent)), startAllowed_(startNow) {
    worker_ = std::thread([this] { run(); });
}

void Web::start() {
    {
        std::lock_guard lock(mutex_);
        if (startAllowed_) return;
        startAllowed_ = true;
    }
    startAllowedChanged_.notify_all();
}

Web::~Web() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (multi_) curl_multi_wakeup(asMulti(multi_));
    }
    startAllowedChanged_.notify_all();
    worker_.join();
    if (multi_) curl_multi_cleanup(asMulti(multi_));
}

WebRequestRef Web::get(const std::string& url) {
    auto request = std::make_shared<WebRequest>(WebRequest::Key{}, url);
    pending_.fetch_add(1, std::memory_order_acq_rel);
    bool broken = false;
    {
        std::lock_guard lock(mutex_);
        broken = started_ && !multi_;
        if (!broken) queued_.push_back(request);
        if (multi_) curl_multi_wakeup(asMulti(multi_));
    }
    if (broken) fail(*request);
    return request;
}

void Web::run() {
    {
        std::unique_lock lock(mutex_);
        startAllowedChanged_.wait(lock, [this] { return startAllowed_ || stopping_; });
        if (stopping_) {
            for (const auto& request : queued_) fail(*request);
            queued_.clear();
            return;
        }
    }
    static std::once_flag globalInit;
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    void* multi = curl_multi_init();
    {
        std::lock_guard lock(mutex_);
        multi_ = multi;
        started_ = true;
        if (!multi_) {
            // No libcurl: every request fails, now and later.
            for (const auto& request : queued_) fail(*request);
            queued_.clear();
            return;
        }
    }
    for (;;) {
        std::vector<WebRequestRef> incoming;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            incoming.swap(queued_);
        }
        for (const auto& request : incoming) begin(request);

        int running = 0;
        curl_multi_perform(asMulti(multi_), &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(asMulti(multi_), &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            finish(transfer, message->data.result);
        }
        // Sleeps until a socket is ready, curl's next timeout, or a wake-up from get()/~Web.
        curl_multi_poll(asMulti(multi_), nullptr, 0, 1000, nullptr);
    }

    // Shutting down: whatever has not finished ends as a failure.
    for (auto& transfer : active_) {
        curl_multi_remove_handle(asMulti(multi_), transfer->easy);
        curl_easy_cleanup(transfer->easy);
        fail(*transfer->request);
    }
    active_.clear();
    std::lock_guard lock(mutex_);
    for (const auto& request : queued_) fail(*request);
    queued_.clear();
}

void Web::begin(const WebRequestRef& request) {
    CURL* easy = curl_easy_init();
    if (!easy) {
        fail(*request);
        return;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->request = request;
    transfer->easy = easy;

    curl_easy_setopt(easy, CURLOPT_URL, request->url_.c_str());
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
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, countBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request->bytes_);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, watchHeaders);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &request->bytes_);

    if (curl_multi_add_handle(asMulti(multi_), easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        fail(*request);
        return;
    }
    active_.push_back(std::move(transfer));
}

void Web::finish(Transfer* transfer, int curlCode) {
    WebRequest& request = *transfer->request;
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(asMulti(multi_), transfer->easy);
    curl_easy_cleanup(transfer->easy);

    if (curlCode == CURLE_OK) {
        request.status_.store(status, std::memory_order_release);
        request.done_.store(true, std::memory_order_release);
        pending_.fetch_sub(1, std::memory_order_acq_rel);
    } else {
        request.status_.store(status, std::memory_order_release);
        fail(request);
    }
    auto found =
        std::find_if(active_.begin(), active_.end(), [transfer](const auto& t) { return t.get() == transfer; });
    if (found != active_.end()) active_.erase(found);
}

void Web::fail(WebRequest& request) {
    request.bytes_.store(0, std::memory_order_release);
    request.done_.store(true, std::memory_order_release);
    pending_.fetch_sub(1, std::memory_order_acq_rel);
}

}  // namespace eng
