// The program in the browser. The page hands over its address's parameters, which are read through
// the same option table as a command line; the preference folder is loaded from IndexedDB; then
// the browser's animation frames drive the same run as the desktop loop (frames of exactly 1/60 s,
// as many as real time has made due). The page reaches the running game through window.topkule
// (web/page.js): the state as JSON and automation scripts, which run exactly as a script file does.
//
// What the desktop's runner has and a page has not: no signals (a closed tab is a page hidden and
// then gone, and the store is made durable when it is hidden), no standard input (scripts come
// through window.topkule.run), and no lock file that means anything (emscripten's flock always
// succeeds): one tab of the site saves at a time through the browser's Web Locks (storage.cpp).

#include <SDL.h>
#include <emscripten.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/app/app_run.h"
#include "platform/automation/script.h"
#include "platform/render/display.h"
#include "platform/render/frame_ahead.h"
#include "platform/render/sdl_canvas.h"
#include "platform/storage/browser/storage.h"
#include "platform/world/engine.h"

extern "C" int topkule_sound_allowed();

namespace eng {

namespace {

// The preference folder, kept in the browser's IndexedDB.
constexpr const char* kStoreFolder = "/topkule";
// The first frame's pictures and texts are made this many milliseconds at a time, one piece after
// another over animation frames before it, so that no task of the start blocks the page for long.
constexpr double kAheadBudgetMs = 8.0;

struct Script {
    int id;  // the page's handle of the run
    ScriptRunner runner;
};

struct Program {
    std::unique_ptr<AppRun> run;  // with the hooks and options it was made from
    std::deque<Script> scripts;   // one at a time, in the order given
    int nextScript = 1;
    double lastMs = 0.0;
    bool started = false;
    bool ended = false;
    std::string stateText;              // the last state handed to the page
    std::unique_ptr<FrameAhead> ahead;  // the first frame's pictures and texts, until they are made
};

Program* program = nullptr;

std::string& runError() {
    static std::string text;
    return text;
}

EM_JS(void, page_failed, (const char* text), {
    if (Module.topkuleFailed) Module.topkuleFailed(UTF8ToString(text));
});
EM_JS(void, page_started, (), {
    if (Module.topkuleStarted) Module.topkuleStarted();
});
EM_JS(void, page_ended, (), {
    if (Module.topkuleEnded) Module.topkuleEnded();
});
EM_JS(void, page_script_finished, (int id), {
    if (Module.topkuleScriptFinished) Module.topkuleScriptFinished(id);
});
// A hidden page may never come back (a phone closes a background tab without warning): the store
// is made durable while the browser still lets the page run. A page that loses the focus is left
// for the moment, as a hidden one: both pause a run.
EM_JS(void, page_watch_hiding, (), {
    document.addEventListener(
        'visibilitychange', function() {
            if (document.visibilityState == 'hidden') _topkule_page_hidden();
        });
    window.addEventListener(
        'pagehide', function() { _topkule_page_hidden(); });
    window.addEventListener(
        'blur', function() { _topkule_page_hidden(); });
});
// What the phone offers, through the page (web/page.js keeps the install offer and asks for
// persistent storage).
EM_JS(int, page_can_vibrate, (), { return typeof navigator.vibrate == 'function' ? 1 : 0; });
EM_JS(void, page_vibrate, (int ms), {
    try {
        navigator.vibrate(ms);
    } catch (e) {
    }
});
EM_JS(int, page_install_offered, (),
      { return Module.topkuleInstallOffered && Module.topkuleInstallOffered() ? 1 : 0; });
EM_JS(void, page_install, (), {
    if (Module.topkuleInstall) Module.topkuleInstall();
});
EM_JS(void, page_keep_saves, (), {
    if (Module.topkuleKeepSaves) Module.topkuleKeepSaves();
});

void fail(const std::string& text) {
    std::fprintf(stderr, "topkule: %s\n", text.c_str());
    page_failed(text.c_str());
}

void end() {
    Program& p = *program;
    if (p.ended) return;
    p.ended = true;
    emscripten_cancel_main_loop();
    p.run->finish(nullptr);
    page_ended();
}

void frame() {
    Program& p = *program;
    AppRun& run = *p.run;
    if (run.over()) {
        end();
        return;
    }
    const double now = emscripten_get_now();
    if (p.ahead) {
        // No frame is owed while the first one's pictures are made.
        p.lastMs = now;
        if (!p.ahead->makeSome(kAheadBudgetMs)) return;
        if (Display* display = run.engine().display()) display->sdlCanvas().adopt(*p.ahead);
        p.ahead.reset();
        return;
    }
    const int due = run.framesDue(float((now - p.lastMs) / 1000.0));
    p.lastMs = now;
    // A screen faster than 60 Hz: this animation frame keeps the last picture.
    for (int i = 0; i < due && !run.over(); ++i) {
        if (!p.scripts.empty()) {
            Script& s = p.scripts.front();
            s.runner.tick(run.engine());
            if (s.runner.finished()) {
                const int id = s.id;
                p.scripts.pop_front();
                page_script_finished(id);
            }
        }
        run.frame(AppRun::kFrameTime, topkule_sound_allowed() != 0);
    }
    if (due == 0) return;
    if (!p.started) {
        p.started = true;
        page_started();
    }
    if (run.engine().quitRequested()) end();
}

// Once the folder is loaded: the store, the first scene, then the animation frames.
void start() {
    Program& p = *program;
    Engine& engine = p.run->engine();
    engine.setFolderFiles(browser::makeStoreFileOps);
    p.run->begin(p.run->options().dataDir);
    browser::attachStoreLog(engine.log());
    page_watch_hiding();
    topkule_sound_allowed();  // from now on a gesture counts
    if (Display* display = engine.display()) {
        p.ahead = std::make_unique<FrameAhead>(display->canvas().outputScale());
        SDL_RendererInfo info{};
        p.ahead->meshesDrawn(SDL_GetRendererInfo(display->renderer(), &info) != 0 ||
                             (info.flags & SDL_RENDERER_SOFTWARE) == 0);
        engine.drawAhead(*p.ahead);
    }
    p.lastMs = emscripten_get_now();
    // Timing 0: one frame per animation frame of the browser, so drawing keeps to the screen's rate.
    emscripten_set_main_loop(frame, 0, false);
}

}  // namespace

int runApp(int argc, char** argv, const AppHooks& hooks) {
    program = new Program();
    Program& p = *program;
    AppOptions opt;
    // The page gives its address's parameters, each "name=value".
    std::vector<std::string> params(argv + 1, argv + argc);
    std::vector<std::string> ignored;
    std::string error;
    if (!parsePageParameters(params, hooks, opt, &error, &ignored)) {
        fail(error);
        return 2;
    }
    if (!ignored.empty()) {
        std::string names;
        for (const std::string& name : ignored) names += (names.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "%s: left out of the address (not options of the game in a page): %s\n",
                     hooks.command.c_str(), names.c_str());
    }
    // The browser always has a window: the page's canvas.
    opt.headless = false;
    opt.dataDir = kStoreFolder;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fail(std::string("cannot start SDL: ") + SDL_GetError());
        return 1;
    }
    // SDL reports a page about to be left as the app terminating, but a page left can come back
    // (the browser's back button) and must not find the game ended: leaving is handled as hiding.
    SDL_EventState(SDL_APP_TERMINATING, SDL_IGNORE);
    p.run = std::make_unique<AppRun>(hooks, opt);
    Engine& engine = p.run->engine();
    engine.addStateSection("storage", [] { return browser::storeState(); });
    engine.device().setHooks({
        .canVibrate = [] { return page_can_vibrate() != 0; },
        .vibrate = [](int ms) { page_vibrate(ms); },
        .installOffered = [] { return page_install_offered() != 0; },
        .install = [] { page_install(); },
        .keepSaves = [] { page_keep_saves(); },
    });
    if (!p.run->sceneKnown(&error)) {
        fail(error);
        return 2;
    }
    auto display = Display::createWindow(opt.windowW, opt.windowH, hooks.title, &error);
    if (!display) {
        fail("cannot draw on this page: " + error);
        return 1;
    }
    engine.setDisplay(std::move(display));
    browser::openStore(opt.dataDir, start);
    // Returning keeps the program alive: the browser calls back for the store, then every frame.
    return 0;
}

}  // namespace eng

extern "C" {

/// The state as the state file has it, as JSON text; null before the game has started. view: the
/// lean form of `state FILE view`.
EMSCRIPTEN_KEEPALIVE const char* topkule_state(int view) {
    using eng::program;
    if (program == nullptr || !program->run || !program->started) return nullptr;
    program->stateText = program->run->engine().stateText(
        -1, view != 0 ? eng::Engine::StateObjects::InView : eng::Engine::StateObjects::All);
    return program->stateText.c_str();
}

/// Queues an automation script and returns its id (the page hears when it has finished); 0 when a
/// line is malformed or the game is not running, with the reason in topkule_run_error().
EMSCRIPTEN_KEEPALIVE int topkule_run(const char* text) {
    using eng::program;
    std::string& message = eng::runError();
    message.clear();
    if (program == nullptr || !program->started || program->ended) {
        message = "the game is not running";
        return 0;
    }
    std::vector<eng::ScriptCommand> commands;
    if (!eng::parseScript(text, commands, &message)) return 0;
    const int id = program->nextScript++;
    program->scripts.push_back(eng::Script{id, eng::ScriptRunner(std::move(commands))});
    return id;
}

EMSCRIPTEN_KEEPALIVE const char* topkule_run_error() { return eng::runError().c_str(); }

/// The page is hidden or being left, or turned on its side: held buttons let go, the store is made
/// durable now, and a run under way pauses.
EMSCRIPTEN_KEEPALIVE void topkule_page_hidden() {
    using eng::program;
    if (program == nullptr || !program->started || program->ended) return;
    program->run->engine().enterBackground();
}
}
