#pragma once
// Background HTTP GET requests. A request begins at once and is polled from the main
// thread; the transfer itself runs on the Web's worker thread.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eng {

/// One GET request, shared between the main thread and the worker. Every accessor is
/// safe to call from any thread and never blocks.
class WebRequest {
    struct Key {
        explicit Key() = default;
    };

public:
    explicit WebRequest(Key, std::string url) : url_(std::move(url)) {}

    /// True once the request has finished, successfully or with an error.
    bool done() const { return done_.load(std::memory_order_acquire); }
    /// Body bytes received so far; 0 after any failure. Only the final response of a
    /// redirect chain counts.
    size_t bytesReceived() const { return bytes_.load(std::memory_order_acquire); }
    /// HTTP status of the final response, 0 if none. For tests and logs only.
    long status() const { return status_.load(std::memory_order_acquire); }
    const std::string& url() const { return url_; }

private:
    friend class Web;
    const std::string url_;
    std::atomic<bool> done_{false};
    std::atomic<size_t> bytes_{0};
    std::atomic<long> status_{0};
};

using WebRequestRef = std::shared_ptr<WebRequest>;

/// The program's one HTTP client: a worker thread driving all transfers at once.
/// Certificates are verified against the system's CA bundle; redirects are followed;
/// there is no overall time limit beyond curl's connect timeout.
class Web {
public:
    /// userAgent: what each request names as its client; none when empty. Unless startNow, the
    /// worker loads libcurl and begins transfers only once start() is called (requests made
    /// meanwhile wait): the engine holds it back until its first frame is on screen.
    explicit Web(std::string userAgent = {}, bool startNow = true);
    /// Stops the worker without waiting for slow transfers. Requests still unfinished
    /// end as failures (done, 0 bytes).
    ~Web();
    Web(const Web&) = delete;
    Web& operator=(const Web&) = delete;

    /// Lets a worker held back at construction start.
    void start();
    /// Begins a GET of `url` at once (once started); never blocks the caller.
    WebRequestRef get(const std::string& url);
    /// Requests begun and not yet done. It falls only after the request's done() has turned
    /// true, so once it reads 0 every request begun before is done (the other way round it may
    /// lag a moment behind).
    size_t pending() const { return pending_.load(std::memory_order_acquire); }

private:
    struct Transfer;
    void run();
    void begin(const WebRequestRef& request);
    void finish(Transfer* transfer, int curlCode);
    void fail(WebRequest& request);

    const std::string userAgent_;
    void* multi_ = nullptr;  // CURLM*, kept out of the header; made by the worker, set under mutex_
    bool started_ = false;   // guarded by mutex_: the worker has tried to make multi_
    bool startAllowed_;      // guarded by mutex_
    std::condition_variable startAllowedChanged_;
    std::mutex mutex_;
    std::vector<WebRequestRef> queued_;              // guarded by mutex_
    bool stopping_ = false;                          // guarded by mutex_
    std::vector<std::unique_ptr<Transfer>> active_;  // worker thread only
    std::atomic<size_t> pending_{0};
    std::thread worker_;
};

}  // namespace eng
