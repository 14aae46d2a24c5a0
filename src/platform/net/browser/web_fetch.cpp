// GET requests in the browser: the page's fetch(), which runs beside the game without a thread.
// The browser reports back between frames, on the main thread, so everything here happens there.
// Dropping the last handle to an unfinished request aborts its fetch (an AbortController), which
// closes its connection; the time limits abort it too. Cross-site addresses answer only where
// their server allows it (CORS), and the browser names its own user agent.

#include <emscripten.h>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/net/web.h"

extern "C" {
void topkule_fetch_begin(int id, const char* url, double connectMs, double idleMs);
void topkule_fetch_cancel(int id);
}

namespace eng {

namespace web_detail {

/// The way from a handle to its Web, which cancels; empty once the Web is gone. Until the Web is
/// started, its requests wait in `held`.
struct Link {
    std::function<void(const std::shared_ptr<Progress>&)> cancel;
    bool started = false;
    std::vector<std::shared_ptr<Progress>> held;
};

struct Transfer {
    std::shared_ptr<Progress> progress;
    int id = 0;
    /// The browser's last report: the status and whether the body came whole.
    std::function<void(long status, bool ok)> done;
};

}  // namespace web_detail

using web_detail::Progress;
using web_detail::Transfer;

namespace {

// The transfers the browser may still report on, by the id it knows them by.
std::unordered_map<int, Transfer*>& live() {
    static std::unordered_map<int, Transfer*> transfers;
    return transfers;
}

int nextId = 1;

}  // namespace

WebRequest::~WebRequest() {
    if (done() || !link_ || !link_->cancel) return;
    link_->cancel(progress_);
}

Web::Web(std::string userAgent, WebLimits limits, bool startNow)
    : userAgent_(std::move(userAgent)), limits_(limits), link_(std::make_shared<web_detail::Link>()) {
    link_->cancel = [this](const ProgressRef& progress) { cancel(progress); };
    link_->started = startNow;
}

void Web::start() {
    if (link_->started) return;
    link_->started = true;
    std::vector<ProgressRef> held;
    held.swap(link_->held);
    for (const auto& progress : held) begin(progress);
}

Web::~Web() {
    link_->cancel = nullptr;
    // Requests still under way end as failures; the browser stops them and reports no more.
    std::vector<ProgressRef> unfinished;
    for (auto& [key, transfer] : active_) {
        topkule_fetch_cancel(transfer->id);
        live().erase(transfer->id);
        unfinished.push_back(transfer->progress);
    }
    active_.clear();
    unfinished.insert(unfinished.end(), link_->held.begin(), link_->held.end());
    link_->held.clear();
    for (const auto& progress : unfinished) fail(*progress);
}

WebRequestRef Web::get(const std::string& url) {
    auto progress = std::make_shared<Progress>(url);
    auto request = std::make_shared<WebRequest>(WebRequest::Key{}, link_, progress);
    pending_.fetch_add(1, std::memory_order_acq_rel);
    if (link_->started)
        begin(progress);
    else
        link_->held.push_back(progress);
    return request;
}

void Web::begin(const ProgressRef& progress) {
    auto transfer = std::make_unique<Transfer>();
    transfer->progress = progress;
    transfer->id = nextId++;
    transfer->done = [this, t = transfer.get()](long status, bool ok) {
        t->progress->status.store(status, std::memory_order_release);
        finish(t, ok ? 0 : 1);
    };
    live()[transfer->id] = transfer.get();
    const int id = transfer->id;
    active_.emplace(progress.get(), std::move(transfer));
    transfers_.store(active_.size(), std::memory_order_release);
    topkule_fetch_begin(id, progress->url.c_str(), double(limits_.connect.count()), double(limits_.idle.count()));
}

void Web::finish(Transfer* transfer, int failed) {
    const ProgressRef progress = transfer->progress;
    drop(transfer);
    settle(*progress, !failed);
}

void Web::cancel(const ProgressRef& progress) {
    auto& held = link_->held;
    if (auto waiting = std::find(held.begin(), held.end(), progress); waiting != held.end()) {
        held.erase(waiting);
        pending_.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }
    auto found = active_.find(progress.get());
    if (found == active_.end()) return;
    topkule_fetch_cancel(found->second->id);
    drop(found->second.get());
    pending_.fetch_sub(1, std::memory_order_acq_rel);
}

void Web::drop(Transfer* transfer) {
    live().erase(transfer->id);
    active_.erase(transfer->progress.get());
    transfers_.store(active_.size(), std::memory_order_release);
}

}  // namespace eng

// The browser's reports, each for a transfer it was told of and has not been told to forget.
extern "C" EMSCRIPTEN_KEEPALIVE void topkule_fetch_progress(int id, double bytes) {
    auto it = eng::live().find(id);
    if (it != eng::live().end()) it->second->progress->bytes.fetch_add(size_t(bytes), std::memory_order_acq_rel);
}

extern "C" EMSCRIPTEN_KEEPALIVE void topkule_fetch_done(int id, int status, int ok) {
    auto it = eng::live().find(id);
    if (it == eng::live().end()) return;
    auto done = it->second->done;  // the call ends the transfer it came from
    done(status, ok != 0);
}
