// The browser's fonts are the game's two fonts cut down to the characters it can draw
// (tools/web/font_glyphs.py, web/fonts.cmake). Every text the game's screens draw must be in them,
// and drawn with them as the browser draws it, it must come out as with the whole fonts.

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ads/reklam.h"
#include "connectivity/probe.h"
#include "demo/player.h"
#include "platform/sdk/ads.h"
#include "platform/render/canvas.h"
#include "platform/world/engine.h"
#include "run/topkontrolleri.h"
#include "stages/stages.h"
#include "support/local_http_server.h"
#include "support/test_engine.h"

namespace {

using testsupport::TestEngine;

/// A canvas that draws nothing and notes every text it is asked to draw, with its size and weight.
struct TextRecorder : eng::Canvas {
    std::set<std::tuple<std::string, int, bool>> texts;
    void clear(eng::Color) override {}
    void fillRect(const eng::RectF&, eng::Color) override {}
    void drawSprite(const eng::Sprite&, const eng::RectF&, float, eng::Color) override {}
    void drawText(std::string_view utf8, const eng::RectF&, int sizePx, eng::Color, eng::TextAlign,
                  bool bold) override {
        texts.emplace(std::string(utf8), sizePx, bold);
    }
};

std::u32string codePoints(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0x3f >> (n - 1));
        for (int k = 1; k < n && i + size_t(k) < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + size_t(k)]) & 0x3f);
        out.push_back(cp);
        i += size_t(n);
    }
    return out;
}

const std::string kWhole = TOPKULE_ASSET_DIR "/fonts/", kCut = TOPKULE_CUT_FONTS_DIR "/";
std::string fontFile(bool bold) { return bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf"; }

class Fonts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
    void TearDown() override {
        for (auto& [key, font] : open_) TTF_CloseFont(font);
        TTF_Quit();
    }
    TTF_Font* font(const std::string& dir, bool bold, int size) {
        TTF_Font*& f = open_[{dir, bold, size}];
        if (f == nullptr) f = TTF_OpenFont((dir + fontFile(bold)).c_str(), size);
        EXPECT_NE(f, nullptr) << dir << fontFile(bold) << ": " << TTF_GetError();
        return f;
    }
    std::map<std::tuple<std::string, bool, int>, TTF_Font*> open_;
};

/// A folder that is removed at the end of its scope, after the engine that saved into it.
struct DirGone {
    explicit DirGone(std::string d) : dir(std::move(d)) {}
    ~DirGone() { std::filesystem::remove_all(dir); }
    std::string dir;
};

/// Every screen of the game, played on a recording canvas: the menu, the store with coins to spend
/// and its advert on the way out, the demo player's run from the menu up the column, the pause
/// panel, the result screen with its video button, and the connection check failing.
std::set<std::tuple<std::string, int, bool>> textsTheScreensDraw() {
    testsupport::LocalHttpServer server;
    testsupport::Reply online;
    online.body = "ok";
    server.route("/", online);
    const std::string savedProbe = connectivity::probeAddress();
    connectivity::setProbeAddress(server.url("/"));
    auto& net = eng::ads::AdNetwork::instance();
    TextRecorder rec;
    auto play = [&](TestEngine& t, int frames, demo::Player* player = nullptr) {
        for (int i = 0; i < frames; ++i) {
            if (player) player->tick(t.engine);
            t.frames(1);
            t.engine.drawAhead(rec);
        }
    };
    {
        reklam::reklamsınıfı.reset();
        net.reset();
        const DirGone gone(testsupport::freshDir("fonts-store"));
        TestEngine t(gone.dir, 3);
        net.attach(t.engine);
        stages::registerAll(t.engine);
        t.prefs().setInt("altınıkaydet", 123456);
        t.prefs().setFloat("eskiskor", 321.9f);
        t.prefs().setInt("topalındı", 2);
        t.prefs().setInt("top1alındı", 1);
        t.prefs().setInt("top2alındı", 2);
        t.engine.openScene("anamenü");
        play(t, 90);
        t.click("Marketbutonu");
        play(t, 90);
        t.click("satınalbuton3");
        play(t, 10);
        t.click("Markettençık");  // the full-screen advert shows on the way out
        play(t, 400);
        net.detach();
    }
    {
        reklam::reklamsınıfı.reset();
        net.reset();
        const DirGone gone(testsupport::freshDir("fonts-run"));
        TestEngine t(gone.dir, 7);
        net.attach(t.engine);
        stages::registerAll(t.engine);
        t.engine.openScene("anamenü");
        demo::Player player;
        play(t, 16000, &player);  // up the column to its top, or as far as the player gets
        t.engine.openScene("oyunsahnesi");
        play(t, 60);
        t.click("Oyunudurdurvedeametbutonu");
        play(t, 10);
        t.click("Oyunudurdurvedeametbutonu");
        play(t, 10);
        auto* ctl = t.scene().find("top")->getComponent<Topkontrolleri>();
        ctl->başlangıçhakkı = 0;
        ctl->Ölmeekranı();
        play(t, 120);  // the rewarded video has loaded: its button answers
        t.click("reklamizlesimgebutonu");
        play(t, 600);
        net.detach();
    }
    {
        reklam::reklamsınıfı.reset();
        net.reset();
        testsupport::Reply nothing;  // an answer without a body: offline
        nothing.status = 404;
        server.route("/nothing", nothing);
        connectivity::setProbeAddress(server.url("/nothing"));
        const DirGone gone(testsupport::freshDir("fonts-offline"));
        TestEngine t(gone.dir, 1);
        stages::registerAll(t.engine);
        t.engine.openScene("girişinternetkontrolü");
        // The probe is a real request: frames go on until it has failed, for 10 s at most.
        const Uint64 until = SDL_GetTicks64() + 10000;
        auto failed = [&] {
            for (const auto& text : rec.texts)
                if (std::get<0>(text) == "Failed to connect to network") return true;
            return false;
        };
        while (!failed() && SDL_GetTicks64() < until) {
            play(t, 1);
            SDL_Delay(2);
        }
        play(t, 30);
    }
    reklam::reklamsınıfı.reset();
    net.reset();
    connectivity::setProbeAddress(savedProbe);
    return rec.texts;
}

TEST_F(Fonts, TheCutFontsHoldEveryCharacterOfTheirList) {
    std::ifstream list(kCut + "glyphs.txt");
    std::stringstream text;
    text << list.rdbuf();
    const std::u32string chars = codePoints(text.str());
    ASSERT_GT(chars.size(), 95u) << "printable ASCII and more";
    for (bool bold : {false, true})
        for (char32_t c : chars) {
            if (c == U'\n') continue;
            EXPECT_TRUE(TTF_GlyphIsProvided32(font(kCut, bold, 20), Uint32(c)))
                << "U+" << std::hex << uint32_t(c) << (bold ? " bold" : "");
        }
}

TEST_F(Fonts, EveryTextTheScreensDrawIsInTheCutFontsAndLooksTheSame) {
    const auto texts = textsTheScreensDraw();
    std::set<std::string> seen;
    for (const auto& [text, size, bold] : texts) seen.insert(text);
    // The screens were really played: the menu's, the store's, the run's, the result's and the
    // connection check's texts are there, and the advert's close cross.
    for (const char* expected : {"PLAY", "\xC3\x97", "Failed to connect to network", "123456$", "GAME OVER", "Reward in 5 s",
                             "You reached the top!", "\u2713"})
        EXPECT_TRUE(seen.count(expected)) << expected;
    int checked = 0;
    for (const auto& [text, size, bold] : texts) {
        SCOPED_TRACE(text + (bold ? " (bold, " : " (") + std::to_string(size) + " px)");
        // The browser's SDL_ttf has no HarfBuzz: it puts a text together glyph by glyph, each at
        // its advance, kerned through FreeType. Each of those must be the whole font's.
        TTF_Font* whole = font(kWhole, bold, size);
        TTF_Font* cut = font(kCut, bold, size);
        const std::u32string chars = codePoints(text);
        for (size_t i = 0; i < chars.size(); ++i) {
            const Uint32 c = Uint32(chars[i]);
            SCOPED_TRACE("U+" + std::to_string(c));
            ASSERT_TRUE(TTF_GlyphIsProvided32(cut, c));
            int a[5] = {}, b[5] = {};
            TTF_GlyphMetrics32(whole, c, &a[0], &a[1], &a[2], &a[3], &a[4]);
            TTF_GlyphMetrics32(cut, c, &b[0], &b[1], &b[2], &b[3], &b[4]);
            EXPECT_TRUE(std::equal(a, a + 5, b)) << "metrics";
            if (i > 0) {
                EXPECT_EQ(TTF_GetFontKerningSizeGlyphs32(cut, Uint32(chars[i - 1]), c),
                          TTF_GetFontKerningSizeGlyphs32(whole, Uint32(chars[i - 1]), c))
                    << "kerning after U+" << uint32_t(chars[i - 1]);
            }
            SDL_Surface* w = TTF_RenderGlyph32_Blended(whole, c, {255, 255, 255, 255});
            SDL_Surface* k = TTF_RenderGlyph32_Blended(cut, c, {255, 255, 255, 255});
            if (w == nullptr || k == nullptr) {  // a space has no pixels to draw
                EXPECT_EQ(w == nullptr, k == nullptr);
            } else if (w->w != k->w || w->h != k->h) {
                ADD_FAILURE() << "glyph of another size";
            } else {
                bool same = true;
                for (int y = 0; y < w->h && same; ++y)
                    same = std::memcmp(static_cast<const uint8_t*>(w->pixels) + y * w->pitch,
                                       static_cast<const uint8_t*>(k->pixels) + y * k->pitch, size_t(w->w) * 4) == 0;
                EXPECT_TRUE(same) << "glyph drawn otherwise";
            }
            SDL_FreeSurface(w);
            SDL_FreeSurface(k);
        }
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

}  // namespace
