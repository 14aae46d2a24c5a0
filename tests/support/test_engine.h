#pragma once
// A headless engine for tests: fixed 1/60 s frames, a seeded generator, preferences in a fresh
// folder on the real disk, input injected through the same paths a finger uses.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/storage/prefs.h"
#include "platform/world/engine.h"
#include "platform/world/widgets.h"

namespace testsupport {

inline std::string freshDir(const std::string& label) {
    static int counter = 0;
    auto dir = std::filesystem::temp_directory_path() /
               ("topkule-" + label + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

class TestEngine {
public:
    explicit TestEngine(std::string dataDir = {}, uint64_t seed = 1) : engine(std::move(dataDir)) {
        engine.setHeadless(true);
        engine.log().setEcho(false);
        engine.random().reseed(seed);
    }

    /// Registers a scene built by fn and opens it.
    void open(const std::string& name, int buildIndex, std::function<void(eng::Scene&)> fn) {
        engine.registerScene({name, buildIndex, std::move(fn)});
        engine.openScene(name);
    }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) engine.frame(1.0f / 60.0f);
    }

    eng::Scene& scene() { return engine.scene(); }
    eng::PrefStore& prefs() { return engine.prefs(); }

    eng::Button* button(const std::string& name) {
        eng::Object* o = scene().find(name);
        return o ? o->getComponent<eng::Button>() : nullptr;
    }

    /// A finger goes down at the centre of the named button (and up again with release()).
    void press(const std::string& name, int64_t finger = 7) {
        eng::Object* o = scene().find(name);
        ASSERT_NE(o, nullptr) << name;
        eng::RectF r = o->screenRect();
        engine.input().pointerDown(finger, {r.centerX(), r.centerY()});
    }
    void release(const std::string& name, int64_t finger = 7) {
        eng::Object* o = scene().find(name);
        eng::RectF r = o ? o->screenRect() : eng::RectF{};
        engine.input().pointerUp(finger, {r.centerX(), r.centerY()});
    }
    void click(const std::string& name, int64_t finger = 7) {
        press(name, finger);
        release(name, finger);
    }

    eng::Engine engine;
};

}  // namespace testsupport
