// Draws the seven ball skins and the six locks of the store side by side, over the pause panel
// pressed open and shut, to PNG files for a person to look at (tools/screenshots.sh shoots the
// screens themselves through the game's own `shot` command):
//
//   build/topkule_skin_sheet DIR      writes DIR/skins.png and DIR/skins-paused.png

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/storage/prefs.h"
#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "platform/world/widgets.h"
#include "stages/pause_panel.h"
#include "stages/skins.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::filesystem::create_directories(dir);
    eng::Engine engine;
    engine.setHeadless(true);
    engine.log().setEcho(false);
    engine.registerScene({"oyunsahnesi", 1, [](eng::Scene& s) {
                              auto& cam = s.create("kamera").add<eng::Camera>();
                              cam.background = eng::rgb(0x2a3a6a);
                              for (int n = 0; n < 7; ++n) {
                                  eng::Object& o = s.create("top" + std::to_string(n));
                                  o.setLocalPosition({-3.0f + float(n % 4) * 2.0f, 3.0f - float(n / 4) * 2.5f, 0});
                                  auto& r = o.add<eng::SpriteRenderer>();
                                  r.sprite = skins::picture(n);
                                  r.size = {1.8f, 1.8f};
                              }
                              for (int n = 1; n < 7; ++n) {
                                  eng::Object& o = s.create("kilit" + std::to_string(n));
                                  o.setLocalPosition({-3.5f + float(n - 1) * 1.4f, -3.5f, 0});
                                  auto& r = o.add<eng::SpriteRenderer>();
                                  r.sprite = skins::locked(n);
                                  r.size = {1.3f, 1.3f};
                              }
                              stages::buildPausePanel(s);
                          }});
    engine.openScene("oyunsahnesi");
    engine.frame(1.0f / 60.0f);
    const auto shoot = [&engine](const std::string& path) {
        engine.requestScreenshot(path);
        engine.frame(1.0f / 60.0f);
        std::printf("%s\n", path.c_str());
    };
    shoot(dir + "/skins.png");
    // The pause button, tapped: the panel over the sheet.
    eng::Object* pause = engine.scene().find("Oyunudurdurvedeametbutonu");
    if (pause) {
        const eng::RectF r = pause->screenRect();
        engine.input().pointerDown(1, {r.centerX(), r.centerY()});
        engine.input().pointerUp(1, {r.centerX(), r.centerY()});
    }
    shoot(dir + "/skins-paused.png");
    return engine.failedScreenshots() == 0 && pause ? 0 : 1;
}
