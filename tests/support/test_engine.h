#pragma once
// A headless engine for tests: fixed 1/60 s frames, a seeded generator, preferences in a fresh
// folder on the real disk, input injected through the same paths a finger uses.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/storage/prefs.h"
#include "platform/world/engine.h"
#include "platform/world/widgets.h"

namespace testsupport {

/// The test process's own folder in the temporary folder ($TMPDIR or /tmp), made on first use and
/// removed with everything in it when the process ends; a child the test forked leaves it alone.
inline const std::filesystem::path& processTempDir() {
    namespace fs = std::filesystem;
    struct Folder {
        pid_t owner = ::getpid();
        fs::path path;
        Folder() {
            std::string pattern =
                (fs::temp_directory_path() / ("topkule-test-" + std::to_string(owner) + "-XXXXXX")).string();
            if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder: " + pattern);
            path = pattern;
            // Open to others as a folder made by hand is: a test may look at it as another user.
            fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
        }
        ~Folder() {
            if (::getpid() != owner) return;
            // Tests take rights away from folders they made (read-only, unreadable): given back first.
            std::error_code ec;
            for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec))
                if (it->is_directory(ec) && !it->is_symlink(ec))
                    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
            fs::remove_all(path, ec);
        }
    };
    static Folder folder;
    return folder.path;
}

/// A new empty folder of the test's own, inside processTempDir().
inline std::string freshDir(const std::string& label) {
    static int counter = 0;
    auto dir = processTempDir() / (label + "-" + std::to_string(++counter));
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
