#pragma once
// The connectivity probe: a GET of one fixed address; once it has finished, the number of body
// bytes received decides whether the device is online (one byte or more), whatever the status.

#include <chrono>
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

/// The longest a probe waits for its verdict: past it the probe counts as offline, whatever the
/// server is still doing.
inline constexpr std::chrono::milliseconds kProbeDeadline{20000};
/// For tests: another deadline for the probes launched from now on.
void setProbeDeadline(std::chrono::milliseconds limit);

/// The probe's steps: begin a GET of url, pause until the first body byte has come, the request
/// has finished or the deadline has passed, then hand the verdict to decide: online with one
/// body byte or more. The request ends there, so nothing more of it is read.
/// At most one probe of an owner is out at a time: launched while the owner's last one waits, it
/// supersedes that one (whose request is cancelled with its connection) and decides in its place.
/// The owner starts it on itself (Component::startRoutine); the engine drops it unresumed the
/// moment the owner or its object is gone, so decide never runs for an owner that has left.
eng::Routine probe(eng::Component& owner, std::string url, std::function<void(bool online)> decide);

}  // namespace connectivity
