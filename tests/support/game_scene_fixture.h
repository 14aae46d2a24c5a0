#pragma once
// The game scene "oyunsahnesi" as the player gets it, headless, with its preferences in a fresh
// folder on disk and the connectivity probe answered online by a server on 127.0.0.1.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ads/reklam.h"
#include "connectivity/probe.h"
#include "platform/storage/prefs.h"
#include "platform/world/components.h"
#include "platform/world/widgets.h"
#include "run/topkontrolleri.h"
#include "stages/stages.h"
#include "support/local_http_server.h"
#include "support/test_engine.h"

namespace testsupport {

class GameSceneTest : public ::testing::Test {
protected:
    GameSceneTest() : previousProbe(connectivity::probeAddress()) {
        testsupport::Reply online;
        online.body = "ok";
        server.route("/", online);
        // The controller reads the address at construction.
        connectivity::setProbeAddress(server.url("/"));
        // The shared advert instance outlives scenes: none may be left from another test's engine.
        reklam::reklamsınıfı.reset();
        t.engine.registerScene({"oyunsahnesi", 1, [this](eng::Scene& s) {
                                    if (beforeBuild) beforeBuild(s);
                                    stages::buildGame(s);
                                }});
    }
    ~GameSceneTest() override {
        reklam::reklamsınıfı.reset();
        connectivity::setProbeAddress(previousProbe);
    }

    /// Runs before the game scene's own builder (a test adds the shared advert instance).
    std::function<void(eng::Scene&)> beforeBuild;

    /// Opens the scene and runs its first frame (the controller's start-up).
    void start() {
        t.engine.openScene("oyunsahnesi");
        t.frames(1);
    }

    eng::Object& ball() { return *t.scene().find("top"); }
    Topkontrolleri& ctl() { return *ball().getComponent<Topkontrolleri>(); }
    eng::RigidBody& body() { return *ball().getComponent<eng::RigidBody>(); }
    eng::Object& camera() { return *t.scene().find("kamera"); }
    std::string text(const std::string& name) {
        eng::Object* o = t.scene().find(name);
        EXPECT_NE(o, nullptr) << name;
        auto* txt = o ? o->getComponent<eng::Text>() : nullptr;
        EXPECT_NE(txt, nullptr) << name;
        return txt ? txt->text : std::string("<none>");
    }
    bool shown(const std::string& name) {
        eng::Object* o = t.scene().find(name);
        return o && o->activeInHierarchy();
    }

    /// Puts the ball at (x, y), keeping z, and wakes it so the physics takes it from there.
    void place(float x, float y) {
        eng::Vec3 p = ball().position();
        ball().setPosition({x, y, p.z});
        if (b2Body* b = body().body()) b->SetAwake(true);
    }

    /// A plain object with a tag at (x, y): the other side of a contact handed to a handler.
    eng::Object& thing(const std::string& tag, float x, float y) {
        eng::Object& o = t.scene().create(tag + "-" + std::to_string(++made));
        o.tag = tag;
        o.setLocalPosition({x, y, 0.0f});
        return o;
    }
    /// The same with a solid box (or trigger) collider, for the real physics.
    eng::Object& solid(const std::string& tag, float x, float y, eng::Vec2 size, bool trigger = false) {
        eng::Object& o = thing(tag, x, y);
        auto& c = o.add<eng::BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        c.rebuild();  // the scene is live: the fixture was made at add()
        return o;
    }
    /// The ball meets o through the controller's handlers: a trigger's entry, or a solid
    /// contact's start and end.
    void touch(eng::Object& o) {
        auto* collider = o.getComponent<eng::Collider>();
        if (collider->isTrigger) {
            ctl().triggerEntry(*collider);
        } else {
            eng::Contact contact{eng::ObjectRef(&o), collider};
            ctl().contactStart(contact);
            ctl().contactEnd(contact);
        }
    }

    /// The value on disk, read by a second store from the same folder.
    int intOnDisk(const std::string& key, int fallback) {
        eng::Log log;
        log.setEcho(false);
        eng::PrefStore disk(dir, log);
        return disk.getInt(key, fallback);
    }

    static constexpr float kGroundY = -17.146f;  // the ball's y at 0 metres, resting on the ground

    std::string previousProbe;
    testsupport::LocalHttpServer server;
    std::string dir = freshDir("run");
    TestEngine t{dir};
    int made = 0;
};

}  // namespace testsupport
