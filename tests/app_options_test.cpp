// The runner's command line: its own options, the program's own options handed to their take in
// the order given, the one-line errors, and --help listing both.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/app.h"

namespace {

class RunnerOptions : public ::testing::Test {
protected:
    RunnerOptions() {
        hooks.command = "prog";
        hooks.options = {
            {"--level", "N", "the level to start at",
             [this](const std::string& v) {
                 taken.push_back("--level=" + v);
                 return v == "1" || v == "2";
             },
             "--level takes 1 or 2"},
            {"--fast", "", "run fast",
             [this](const std::string& v) {
                 taken.push_back("--fast=" + v);
                 return true;
             },
             ""},
        };
    }

    /// Parses args after a program name; the error line, empty when they were accepted.
    std::string parse(std::vector<std::string> args) {
        std::vector<char*> argv = {program.data()};
        for (std::string& a : args) argv.push_back(a.data());
        std::string error;
        const bool ok = eng::parseOptions(int(argv.size()), argv.data(), hooks, options, &error);
        EXPECT_EQ(ok, error.empty()) << error;
        return error;
    }

    std::string program = "prog";
    eng::AppHooks hooks;
    eng::AppOptions options;
    std::vector<std::string> taken;
};

TEST_F(RunnerOptions, TheProgramsOptionsGetTheirValuesAmongTheRunnersOwn) {
    EXPECT_EQ(parse({"--seed", "7", "--level", "2", "--headless", "--fast", "--frames", "30", "--data-dir", "d",
                     "--window", "8192x100"}),
              "");
    EXPECT_EQ(options.windowW, 8192);
    EXPECT_EQ(taken, (std::vector<std::string>{"--level=2", "--fast="}));
    EXPECT_TRUE(options.seedGiven);
    EXPECT_EQ(options.seed, 7u);
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 30);
    EXPECT_EQ(options.dataDir, "d");
    EXPECT_FALSE(options.help);
}

TEST_F(RunnerOptions, BadInputStopsAtItsOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--level"}, "--level takes 1 or 2"},
        {{"--level", "3"}, "--level takes 1 or 2"},
        {{"--fast", "--bogus"}, "unknown option '--bogus' (see --help)"},
        {{"level"}, "unknown option 'level' (see --help)"},
        {{"--frames", "-1"}, "--frames takes a whole number of frames"},
        {{"--seed", "7x"}, "--seed takes a whole number"},
        {{"--window", "99x960"}, "--window takes WxH, each side 100 to 8192, e.g. 540x960"},
        {{"--window", "540x8193"}, "--window takes WxH, each side 100 to 8192, e.g. 540x960"},
        // Too big for an int: sscanf's %d would have wrapped this round to 540.
        {{"--window", "4294967836x960"}, "--window takes WxH, each side 100 to 8192, e.g. 540x960"},
        {{"--window", "540x960x"}, "--window takes WxH, each side 100 to 8192, e.g. 540x960"},
        {{"--window", "540 x960"}, "--window takes WxH, each side 100 to 8192, e.g. 540x960"},
        {{"--data-dir", ""}, "--data-dir takes a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(parse(c.args), c.error);
    }
}

TEST_F(RunnerOptions, HelpListsTheProgramsOptionsAfterTheRunnersAndBeforeHelp) {
    EXPECT_EQ(parse({"-h"}), "");
    EXPECT_TRUE(options.help);
    const std::string text = eng::usage(hooks);
    EXPECT_EQ(text.rfind("Usage: prog [options]\n", 0), 0u) << text;
    const size_t window = text.find("\n  --window WxH      window size in pixels");
    const size_t level = text.find("\n  --level N         the level to start at\n");
    const size_t fast = text.find("\n  --fast            run fast\n");
    const size_t help = text.find("\n  --help            this text\n");
    ASSERT_NE(help, std::string::npos) << text;
    EXPECT_LT(window, level) << text;
    EXPECT_LT(level, fast) << text;
    EXPECT_LT(fast, help) << text;
    EXPECT_TRUE(taken.empty()) << "listing the options takes none";
}

// A page's address: "name=value" parameters named by the option without its dashes or by a
// beginning of it that names no other; what a page has no use for is left out, not refused.
TEST_F(RunnerOptions, APagesParametersAreTheOptionsAPageHas) {
    hooks.options.push_back({"--fastest", "", "run fastest", [](const std::string&) { return true; }, ""});
    struct Case {
        std::vector<std::string> params;
        std::string error;
        std::vector<std::string> taken, ignored;
    };
    const Case cases[] = {
        {{"seed=7", "level=2", "fast"}, "", {"--level=2", "--fast="}, {}},
        // "lev" begins only --level; "fas" begins --fast and --fastest, so names neither.
        {{"lev=1", "fas"}, "", {"--level=1"}, {"fas"}},
        {{"fast=0", "fast=false", "fast=1"}, "", {"--fast=1"}, {}},
        // The runner's options that need a terminal, a file or a window are not a page's.
        {{"headless", "script=x", "window=100x100", "data-dir=d", "help", "utm_source=mail", "="},
         "",
         {},
         {"headless", "script", "window", "data-dir", "help", "utm_source", ""}},
        {{"level=3"}, "--level takes 1 or 2", {"--level=3"}, {}},
        {{"level"}, "--level takes 1 or 2", {"--level="}, {}},
        {{"seed=minus"}, "--seed takes a whole number", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params.front());
        options = {};
        taken.clear();
        std::string error;
        std::vector<std::string> ignored;
        EXPECT_EQ(eng::parsePageParameters(c.params, hooks, options, &error, &ignored), c.error.empty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(ignored, c.ignored);
    }
    options = {};
    EXPECT_TRUE(eng::parsePageParameters({"seed=7", "scene=market", "frames=30"}, hooks, options, nullptr, nullptr));
    EXPECT_TRUE(options.seedGiven);
    EXPECT_EQ(options.seed, 7u);
    EXPECT_EQ(options.scene, "market");
    EXPECT_EQ(options.frames, 30);
}

}  // namespace
