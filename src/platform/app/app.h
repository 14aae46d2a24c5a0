#pragma once
// The program around the engine: command-line options, the window or headless loop, SDL events
// turned into pointer and key events, and the automation script.

#include <functional>
#include <string>
#include <vector>

#include "platform/storage/prefs.h"

namespace eng {

class Engine;

/// The runner's own options, as the command line gave them.
struct AppOptions {
    std::string dataDir;    ///< --data-dir; empty: SDL_GetPrefPath
    std::string scene;      ///< --scene; empty: build index 0
    bool headless = false;  ///< --headless
    long frames = -1;       ///< --frames; -1: until quit
    unsigned long long seed = 0;
    bool seedGiven = false;            ///< --seed
    std::string script;                ///< --script
    int windowW = 540, windowH = 960;  ///< --window WxH
    bool help = false;
};

/// An option of the program's own, beside the runner's: listed in --help after them, and handed
/// its value while the command line is read, before anything is written.
struct OptionDef {
    std::string name;      ///< as typed, e.g. "--level"
    std::string argument;  ///< the value's placeholder in --help, e.g. "N"; empty for a flag
    std::string help;      ///< its line in --help
    /// Takes the value ("" for a flag); false refuses it.
    std::function<bool(const std::string& value)> take;
    /// The one error line when the value is missing or refused, e.g. "--level takes a number".
    std::string problem;
};

/// The program around the engine, given to runApp(): its names, its own options, and what it does
/// at the start, each frame and at the end.
struct AppHooks {
    std::string title;    ///< the window's title, the preference folder's name, the web requests' user agent
    std::string command;  ///< the program's name in --help and at the start of each error line
    std::vector<OptionDef> options;
    std::vector<PrefRule> prefRules;     ///< what the program's saved keys may hold when they are loaded
    std::function<void(Engine&)> setup;  ///< after the engine exists, before the first scene
    /// Once the data folder's preference store is open (the folder of the program's other small
    /// files too), just before the first scene.
    std::function<void(Engine&)> storeOpened;
    std::function<void(Engine&)> beforeFrame;  ///< each frame, before its events
    std::function<void(Engine&)> teardown;     ///< after the last frame, while the engine still exists
};

/// The usage text of --help: the runner's options, then the program's, then --help.
std::string usage(const AppHooks& hooks);

/// Parses the command line into the runner's options and hands the program's own to their take.
/// False with a one-line error on an unknown option or a missing or bad value.
bool parseOptions(int argc, char** argv, const AppHooks& hooks, AppOptions& out, std::string* error);

/// The parameters of a page's address, each "name=value" (or "name"), as the options they name:
/// an option's name without its dashes ("seed" for --seed), or a beginning of it that names no
/// other ("probe" for --probe-url). A flag is on unless its value is 0 or false. A page takes the
/// runner's --seed, --scene and --frames and every option of the program's; any other parameter
/// (of another site's link, or an option a page has no use for) is left out and named in
/// `ignored`. False with the option's one-line error on a bad value.
bool parsePageParameters(const std::vector<std::string>& params, const AppHooks& hooks, AppOptions& out,
                         std::string* error, std::vector<std::string>* ignored);

/// Drains SDL's event queue into the engine: pointers and keys, quitting, and the app going to the
/// background (will-enter-background, the window losing focus or being minimised), which releases
/// every held button and makes the preference store durable. Touches and the mouse arrive on the
/// logical screen: the display's renderer has taken the letterbox off them.
void pollEvents(Engine& engine);

/// Runs the program; returns the exit status. Bad input (unknown option, malformed script,
/// missing file) prints one line to stderr and returns 2 before anything is written.
int runApp(int argc, char** argv, const AppHooks& hooks);

}  // namespace eng
