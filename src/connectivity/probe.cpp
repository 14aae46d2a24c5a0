#include "connectivity/probe.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/net/web.h"
#include "platform/world/engine.h"
#include "platform/world/object.h"

namespace connectivity {

namespace {

using Clock = std::chrono::steady_clock;

std::string& address() {
    static std::string url = "https://www.wikipedia.org/";
    return url;
}

std::chrono::milliseconds& deadline() {
    static std::chrono::milliseconds limit = kProbeDeadline;
    return limit;
}

/// The probe in flight of one owner. Its routine's frame holds it, so that when the engine drops
/// the routine (the owner gone, the scene replaced) the request goes with it and is cancelled.
struct Flight {
    std::weak_ptr<eng::Component> owner;
    eng::WebRequestRef istek;
    std::function<void(bool online)> decide;
    Clock::time_point until;
};

/// Every owner's flight, while its routine lives. Entries whose routine is gone are dropped at
/// the next launch, so the list holds little more than the probes in flight.
std::vector<std::weak_ptr<Flight>>& flights() {
    static std::vector<std::weak_ptr<Flight>> all;
    return all;
}

bool sameOwner(const std::weak_ptr<eng::Component>& a, const std::weak_ptr<eng::Component>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

/// The owner's probe in flight, or null.
std::shared_ptr<Flight> inFlight(const std::weak_ptr<eng::Component>& owner) {
    auto& all = flights();
    all.erase(std::remove_if(all.begin(), all.end(), [](const std::weak_ptr<Flight>& f) { return f.expired(); }),
              all.end());
    for (const auto& f : all) {
        auto flight = f.lock();
        if (flight && flight->istek && sameOwner(flight->owner, owner)) return flight;
    }
    return nullptr;
}

}  // namespace

const std::string& probeAddress() { return address(); }
void setProbeAddress(std::string url) { address() = std::move(url); }
void setProbeDeadline(std::chrono::milliseconds limit) { deadline() = limit; }

eng::Routine probe(eng::Component& owner, std::string url, std::function<void(bool online)> decide) {
    // A replay plays a run that was online; its probe is one that never answers.
    if (owner.engine().replaying()) co_return;
    const std::weak_ptr<eng::Component> me = owner.weak_from_this();
    eng::Web& web = owner.engine().web();
    // A launch while the owner's last probe is still out supersedes it: that routine waits on this
    // launch's request from now on (the old request, dropped, is cancelled with its connection),
    // and this routine ends at once. So one owner never has more than one request out, however
    // often it is started.
    if (auto flight = inFlight(me)) {
        flight->istek = web.get(url, 1);
        flight->decide = std::move(decide);
        flight->until = Clock::now() + deadline();
        co_return;
    }
    // One body byte is the whole verdict: the request stops reading there.
    auto flight = std::make_shared<Flight>(Flight{me, web.get(url, 1), std::move(decide), Clock::now() + deadline()});
    flights().push_back(flight);
    // Looked at once a frame. The first body byte is all the verdict needs, and the deadline ends
    // a probe whatever the server does (a header line or a byte every few seconds, a body that
    // never ends).
    while (!flight->istek->done() && flight->istek->bytesReceived() == 0 && Clock::now() < flight->until)
        co_await eng::nextFrame();
    // Only the count of body bytes decides, never the status; a request cut off by the deadline
    // counts none.
    const bool online = flight->istek->bytesReceived() >= 1;
    auto verdict = std::move(flight->decide);
    flight->istek.reset();  // ends the transfer at once: nothing more of it is read
    verdict(online);
}

}  // namespace connectivity
