#pragma once
// The connectivity probe: a GET of one fixed address; once it has finished, the number of body
// bytes received decides whether the device is online (one byte or more), whatever the status.

#include <functional>
#include <string>

#include "platform/routine.h"

namespace eng {
class Component;
class Engine;
}

namespace connectivity {

/// The probe address: a fixed HTTPS address of a well-known, always-reachable web site by
/// default; the program's --probe-url option sets another. All four owners read it at
/// construction.
const std::string& probeAddress();
void setProbeAddress(std::string url);

/// The probe's steps: begin a GET of url, pause until it is done, then hand the verdict to decide.
/// The routine holds its owner only through decide, which runs only if the owner is still there
/// (the scheduler drops the routine otherwise).
eng::Routine probe(eng::Engine& engine, std::string url, std::function<void(bool online)> decide);

/// The same probe for a component that owns it: decide is skipped once owner is gone, including
/// the frame in which its object is destroyed but not yet freed (the scheduler alone would still
/// resume the routine then).
eng::Routine probe(eng::Component& owner, std::string url, std::function<void(bool online)> decide);

}  // namespace connectivity
