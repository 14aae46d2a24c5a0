#include "platform/app/app.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "platform/app/app_run.h"
#include "platform/audio/audio.h"
#include "platform/automation/script.h"
#include "platform/render/display.h"
#include "platform/storage/prefs.h"
#include "platform/world/engine.h"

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
        {"--seed", "N", "seed of the random generator (default: a new one from the system each launch)", seed, "--seed takes a whole number"},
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

bool parsePageParameters(const std::vector<std::string>& params, const AppHooks& hooks, AppOptions& o,
                         std::string* error, std::vector<std::string>* ignored) {
    // What a page has: the runner's options that do not need a terminal, a file or a window of
    // their own, and all of the program's.
    static const std::vector<std::string> kRunnersInAPage = {"--seed", "--scene", "--frames"};
    std::vector<OptionDef> defs;
    for (OptionDef& d : runnerOptions(o))
        if (std::find(kRunnersInAPage.begin(), kRunnersInAPage.end(), d.name) != kRunnersInAPage.end())
            defs.push_back(std::move(d));
    defs.insert(defs.end(), hooks.options.begin(), hooks.options.end());

    auto named = [&defs](const std::string& name) -> const OptionDef* {
        const std::string full = "--" + name;
        const OptionDef* begun = nullptr;
        int begins = 0;
        for (const OptionDef& d : defs) {
            if (d.name == full) return &d;
            if (!name.empty() && d.name.rfind(full, 0) == 0) {
                begun = &d;
                ++begins;
            }
        }
        return begins == 1 ? begun : nullptr;
    };
    for (const std::string& param : params) {
        const size_t equals = param.find('=');
        const std::string name = param.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : param.substr(equals + 1);
        const OptionDef* d = named(name);
        if (d == nullptr) {
            if (ignored) ignored->push_back(name);
            continue;
        }
        if (d->argument.empty() && (value == "0" || value == "false")) continue;
        if (d->take && !d->take(value)) {
            if (error) *error = d->problem;
            return false;
        }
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

}  // namespace

void pollEvents(Engine& engine) {
    SDL_Event e;
    Input& in = engine.input();
    // With a logical size set, SDL's renderer already gives a touch as 0..1 of the letterboxed
    // picture (clamped to its edges), as it gives mouse positions in logical pixels.
    auto finger = [](const SDL_TouchFingerEvent& t) {
        return Vec2{t.x * float(kLogicalWidth), t.y * float(kLogicalHeight)};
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

AppRun::AppRun(const AppHooks& hooks, const AppOptions& opt)
    : hooks_(hooks), opt_(opt), engine_(std::make_unique<Engine>()) {
    engine_->setUserAgent(hooks_.title);
    engine_->setHeadless(opt_.headless);
    // A new tower every launch, unless a seed is asked for; the state shows the one in use.
    engine_->random().reseed(opt_.seedGiven ? opt_.seed : Random::systemSeed());
    if (hooks_.setup) hooks_.setup(*engine_);
}

AppRun::~AppRun() { teardown(); }

bool AppRun::sceneKnown(std::string* error) const {
    if (opt_.scene.empty() || engine_->hasSceneNamed(opt_.scene)) return true;
    if (error) *error = "no scene named " + opt_.scene;
    return false;
}

void AppRun::begin(const std::string& dataDir) {
    engine_->openPrefs(dataDir, hooks_.prefRules);
    if (hooks_.storeOpened) hooks_.storeOpened(*engine_);
    if (!opt_.scene.empty())
        engine_->openScene(opt_.scene);
    else
        engine_->openScene(0);  // the first scene of the build
}

bool AppRun::over() const {
    return engine_->quitRequested() || (opt_.frames >= 0 && long(engine_->frameCount()) >= opt_.frames);
}

int AppRun::framesDue(float realDt) {
    if (opt_.headless) return 1;
    constexpr double kSlack = 0.002;
    owed_ += std::clamp(double(realDt), 0.0, double(Engine::kMaxFrameTime));
    int due = int((owed_ + kSlack) / double(kFrameTime));
    if (due > kMaxFramesDue) {
        due = kMaxFramesDue;
        owed_ = 0.0;
        return due;
    }
    owed_ = std::max(owed_ - due * double(kFrameTime), -kSlack);
    return due;
}

void AppRun::frame(float dt, bool soundMayStart) {
    // The sound device opens once the first frame is up, so it never delays the first picture.
    if (!opt_.headless && !soundTried_ && soundMayStart && engine_->frameCount() >= 1) {
        soundTried_ = true;
        engine_->audio().openDevice();
    }
    if (hooks_.beforeFrame) hooks_.beforeFrame(*engine_);
    if (!opt_.headless) pollEvents(*engine_);
    engine_->frame(dt);
}

int AppRun::finish(const ScriptRunner* script) {
    engine_->prefs().flushIfDirty();
    // A screenshot or state the driver asked for and did not get fails the run.
    const bool lost = (script && script->failedOutputs() > 0) || engine_->failedScreenshots() > 0;
    teardown();
    return lost ? 1 : 0;
}

void AppRun::teardown() {
    if (tornDown_) return;
    tornDown_ = true;
    if (hooks_.teardown) hooks_.teardown(*engine_);
}

}  // namespace eng
