#include "connectivity/probe.h"

#include "platform/engine.h"
#include "platform/web.h"

namespace connectivity {

namespace {
std::string& address() {
    static std::string url = "https://www.wikipedia.org/";
    return url;
}
}  // namespace

const std::string& probeAddress() { return address(); }
void setProbeAddress(std::string url) { address() = std::move(url); }

eng::Routine probe(eng::Engine& engine, std::string url, std::function<void(bool online)> decide) {
    eng::WebRequestRef istek = engine.web().get(url);
    co_await istek;
    // Resumed only once the request is done; only the count of body bytes decides.
    if (!istek->done()) co_return;
    decide(istek->bytesReceived() >= 1);
}

}  // namespace connectivity
