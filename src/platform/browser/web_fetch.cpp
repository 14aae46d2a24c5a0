// GET requests in the browser: the page's fetch(), which runs beside the game without a thread.
// The browser reports back between frames, on the main thread, so the request's counters are
// only ever written there. Cross-site addresses answer only where their server allows it (CORS).

#include <emscripten.h>

#include <functional>
#include <unordered_map>

#include "platform/web.h"

extern "C" {
void topkule_fetch_begin(int id, const char* url);
void topkule_fetch_cancel(int id);
}

namespace eng {

namespace {

// What the browser's reports reach: per request id, its progress and its end.
struct Reports {
    std::function<void(size_t bytes)> progress;
    std::function<void(long status, bool ok)> done;
};

std::unordered_map<int, Reports>& reports() {
    static std::unordered_map<int, Reports> live;
    return live;
}

int nextId = 1;

}  // namespace

struct Web::Transfer {
    WebRequestRef request;
    int id = 0;
};

Web::Web() = default;

Web::~Web() {
    // Requests still under way end as failures; the browser stops them and reports no more.
    for (auto& transfer : active_) {
        topkule_fetch_cancel(transfer->id);
        reports().erase(transfer->id);
        fail(*transfer->request);
    }
    active_.clear();
}

WebRequestRef Web::get(const std::string& url) {
    auto request = std::make_shared<WebRequest>(WebRequest::Key{}, url);
    pending_.fetch_add(1, std::memory_order_acq_rel);
    auto transfer = std::make_unique<Transfer>();
    transfer->request = request;
    transfer->id = nextId++;
    Transfer* t = transfer.get();
    active_.push_back(std::move(transfer));
    reports()[t->id] = Reports{
        [t](size_t bytes) { t->request->bytes_.fetch_add(bytes, std::memory_order_acq_rel); },
        [this, t](long status, bool ok) {
            t->request->status_.store(status, std::memory_order_release);
            finish(t, ok ? 0 : 1);
        },
    };
    topkule_fetch_begin(t->id, url.c_str());
    return request;
}

void Web::finish(Transfer* transfer, int failed) {
    reports().erase(transfer->id);
    if (failed) {
        fail(*transfer->request);
    } else {
        pending_.fetch_sub(1, std::memory_order_acq_rel);
        transfer->request->done_.store(true, std::memory_order_release);
    }
    std::erase_if(active_, [transfer](const auto& t) { return t.get() == transfer; });
}

void Web::fail(WebRequest& request) {
    request.bytes_.store(0, std::memory_order_release);
    pending_.fetch_sub(1, std::memory_order_acq_rel);
    request.done_.store(true, std::memory_order_release);
}

}  // namespace eng

extern "C" EMSCRIPTEN_KEEPALIVE void topkule_fetch_progress(int id, double bytes) {
    auto it = eng::reports().find(id);
    if (it != eng::reports().end()) it->second.progress(size_t(bytes));
}

extern "C" EMSCRIPTEN_KEEPALIVE void topkule_fetch_done(int id, int status, int ok) {
    auto it = eng::reports().find(id);
    if (it == eng::reports().end()) return;
    auto done = it->second.done;  // the call erases the entry it came from
    done(status, ok != 0);
}
