#pragma once
// The program around the engine: command-line options, the window or headless loop, SDL events
// turned into pointer and key events, and the automation script.

#include <functional>
#include <string>
#include <vector>

namespace eng {

class Engine;
class Display;

struct AppOptions {
    std::string dataDir;    ///< --data-dir; empty: SDL_GetPrefPath
    std::string scene;      ///< --scene; empty: build index 0
    bool headless = false;  ///< --headless
    long frames = -1;       ///< --frames; -1: until quit
    unsigned long long seed = 0;
    bool seedGiven = false;            ///< --seed
    std::string script;                ///< --script
    int windowW = 540, windowH = 960;  ///< --window WxH
    std::string probeUrl;              ///< --probe-url
    std::string ads = "fill";          ///< --ads fill|nofill|slow
    bool autoplay = false;             ///< --autoplay
    bool help = false;
};

/// The usage text of --help.
std::string usage();

/// Parses the command line; false with a one-line error on an unknown option or a bad value.
bool parseOptions(int argc, char** argv, AppOptions& out, std::string* error);

/// The game's side of the program, given to run(): registers scenes and plays along each frame.
struct AppHooks {
    std::function<void(Engine&, const AppOptions&)> setup;  ///< after the engine exists, before the first scene
    std::function<void(Engine&)> beforeFrame;               ///< each frame, before its events (the demo player)
    std::function<void(Engine&)> teardown;                  ///< after the last frame, while the engine still exists
};

/// Drains SDL's event queue into the engine: pointers and keys, quitting, and the app going to the
/// background (will-enter-background, the window losing focus or being minimised), which releases
/// every held button and makes the preference store durable. Touches are mapped through display,
/// or straight onto the logical screen when there is none.
void pollEvents(Engine& engine, const Display* display);

/// Runs the program; returns the exit status. Bad input (unknown option, malformed script,
/// missing file) prints one line to stderr and returns 2 before anything is written.
int runApp(int argc, char** argv, const AppHooks& hooks);

}  // namespace eng
