#include "platform/app.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/audio.h"
#include "platform/display.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/script.h"

namespace eng {

namespace {

/// A window's longest side: past it the game crawls along and eats gigabytes for nothing.
constexpr int kMaxWindowSide = 8192;

/// The runner's own options, writing into o, in the order of --help.
std::vector<OptionDef> runnerOptions(AppOptions& o) {
    auto text = [](std::string& field) {
        return [&field](const std::string& v) {
            field = v;
            return !v.empty();
        };
    };
    auto flag = [](bool& field) {
        return [&field](const std::string&) {
            field = true;
            return true;
        };
    };
    // A whole number of at least 0, every character a digit of it.
    auto whole = [](const std::string& v, long long& n) {
        char* end = nullptr;
        errno = 0;
        n = std::strtoll(v.c_str(), &end, 10);
        return !v.empty() && *end == '\0' && errno == 0 && n >= 0;
    };
    auto frames = [&o, whole](const std::string& v) {
        long long n;
        if (!whole(v, n)) return false;
        o.frames = long(n);
        return true;
    };
    auto seed = [&o, whole](const std::string& v) {
        long long n;
        if (!whole(v, n)) return false;
        o.seed = (unsigned long long)n;
        o.seedGiven = true;
        return true;
    };
    auto window = [&o](const std::string& v) {
        // Whole numbers that fit, the text used up: sscanf's %d would wrap 4294967836 round to 540.
        int w = 0, h = 0;
        const char* end = v.data() + v.size();
        auto [afterW, errW] = std::from_chars(v.data(), end, w);
        if (errW != std::errc() || afterW == end || *afterW != 'x') return false;
        auto [afterH, errH] = std::from_chars(afterW + 1, end, h);
        if (errH != std::errc() || afterH != end || w < 100 || h < 100 || w > kMaxWindowSide || h > kMaxWindowSide)
            return false;
        o.windowW = w;
        o.windowH = h;
        return true;
    };
    return {
        {"--data-dir", "DIR", "folder of the preference file (default: the platform's preference folder)",
         text(o.dataDir), "--data-dir takes a folder"},
        {"--scene", "NAME", "open this scene first instead of build index 0", text(o.scene),
         "--scene takes a scene name"},
        {"--headless", "", "no window; frames run back to back, each exactly 1/60 s", flag(o.headless), ""},
        {"--frames", "N", "quit after N frames", frames, "--frames takes a whole number of frames"},
        {"--seed", "N", "seed of the random generator", seed, "--seed takes a whole number"},
        {"--script", "FILE", "run an automation script; - reads it from standard input (see the README)",
         text(o.script), "--script takes a file"},
        {"--window", "WxH", "window size in pixels, each side 100 to 8192 (default 540x960)", window,
         "--window takes WxH, each side 100 to " + std::to_string(kMaxWindowSide) + ", e.g. 540x960"},
    };
}

/// Every option the command line may hold: the runner's, the program's, then --help.
std::vector<OptionDef> allOptions(AppOptions& o, const AppHooks& hooks) {
    std::vector<OptionDef> all = runnerOptions(o);
    all.insert(all.end(), hooks.options.begin(), hooks.options.end());
    all.push_back({"--help", "", "this text",
                   [&o](const std::string&) {
                       o.help = true;
                       return true;
                   },
                   ""});
    return all;
}

}  // namespace

std::string usage(const AppHooks& hooks) {
    AppOptions unused;
    std::string text = "Usage: " + hooks.command + " [options]\n";
    for (const OptionDef& d : allOptions(unused, hooks)) {
        std::string left = d.argument.empty() ? d.name : d.name + " " + d.argument;
        left.resize(std::max<size_t>(left.size() + 1, 18), ' ');
        text += "  " + left + d.help + "\n";
    }
    return text;
}

bool parseOptions(int argc, char** argv, const AppHooks& hooks, AppOptions& o, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    const std::vector<OptionDef> defs = allOptions(o, hooks);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const std::string name = a == "-h" ? "--help" : a;
        auto d = std::find_if(defs.begin(), defs.end(), [&name](const OptionDef& d) { return d.name == name; });
        if (d == defs.end()) return fail("unknown option '" + a + "' (see --help)");
        std::string value;
        if (!d->argument.empty()) {
            if (i + 1 >= argc) return fail(d->problem);
            value = argv[++i];
        }
        if (d->take && !d->take(value)) return fail(d->problem);
    }
    return true;
}

namespace {

std::string keyName(SDL_Keycode k) {
    switch (k) {
        case SDLK_LEFT: return "left";
        case SDLK_RIGHT: return "right";
        case SDLK_UP: return "up";
        case SDLK_SPACE: return "space";
        // The phone's back button is the desktop's Escape.
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return "escape";
        default: return {};
    }
}

std::string defaultDataDir(const std::string& title) {
    std::string dir;
    if (char* p = SDL_GetPrefPath(title.c_str(), title.c_str())) {
        dir = p;
        SDL_free(p);
    }
    return dir;
}

}  // namespace

void pollEvents(Engine& engine, const Display* display) {
    SDL_Event e;
    Input& in = engine.input();
    auto finger = [display](const SDL_TouchFingerEvent& t) {
        return display ? display->normalizedToLogical(t.x, t.y)
                       : Vec2{t.x * float(kLogicalWidth), t.y * float(kLogicalHeight)};
    };
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING: engine.quit(); break;
            case SDL_APP_WILLENTERBACKGROUND: engine.enterBackground(); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    engine.enterBackground();
                break;
            // SDL also turns touches into mouse events: those are skipped, or a tap counts twice.
            // With a logical size set, SDL already gives mouse positions in logical pixels.
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    in.pointerDown(Input::kMouse, {float(e.button.x), float(e.button.y)});
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    in.pointerUp(Input::kMouse, {float(e.button.x), float(e.button.y)});
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    in.pointerMove(Input::kMouse, {float(e.motion.x), float(e.motion.y)});
                break;
            case SDL_FINGERDOWN: in.pointerDown(int64_t(e.tfinger.fingerId), finger(e.tfinger)); break;
            case SDL_FINGERMOTION: in.pointerMove(int64_t(e.tfinger.fingerId), finger(e.tfinger)); break;
            case SDL_FINGERUP: in.pointerUp(int64_t(e.tfinger.fingerId), finger(e.tfinger)); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (!e.key.repeat) {
                    std::string k = keyName(e.key.keysym.sym);
                    if (!k.empty()) in.keyEvent(k, e.type == SDL_KEYDOWN);
                }
                break;
            default: break;
        }
    }
}

namespace {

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
        Engine engine;
        engine.setUserAgent(hooks.title);
        engine.setHeadless(opt.headless);
        if (opt.seedGiven) engine.random().reseed(opt.seed);
        if (hooks.setup) hooks.setup(engine);
        auto stop = [&](int code) {
            if (hooks.teardown) hooks.teardown(engine);
            return code;
        };
        if (!opt.scene.empty() && !engine.hasSceneNamed(opt.scene)) {
            std::fprintf(stderr, "%s: no scene named %s\n", command, opt.scene.c_str());
            return stop(2);
        }
        if (!opt.headless) {
            if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
                std::fprintf(stderr,
                             "%s: no display found (%s); run it under a virtual display with "
                             "'xvfb-run -a ./run.sh' or without a window with '--headless'\n",
                             command, SDL_GetError());
                return stop(1);
            }
            std::unique_ptr<Display> display = Display::createWindow(opt.windowW, opt.windowH, hooks.title, &error);
            if (!display) {
                std::fprintf(stderr, "%s: cannot open a window: %s\n", command, error.c_str());
                SDL_Quit();
                return stop(1);
            }
            engine.setDisplay(std::move(display));
        }
        engine.openPrefs(opt.dataDir.empty() ? defaultDataDir(hooks.title) : opt.dataDir, hooks.prefRules);
        if (hooks.storeOpened) hooks.storeOpened(engine);
        if (!opt.scene.empty())
            engine.openScene(opt.scene);
        else
            engine.openScene(0);  // the first scene of the build

        // Headless, a script from standard input is waited for line by line, so an outside player
        // moves the game exactly as far as it asks; in a window the frames go on meanwhile.
        ScriptRunner script = scriptFromInput ? ScriptRunner(std::make_unique<ScriptStream>(0), opt.headless)
                                              : ScriptRunner(std::move(commands));
        script.setInterrupt([] { return quitSignal != 0; });
        uint64_t last = SDL_GetPerformanceCounter();
        const double freq = double(SDL_GetPerformanceFrequency());
        while (!engine.quitRequested() && quitSignal == 0) {
            if (opt.frames >= 0 && long(engine.frameCount()) >= opt.frames) break;
            // The sound device opens once the first frame is up, so it never delays the first picture.
            if (!opt.headless && engine.frameCount() == 1) engine.audio().openDevice();
            script.tick(engine);
            if (!script.error().empty()) {
                std::fprintf(stderr, "%s: %s: %s\n", command, opt.script.c_str(), script.error().c_str());
                status = 2;
                break;
            }
            if (quitSignal != 0) break;
            // The end of a streamed script is its quit: this frame still runs (and takes its shots).
            if (script.inputEnded()) engine.quit();
            if (hooks.beforeFrame) hooks.beforeFrame(engine);
            float dt = 1.0f / 60.0f;
            if (!opt.headless) {
                uint64_t now = SDL_GetPerformanceCounter();
                dt = float(double(now - last) / freq);
                last = now;
                pollEvents(engine, engine.display());
            }
            engine.frame(dt);
        }
        engine.prefs().flushIfDirty();
        // A screenshot or state the driver asked for and did not get fails the run.
        if (status == 0 && (script.failedOutputs() > 0 || engine.failedScreenshots() > 0)) status = 1;
        stop(0);
    }
    if (!opt.headless) SDL_Quit();
    return status;
}

}  // namespace eng
