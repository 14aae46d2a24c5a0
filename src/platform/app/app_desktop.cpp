// The program on the desktop: the command line, a window or none, the loop run back to back, the
// script from a file or standard input, and the signals that end a run as a closed window does.

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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

/// Which of the standard descriptors 0, 1 and 2 were closed when the program started.
struct ClosedStandard {
    bool in = false, out = false, err = false;
};

/// Opens /dev/null on each of 0, 1 and 2 that is closed, before anything else is opened: the
/// next file the program opens would otherwise take its number, and a script read from standard
/// input would run the lock file, a state written to standard output would land in it.
ClosedStandard guardStandardDescriptors() {
    ClosedStandard closed;
    bool* flags[] = {&closed.in, &closed.out, &closed.err};
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        *flags[fd] = true;
        // The lowest free number: this one, since those below it are open by now.
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // Without even /dev/null, nothing the program opens could be trusted with those numbers.
        if (null != fd) {
            static const char line[] = "cannot open /dev/null in the place of a closed standard descriptor\n";
            (void)!::write(2, line, sizeof line - 1);
            ::_exit(2);
        }
    }
    return closed;
}

// Set by the handler of SIGTERM, SIGINT and SIGHUP; the loop ends at the next frame, as a closed
// window ends it, and the store is flushed on the way out.
volatile std::sig_atomic_t quitSignal = 0;
// The status the run ends with, once the store is flushed after a signal; -1 until then.
std::atomic<int> statusAfterSignal{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

/// Whatever the program still waits on a second after the first signal (a display that does not
/// answer, a web transfer, the sound device), it ends then: with the status of the run once the
/// store is flushed, or 1 when even the flush had not come about. The first signal sets the alarm
/// clock (alarm and _exit are safe in a handler), so no thread waits for it: a program with one
/// thread skips the C library's locks, and the display's start reads its files a character at a
/// time (some 4 ms of the start when a watching thread was there, measured).
extern "C" void onWatchdog(int) {
    const int status = statusAfterSignal.load();
    ::_exit(status >= 0 ? status : 1);
}

extern "C" void onQuitSignal(int signal) {
    if (quitSignal == 0) ::alarm(1);
    quitSignal = signal;
}

void catchQuitSignals() {
    struct sigaction watchdog {};
    watchdog.sa_handler = onWatchdog;
    sigemptyset(&watchdog.sa_mask);
    ::sigaction(SIGALRM, &watchdog, nullptr);
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    // A driver that has gone away shows as a failed write of the state, not as sudden death.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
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

/// SDL's video for a window on a display: Wayland's or X's, as DISPLAY and WAYLAND_DISPLAY name
/// one. SDL would otherwise fall back to its offscreen driver and run a window nobody sees; that
/// one, the dummy one, or any other, only when SDL_VIDEODRIVER asks for it. False with the reason.
bool openVideo(std::string* why) {
    // Read on the main thread before any other has started.
    auto set = [](const char* name) {
        const char* v = std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
        return v != nullptr && *v != '\0';
    };
    if (!set("SDL_VIDEODRIVER")) {
        std::string drivers;
        if (set("DISPLAY")) drivers = "x11";
        if (set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
        if (drivers.empty()) {
            *why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        *why = SDL_GetError();
        SDL_Quit();  // what the failed start opened (its D-Bus connection)
        return false;
    }
    return true;
}

}  // namespace

int runApp(int argc, char** argv, const AppHooks& hooks) {
    const ClosedStandard closed = guardStandardDescriptors();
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
    if (opt.version) {
        std::printf("%s %s\n", command, hooks.version.c_str());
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
            std::string why;
            if (!openVideo(&why)) {
                std::fprintf(stderr,
                             "%s: no display found (%s); use --headless or a virtual display "
                             "(xvfb-run -a %s)\n",
                             command, why.c_str(), command);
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
        script.setStandardOutputClosed(closed.out);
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
        if (quitSignal != 0) {
            // The store first: whatever the rest of the ending waits on, the watchdog ends it a
            // second after the signal with this status.
            engine.prefs().flushIfDirty();
            const bool lost = script.failedOutputs() > 0 || engine.failedScreenshots() > 0;
            statusAfterSignal.store(status != 0 ? status : lost ? 1 : 0);
        }
        const int outputs = run.finish(&script);
        if (status == 0) status = outputs;
    }
    if (!opt.headless) SDL_Quit();
    return status;
}

}  // namespace eng
