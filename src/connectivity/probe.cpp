#include "connectivity/probe.h"

#include "platform/engine.h"
#include "platform/object.h"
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
    // The handle lives in the routine's frame, so the request stays alive for as long as the
    // routine waits on it (the scheduler's copy goes when the routine resumes).
    eng::WebRequestRef istek = engine.web().get(url);
    co_await istek;
    // Only a finished request decides, and only by its count of body bytes, never its status.
    if (!istek->done()) co_return;
    decide(istek->bytesReceived() >= 1);
}

eng::Routine probe(eng::Component& owner, std::string url, std::function<void(bool online)> decide) {
    return probe(owner.engine(), std::move(url),
                 [sahibi = eng::ComponentRefBase(&owner), decide = std::move(decide)](bool online) {
                     if (sahibi.getBase()) decide(online);
                 });
}

}  // namespace connectivity
