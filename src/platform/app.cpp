/*
 * Turns the command line into options, then builds the SDL window and the engine from them and
 * runs frames until a quit is requested or the frame limit is reached. runApp() is the path
 * through it all: parseOptions() fills an AppOptions, a script is parsed up front, and then the
 * engine, the setup hook and the first scene follow in that order. With a window, each frame
 * drains SDL's queue through pollEvents() and is timed by the real clock; headless frames skip
 * both. Under Emscripten runApp() and the default folder are left out, while option parsing and
 * event handling remain.
 */
#include "platform/app.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/display.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/script.h"

namespace eng {

// The defaults quoted here are plain text: a change to AppOptions or to the checks in
// parseOptions() has to be repeated by hand.
std::string usage() {
    return "Usage: topkule [options]\n"
           "  --data-dir DIR    folder of the preference file (default: the platform's preference folder)\n"
           "  --scene NAME      open this scene first instead of build index 0\n"
           "  --headless        no window; frames run back to back, each exactly 1/60 s\n"
           "  --frames N        quit after N frames\n"
           "  --seed N          seed of the random generator\n"
           "  --script FILE     run an automation script (see the README)\n"
           "  --window WxH      window size in pixels (default 540x960)\n"
           "  --probe-url URL   address of the connectivity probe\n"
           "  --ads MODE        simulated advert network: fill, nofill or slow (default fill)\n"
           "  --autoplay        a demo player plays the run\n"
           "  --help            this text\n";
}

// Writes into o as it reads, so options before a bad one are already set when it returns false. A
// repeated option keeps its last value.
bool parseOptions(int argc, char** argv, AppOptions& o, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advances the loop's own i, so the value is not read again as an option. Whatever comes
        // next is taken, dashes or not: "--scene --headless" asks for a scene called "--headless".
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        auto number = [&](long long& n, long long min) {
            std::string v;
            if (!value(v)) return false;
            char* end = nullptr;
            // strtoll sets errno on overflow but does not clear it on success, so an old error
            // would make a good number look bad.
            errno = 0;
            n = std::strtoll(v.c_str(), &end, 10);
            // strtoll stops at the first character it cannot use: "12x" leaves end at the x and is
            // refused, and so is an empty value.
            return !v.empty() && *end == '\0' && errno == 0 && n >= min;
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir) || o.dataDir.empty()) return fail("--data-dir takes a folder");
        } else if (a == "--scene") {
            if (!value(o.scene) || o.scene.empty()) return fail("--scene takes a scene name");
        } else if (a == "--script") {
            if (!value(o.script) || o.script.empty()) return fail("--script takes a file");
        } else if (a == "--probe-url") {
            if (!value(o.probeUrl) || o.probeUrl.empty()) return fail("--probe-url takes an address");
        } else if (a == "--frames") {
            long long n;
            // 0 is allowed: the first scene opens and the loop ends before running a frame.
            if (!number(n, 0)) return fail("--frames takes a whole number of frames");
            o.frames = long(n);
        } else if (a == "--seed") {
            long long n;
            if (!number(n, 0)) return fail("--seed takes a whole number");
            o.seed = (unsigned long long)n;
            // A flag of its own, because 0 is a valid seed and cannot stand for "none given".
            o.seedGiven = true;
        } else if (a == "--window") {
            std::string v;
            int w = 0, h = 0;
            char x = 0, extra = 0;
            // The fourth conversion is there to catch trailing text: "540x960" yields 3 items,
            // "540x960p" yields 4 and "540" only 1, so anything but 3 is refused.
            if (!value(v) || std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 100 ||
                h < 100 || w > 16384 || h > 16384)
                return fail("--window takes WxH, e.g. 540x960");
            o.windowW = w;
            o.windowH = h;
        } else if (a == "--ads") {
            if (!value(o.ads) || (o.ads != "fill" && o.ads != "nofill" && o.ads != "slow"))
                return fail("--ads takes fill, nofill or slow");
        } else {
            return fail("unknown option '" + a + "' (see --help)");
        }
    }
    return true;
}

namespace {

// An empty name means the key is not used; pollEvents() drops it.
std::string keyName(SDL_Keycode k) {
    switch (k) {
        case SDLK_LEFT: return "left";
        case SDLK_RIGHT: return "right";
        case SDLK_UP: return "up";
        case SDLK_SPACE: return "space";
        case SDLK_ESCAPE: return "escape";
        default: return {};
    }
}

#ifndef __EMSCRIPTEN__  // the browser's program keeps its folder in IndexedDB (browser/app_browser.cpp)
std::string defaultDataDir() {
    std::string dir;
    // SDL allocates the path, so it is copied and released with SDL_free. On failure the pointer
    // is null and the folder stays empty.
    if (char* p = SDL_GetPrefPath("Topkule", "Topkule")) {
        dir = p;
        SDL_free(p);
    }
    return dir;
}
#endif

}  // namespace

void pollEvents(Engine& engine, const Display* display) {
    SDL_Event e;
    Input& in = engine.input();
    // Touch positions come as fractions, not pixels: without a display, x = 0.5 lands at half of
    // kLogicalWidth.
    auto finger = [display](const SDL_TouchFingerEvent& t) {
        return display ? display->normalizedToLogical(t.x, t.y)
                       : Vec2{t.x * float(kLogicalWidth), t.y * float(kLogicalHeight)};
    };
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            // The rest of the queue is still drained, and runApp() looks at quitRequested() only
            // at the top of its loop, so the current frame is completed.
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
            // The finger's id serves as the pointer id, which keeps several touches apart from one
            // another.
            case SDL_FINGERDOWN: in.pointerDown(int64_t(e.tfinger.fingerId), finger(e.tfinger)); break;
            case SDL_FINGERMOTION: in.pointerMove(int64_t(e.tfinger.fingerId), finger(e.tfinger)); break;
            case SDL_FINGERUP: in.pointerUp(int64_t(e.tfinger.fingerId), finger(e.tfinger)); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // A held key sends repeated key-down events; only the first counts as a press.
                if (!e.key.repeat) {
                    std::string k = keyName(e.key.keysym.sym);
                    if (!k.empty()) in.keyEvent(k, e.type == SDL_KEYDOWN);
                }
                break;
            default: break;
        }
    }
}

#ifndef __EMSCRIPTEN__  // the browser's loop is driven by its animation frames (browser/app_browser.cpp)
int runApp(int argc, char** argv, const AppHooks& hooks) {
    AppOptions opt;
    std::string error;
    if (!parseOptions(argc, argv, opt, &error)) {
        std::fprintf(stderr, "topkule: %s\n", error.c_str());
        return 2;
    }
    // Looked at only after the whole line has parsed, so "--help --bogus" reports the unknown
    // option and returns 2.
    if (opt.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    // Everything that can be wrong with the input is checked before the preference store opens.
    std::vector<ScriptCommand> commands;
    if (!opt.script.empty()) {
        // Binary mode hands parseScript() the bytes as they are, with no line-ending translation.
        std::ifstream f(opt.script, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "topkule: cannot read script %s\n", opt.script.c_str());
            return 2;
        }
        std::stringstream ss;
        ss << f.rdbuf();
        if (!parseScript(ss.str(), commands, &error)) {
            std::fprintf(stderr, "topkule: %s: %s\n", opt.script.c_str(), error.c_str());
            return 2;
        }
    }

    std::unique_ptr<Display> display;
    if (!opt.headless) {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr,
                         "topkule: no display found (%s); run it under a virtual display with "
                         "'xvfb-run -a ./run.sh' or without a window with '--headless'\n",
                         SDL_GetError());
            return 1;
        }
        display = Display::createWindow(opt.windowW, opt.windowH, "Topkule", &error);
        if (!display) {
            std::fprintf(stderr, "topkule: cannot open a window: %s\n", error.c_str());
            SDL_Quit();
            return 1;
        }
    }
    std::string dataDir = opt.dataDir.empty() ? defaultDataDir() : opt.dataDir;

    int status = 0;
    {
        // Lives in an inner block so that it is destroyed before SDL_Quit() below shuts down the
        // library its display relies on.
        Engine engine(dataDir);
        engine.setHeadless(opt.headless);
        // Seeded before the setup hook, so random numbers drawn there follow the seed too.
        if (opt.seedGiven) engine.random().reseed(opt.seed);
        if (display) engine.setDisplay(std::move(display));
        if (hooks.setup) hooks.setup(engine, opt);
        if (!opt.scene.empty()) {
            // Can be checked only now, since the setup hook is what registers the scenes.
            if (!engine.hasSceneNamed(opt.scene)) {
                std::fprintf(stderr, "topkule: no scene named %s\n", opt.scene.c_str());
                return 2;
            }
            engine.openScene(opt.scene);
        } else if (engine.hasSceneAt(0)) {
            engine.openScene(0);
        } else {
            engine.openScene(1);
        }
        ScriptRunner script(std::move(commands));
        // Read after the first scene has opened, so loading time does not count towards the first
        // frame's dt.
        uint64_t last = SDL_GetPerformanceCounter();
        const double freq = double(SDL_GetPerformanceFrequency());
        while (!engine.quitRequested()) {
            // Tested before the frame runs; a negative limit, the default, turns it off.
            if (opt.frames >= 0 && long(engine.frameCount()) >= opt.frames) break;
            // The script, the hook and SDL's events all come before engine.frame(), so what they
            // change is in place for that same frame.
            script.tick(engine);
            if (hooks.beforeFrame) hooks.beforeFrame(engine);
            // Headless runs keep this fixed step and ignore the clock: 600 frames are 10 simulated
            // seconds however fast they run.
            float dt = 1.0f / 60.0f;
            if (!opt.headless) {
                uint64_t now = SDL_GetPerformanceCounter();
                // Ticks divided by ticks per second: 16,000 ticks at 1,000,000 per second give
                // 0.016 s.
                dt = float(double(now - last) / freq);
                last = now;
                pollEvents(engine, engine.display());
            }
            engine.frame(dt);
        }
        // Runs ahead of the teardown hook, so preferences changed in that hook are not covered by
        // this flush.
        engine.prefs().flushIfDirty();
        if (hooks.teardown) hooks.teardown(engine);
    }
    // Matches the SDL_Init() above, which a headless run skips.
    if (!opt.headless) SDL_Quit();
    return status;
}

#endif

}  // namespace eng
