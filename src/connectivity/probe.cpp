#include "connectivity/probe.h"

#include "platform/net/web.h"
#include "platform/world/engine.h"
#include "platform/world/object.h"

namespace connectivity {

namespace {
std::string& address() {
    static std::string url = "https://www.wikipedia.org/";
    return url;
}
}  // namespace

const std::string& probeAddress() { return address(); }
void setProbeAddress(std::string url) { address() = std::move(url); }

eng::Routine probe(eng::Component& owner, std::string url, std::function<void(bool online)> decide) {
    // A replay plays a run that was online; its probe is one that never answers.
    if (owner.engine().replaying()) co_return;
    // The handle lives in the routine's frame, so the request stays alive for as long as the
    // routine waits on it. The engine drops the routine unresumed once its owner is gone.
    eng::WebRequestRef istek = owner.engine().web().get(url);
    co_await istek;
    // Only a finished request decides, and only by its count of body bytes, never its status.
    if (!istek->done()) co_return;
    decide(istek->bytesReceived() >= 1);
}

}  // namespace connectivity
