#pragma once
// The connection check screen: probes the connection as soon as it is created and on every press
// of retry; the first probe that gets an answer leads back to the main menu, each one that fails
// writes the failure message. Cancel quits the game.

#include <string>

#include "platform/world/object.h"
#include "platform/world/routine.h"
#include "platform/world/widgets.h"

class internetkontrolü : public eng::ComponentOf<internetkontrolü> {
public:
    /// Written into mesaj by every probe that fails; never cleared.
    static constexpr const char* kBağlantıyok = "Failed to connect to network";

    internetkontrolü();

    // --- fields, in declaration order; public ones are wired by the scene author ---
    eng::Ref<eng::Text> mesaj;  ///< the message line

private:
    std::string url;

public:
    // --- moments ---
    /// The first probe, before any start-up of the scene's objects.
    void creation() override;

    // --- buttons ---
    /// Retry: one more probe; those still waiting go on.
    void kontrolbutonu();
    /// Cancel: quits the game, whatever probes are waiting.
    void iptalbutonu();

private:
    eng::Routine internetbağlantıkontrolü();
};
