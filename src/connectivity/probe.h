#pragma once
// The connectivity probe: a GET of one fixed address; once it has finished, the number of body
// bytes received decides whether the device is online (one byte or more), whatever the status.

#include <functional>
#include <string>

#include "platform/world/routine.h"

namespace eng {
class Component;
}

namespace connectivity {

/// The probe address: a fixed HTTPS address of a well-known, always-reachable web site by
/// default; the program's --probe-url option sets another. All four owners read it at
/// construction.
const std::string& probeAddress();
void setProbeAddress(std::string url);

/// The probe's steps: begin a GET of url, pause until it is done, then hand the verdict to decide.
/// The owner starts it on itself (Component::startRoutine); the engine drops it unresumed the
/// moment the owner or its object is gone, so decide never runs for an owner that has left.
eng::Routine probe(eng::Component& owner, std::string url, std::function<void(bool online)> decide);

}  // namespace connectivity
