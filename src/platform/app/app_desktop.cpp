// The program on the desktop: the command line, a window or none, the loop run back to back, the
// script from a file or standard input, and the signals that end a run as a closed window does.

#include <SDL.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/app/app.h"
#include "platform/app/app_run.h"
#include "platform/automation/script.h"
#include "platform/render/display.h"
#include "platform/render/frame_ahead.h"
#include "platform/world/engine.h"

namespace eng {

namespace {

std::string defaultDataDir(const std::string& title) {
    std::string dir;
    if (char* p = SDL_GetPrefPath(title.c_str(), title.c_str())) {
        dir = p;
        SDL_free(p);
    }
    return dir;
}

// Set by the handler of SIGTERM, SIGINT and SIGHUP; the loop ends at the next frame, as a closed
// window ends it, and the store is flushed on the way out.
volatile std::sig_atomic_t quitSignal = 0;

extern "C" void onQuitSignal(int signal) { quitSignal = signal; }

void catchQuitSignals() {
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    // A driver that has gone away shows as a failed write of the state, not as sudden death.
    std::signal(SIGPIPE, SIG_IGN);
    // Ours stay: SDL would otherwise put its own on SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

/// Reads a whole script file; false with the one error line.
bool readScript(const std::string& path, std::vector<ScriptCommand>& commands, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = "cannot read script " + path + " (it is a folder)";
        return false;
    }
    std::ifstream f(path, std::ios::binary);
    std::stringstream text;
    if (f) text << f.rdbuf();
    if (!f || f.bad()) {
        error = "cannot read script " + path;
        return false;
    }
    if (!parseScript(text.str(), commands, &error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace

int runApp(int argc, char** argv, const AppHooks& hooks) {
    const char* command = hooks.command.c_str();
    AppOptions opt;
    std::string error;
    if (!parseOptions(argc, argv, hooks, opt, &error)) {
        std::fprintf(stderr, "%s: %s\n", command, error.c_str());
        return 2;
    }
    if (opt.help) {
        std::fputs(usage(hooks).c_str(), stdout);
        return 0;
    }
    // Everything that can be wrong with the input is checked before the preference store opens.
    // "-" is standard input, read as it arrives.
    const bool scriptFromInput = opt.script == "-";
    std::vector<ScriptCommand> commands;
    if (!opt.script.empty() && !scriptFromInput && !readScript(opt.script, commands, error)) {
        std::fprintf(stderr, "%s: %s\n", command, error.c_str());
        return 2;
    }
    catchQuitSignals();

    int status = 0;
    {
        // The preference store opens last, once the program and the command line have proved good.
        AppRun run(hooks, opt);
        Engine& engine = run.engine();
        if (!run.sceneKnown(&error)) {
            std::fprintf(stderr, "%s: %s\n", command, error.c_str());
            return 2;
        }
        if (!opt.headless) {
            if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
                std::fprintf(stderr,
                             "%s: no display found (%s); run it under a virtual display with "
                             "'xvfb-run -a ./run.sh' or without a window with '--headless'\n",
                             command, SDL_GetError());
                return 1;
            }
        }
        run.begin(opt.dataDir.empty() ? defaultDataDir(hooks.title) : opt.dataDir);
        if (!opt.headless) {
            // Opening the window mostly waits on the display: the first frame's pictures and
            // texts are made meanwhile.
            FrameAhead ahead(Display::expectedScale(opt.windowW, opt.windowH));
            engine.drawAhead(ahead);
            ahead.start();
            std::unique_ptr<Display> display =
                Display::createWindow(opt.windowW, opt.windowH, hooks.title, &error, {}, &ahead);
            if (!display) {
                std::fprintf(stderr, "%s: cannot open a window: %s\n", command, error.c_str());
                SDL_Quit();
                return 1;
            }
            engine.setDisplay(std::move(display));
        }

        // Headless, a script from standard input is waited for line by line, so an outside player
        // moves the game exactly as far as it asks; in a window the frames go on meanwhile.
        ScriptRunner script = scriptFromInput ? ScriptRunner(std::make_unique<ScriptStream>(0), opt.headless)
                                              : ScriptRunner(std::move(commands));
        script.setInterrupt([] { return quitSignal != 0; });
        uint64_t last = SDL_GetPerformanceCounter();
        const double freq = double(SDL_GetPerformanceFrequency());
        bool stopped = false;
        while (!stopped && !run.over() && quitSignal == 0) {
            const uint64_t now = SDL_GetPerformanceCounter();
            const int due = run.framesDue(float(double(now - last) / freq));
            last = now;
            if (due == 0) {
                SDL_Delay(1);  // no window of 60 Hz or faster needs a frame yet
                continue;
            }
            for (int i = 0; i < due && !run.over(); ++i) {
                script.tick(engine);
                if (!script.error().empty()) {
                    std::fprintf(stderr, "%s: %s: %s\n", command, opt.script.c_str(), script.error().c_str());
                    status = 2;
                    stopped = true;
                    break;
                }
                if (quitSignal != 0) {
                    stopped = true;
                    break;
                }
                // The end of a streamed script is its quit: this frame still runs (and takes its shots).
                if (script.inputEnded()) engine.quit();
                run.frame(AppRun::kFrameTime, true);
            }
        }
        const int outputs = run.finish(&script);
        if (status == 0) status = outputs;
    }
    if (!opt.headless) SDL_Quit();
    return status;
}

}  // namespace eng
