#pragma once
// Background HTTP GET requests. A request begins at once and is polled from the main
// thread; the transfer itself runs on the Web's worker thread. Dropping the last handle to an
// unfinished request cancels it: the worker removes its transfer and closes its connection.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace eng {

/// How long a transfer may take to get going and may then stand still. Either limit ends it as
/// a failure (done, 0 bytes).
struct WebLimits {
    /// Name lookup, TCP connect and TLS handshake together.
    std::chrono::milliseconds connect{10000};
    /// Once connected: the longest wait for the next bytes (a header line or a piece of the body).
    std::chrono::milliseconds idle{15000};
};

namespace web_detail {
/// What the worker reports about one request; shared by the handle and the transfer.
struct Progress {
    explicit Progress(std::string u) : url(std::move(u)) {}
    const std::string url;
    std::atomic<bool> done{false};
    std::atomic<size_t> bytes{0};
    std::atomic<long> status{0};
};
struct Link;
struct Transfer;
}  // namespace web_detail

/// One GET request, polled from any thread. Every accessor is safe from any thread and never
/// blocks.
/// @warning The handle is what keeps the transfer going: once the last WebRequestRef to an
/// unfinished request is gone, the request is cancelled.
class WebRequest {
    struct Key {
        explicit Key() = default;
    };

public:
    WebRequest(Key, std::shared_ptr<web_detail::Link> link, std::shared_ptr<web_detail::Progress> progress)
        : link_(std::move(link)), progress_(std::move(progress)) {}
    /// Cancels the transfer when it has not finished.
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    /// True once the request has finished, successfully or with an error.
    bool done() const { return progress_->done.load(std::memory_order_acquire); }
    /// Body bytes received so far; 0 after any failure. Only the final response of a
    /// redirect chain counts.
    size_t bytesReceived() const { return progress_->bytes.load(std::memory_order_acquire); }
    /// HTTP status of the final response, 0 if none. For tests and logs only.
    long status() const { return progress_->status.load(std::memory_order_acquire); }
    const std::string& url() const { return progress_->url; }

private:
    friend class Web;
    std::shared_ptr<web_detail::Link> link_;
    std::shared_ptr<web_detail::Progress> progress_;
};

using WebRequestRef = std::shared_ptr<WebRequest>;

/// The program's one HTTP client: a worker thread driving all transfers at once.
/// Certificates are verified against the system's CA bundle; redirects are followed; the
/// limits end a transfer that does not connect or stands still.
class Web {
public:
    /// userAgent: what each request names as its client; none when empty. Unless startNow, the
    /// worker loads libcurl and begins transfers only once start() is called (requests made
    /// meanwhile wait): the engine holds it back until its first frame is on screen.
    explicit Web(std::string userAgent = {}, WebLimits limits = {}, bool startNow = true);
    /// Stops the worker without waiting for slow transfers. Requests still unfinished
    /// end as failures (done, 0 bytes).
    ~Web();
    Web(const Web&) = delete;
    Web& operator=(const Web&) = delete;

    /// Lets a worker held back at construction start.
    void start();
    /// Begins a GET of `url` at once (once started); never blocks the caller.
    WebRequestRef get(const std::string& url);
    /// Requests begun and neither done nor cancelled. It falls only after the request's done()
    /// has turned true (or its cancellation has been carried out), so once it reads 0 every
    /// request begun before is settled (the other way round it may lag a moment behind).
    size_t pending() const { return pending_.load(std::memory_order_acquire); }
    /// Transfers the worker is driving right now, each with its connection. For tests.
    size_t transfers() const { return transfers_.load(std::memory_order_acquire); }

private:
    using Transfer = web_detail::Transfer;
    using ProgressRef = std::shared_ptr<web_detail::Progress>;
    void run();
    /// Waits until allowed, then loads and starts libcurl; false when closed first or it cannot.
    bool startCurl();
    void begin(const ProgressRef& progress);
    void finish(Transfer* transfer, int curlCode);
    void cancel(const ProgressRef& progress);
    void drop(Transfer* transfer);
    /// Settles a request: done and no longer pending; a failed one keeps no body.
    void settle(web_detail::Progress& progress, bool ok);
    void fail(web_detail::Progress& progress) { settle(progress, false); }

    const std::string userAgent_;
    const WebLimits limits_;
    void* multi_ = nullptr;  // CURLM*, kept out of the header
    std::shared_ptr<web_detail::Link> link_;
    std::unordered_map<const web_detail::Progress*, std::unique_ptr<Transfer>> active_;  // worker thread only
    std::atomic<size_t> pending_{0};
    std::atomic<size_t> transfers_{0};
    std::thread worker_;
};

// Shared by the desktop's web layer (libcurl) and the browser's (fetch).
inline void Web::settle(web_detail::Progress& progress, bool ok) {
    if (!ok) progress.bytes.store(0, std::memory_order_release);
    progress.done.store(true, std::memory_order_release);
    pending_.fetch_sub(1, std::memory_order_acq_rel);
}

}  // namespace eng
