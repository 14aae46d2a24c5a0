// The program in the browser. The page turns its URL parameters into the program's options; the
// preference folder is loaded from IndexedDB; then the browser's animation frames drive the same
// frame as the desktop loop (measured time, fixed steps through the engine's accumulator). The page
// reaches the running game through window.topkule (web/page.js): the state as JSON and automation
// scripts, which run exactly as a script file does.

#include <SDL.h>
#include <emscripten.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/app.h"
#include "platform/browser/storage.h"
#include "platform/display.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/script.h"

namespace eng {

namespace {

// The probe's default in the browser: a small file beside the game. A probe of another site would
// be refused by the browser's cross-origin rules unless that site allows it.
constexpr const char* kBesideProbe = "probe.txt";
// The preference folder, kept in the browser's IndexedDB.
constexpr const char* kStoreFolder = "/topkule";

struct Script {
    int id;  // the page's handle of the run; 0 for the script given as an option
    ScriptRunner runner;
};

struct Program {
    AppOptions opt;
    AppHooks hooks;
    std::vector<ScriptCommand> firstScript;
    std::unique_ptr<Engine> engine;
    std::deque<Script> scripts;  // one at a time, in the order given
    int nextScript = 1;
    double lastMs = 0.0;
    bool started = false;
    bool ended = false;
    std::string stateText;  // the last state handed to the page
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
// is made durable while the browser still lets the page run.
EM_JS(void, page_watch_hiding, (), {
    document.addEventListener(
        'visibilitychange', function() {
            if (document.visibilityState == 'hidden') _topkule_page_hidden();
        });
    window.addEventListener(
        'pagehide', function() { _topkule_page_hidden(); });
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
    p.engine->prefs().flushIfDirty();
    if (p.hooks.teardown) p.hooks.teardown(*p.engine);
    page_ended();
}

void frame() {
    Program& p = *program;
    Engine& engine = *p.engine;
    if (p.opt.frames >= 0 && long(engine.frameCount()) >= p.opt.frames) engine.quit();
    if (engine.quitRequested()) {
        end();
        return;
    }
    if (!p.scripts.empty()) {
        Script& s = p.scripts.front();
        s.runner.tick(engine);
        if (s.runner.finished()) {
            const int id = s.id;
            p.scripts.pop_front();
            if (id != 0) page_script_finished(id);
        }
    }
    if (p.hooks.beforeFrame) p.hooks.beforeFrame(engine);
    const double now = emscripten_get_now();
    const float dt = float((now - p.lastMs) / 1000.0);
    p.lastMs = now;
    pollEvents(engine, engine.display());
    engine.frame(dt);
    if (!p.started) {
        p.started = true;
        page_started();
    }
    if (engine.quitRequested()) end();
}

void start() {
    Program& p = *program;
    std::string error;
    auto display = Display::createWindow(p.opt.windowW, p.opt.windowH, "Topkule", &error);
    if (!display) {
        fail("cannot draw on this page: " + error);
        return;
    }
    p.engine = std::make_unique<Engine>(p.opt.dataDir, browser::makeStoreFileOps());
    Engine& engine = *p.engine;
    browser::attachStoreLog(engine.log());
    engine.addStateSection("storage", [] { return browser::storeState(); });
    if (p.opt.seedGiven) engine.random().reseed(p.opt.seed);
    engine.setDisplay(std::move(display));
    if (p.hooks.setup) p.hooks.setup(engine, p.opt);
    if (!p.opt.scene.empty()) {
        if (!engine.hasSceneNamed(p.opt.scene)) {
            fail("no scene named " + p.opt.scene);
            return;
        }
        engine.openScene(p.opt.scene);
    } else if (engine.hasSceneAt(0)) {
        engine.openScene(0);
    } else {
        engine.openScene(1);
    }
    if (!p.firstScript.empty()) p.scripts.push_back(Script{0, ScriptRunner(std::move(p.firstScript))});
    page_watch_hiding();
    p.lastMs = emscripten_get_now();
    // Timing 0: one frame per animation frame of the browser, so drawing keeps to the screen's rate.
    emscripten_set_main_loop(frame, 0, false);
}

}  // namespace

int runApp(int argc, char** argv, const AppHooks& hooks) {
    program = new Program();
    Program& p = *program;
    p.hooks = hooks;
    std::string error;
    if (!parseOptions(argc, argv, p.opt, &error)) {
        fail(error);
        return 2;
    }
    if (p.opt.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (!p.opt.script.empty()) {
        std::ifstream f(p.opt.script, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        if (!f || !parseScript(ss.str(), p.firstScript, &error)) {
            fail("cannot run the script " + p.opt.script + (error.empty() ? "" : ": " + error));
            return 2;
        }
    }
    // The browser always has a window: the page's canvas.
    p.opt.headless = false;
    if (p.opt.probeUrl.empty()) p.opt.probeUrl = kBesideProbe;
    if (p.opt.dataDir.empty()) p.opt.dataDir = kStoreFolder;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fail(std::string("cannot start SDL: ") + SDL_GetError());
        return 1;
    }
    // SDL reports a page about to be left as the app terminating, but a page left can come back
    // (the browser's back button) and must not find the game ended: leaving is handled as hiding.
    SDL_EventState(SDL_APP_TERMINATING, SDL_IGNORE);
    browser::openStore(p.opt.dataDir, start);
    // Returning keeps the program alive: the browser calls back for the store, then every frame.
    return 0;
}

}  // namespace eng

extern "C" {

/// The state as the state file has it, as JSON text; null before the game has started.
EMSCRIPTEN_KEEPALIVE const char* topkule_state() {
    using eng::program;
    if (program == nullptr || !program->engine) return nullptr;
    program->stateText = program->engine->state().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return program->stateText.c_str();
}

/// Queues an automation script and returns its id (the page hears when it has finished); 0 when a
/// line is malformed or the game is not running, with the reason in topkule_run_error().
EMSCRIPTEN_KEEPALIVE int topkule_run(const char* text) {
    using eng::program;
    std::string& message = eng::runError();
    message.clear();
    if (program == nullptr || !program->engine || program->ended) {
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

/// The page is hidden or being left: held buttons let go and the store is made durable now.
EMSCRIPTEN_KEEPALIVE void topkule_page_hidden() {
    using eng::program;
    if (program == nullptr || !program->engine) return;
    program->engine->enterBackground();
}
}
