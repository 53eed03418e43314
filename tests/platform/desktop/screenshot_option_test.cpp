// Pictures of the game from the command line: the option's parsing, and the game itself run
// on the offscreen driver writing a PNG of its window.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/command_line.h"

namespace ht {
namespace {

TEST(ScreenshotOption, ParsesPathAtSecondsAndRefusesWhatCannotWork) {
    auto ok = parseCommandLine(
        {"--screenshot", "shots/a@b.png@2.5", "--screenshot", "b.png@0", "--window", "640x360"});
    ASSERT_FALSE(ok.error) << *ok.error;
    ASSERT_EQ(ok.options.screenshots.size(), 2u);
    EXPECT_EQ(ok.options.screenshots[0].path, "shots/a@b.png") << "the last @ splits";
    EXPECT_FLOAT_EQ(ok.options.screenshots[0].seconds, 2.5f);
    ASSERT_TRUE(ok.options.windowSize);
    EXPECT_EQ(*ok.options.windowSize, std::make_pair(640, 360));

    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case bad[] = {
        {{"--screenshot"}, "--screenshot needs PATH@SECONDS"},
        {{"--screenshot", "a.png"}, "is not PATH@SECONDS"},
        {{"--screenshot", "@3"}, "is not PATH@SECONDS"},
        {{"--screenshot", "a.png@-1"}, "not a non-negative number"},
        {{"--screenshot", "a.png@soon"}, "not a non-negative number"},
        {{"--headless", "--screenshot", "a.png@1"}, "needs the window"},
        {{"--autoplay", "--screenshot", "a.png@1"}, "needs the window"},
        {{"--window", "640"}, "is not WIDTHxHEIGHT"},
        {{"--window", "10x10"}, "is not WIDTHxHEIGHT"},
        {{"--window", "axb"}, "is not WIDTHxHEIGHT"},
    };
    for (const Case& c : bad) {
        auto r = parseCommandLine(c.args);
        ASSERT_TRUE(r.error) << c.args.back();
        EXPECT_NE(r.error->find(c.says), std::string::npos) << *r.error;
    }
}

// Runs the game's executable with SDL's offscreen and dummy drivers; returns the exit code.
int runGame(const std::string& args, std::string& output) {
    // The GL driver unloaded at exit reads as leaks to a sanitizer build's leak checker; the
    // run's output is what this test looks at.
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" +
                            std::string(HT_HANGTIME_EXE) + "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), buf.size(), p))
        output += buf.data();
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ScreenshotOption, TheGameWritesAPngOfItsWindowAndEnds) {
    if (!std::filesystem::exists(HT_HANGTIME_EXE)) GTEST_SKIP() << "the hangtime executable is not built";
    const auto dir = std::filesystem::path(HT_BINARY_DIR) / "screenshot_option_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto png = dir / "garage.png";
    std::string out;
    const int code = runGame("--save '" + (dir / "save.db").string() + "' --window 480x270 --screenshot '" +
                                 png.string() + "@0.5'",
                             out);
    if (out.find("playing headless") != std::string::npos ||
        out.find("cannot open a window") != std::string::npos)
        GTEST_SKIP() << "no offscreen GL context here: " << out;
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("screenshot at"), std::string::npos) << out;
    // A PNG of the window's size: the signature, then the header's width and height.
    std::ifstream f(png, std::ios::binary);
    ASSERT_TRUE(f) << "no picture at " << png;
    std::array<unsigned char, 24> head{};
    f.read(reinterpret_cast<char*>(head.data()), head.size());
    EXPECT_EQ(head[1], 'P');
    EXPECT_EQ(head[2], 'N');
    EXPECT_EQ(head[3], 'G');
    const auto be32 = [&](int at) {
        return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
    };
    EXPECT_EQ(be32(16), 480);
    EXPECT_EQ(be32(20), 270);
    EXPECT_FALSE(std::filesystem::exists(dir / "garage.png.part"));

    // A picture that cannot be written is reported and fails the run.
    out.clear();
    const int bad = runGame("--save '" + (dir / "save.db").string() +
                                "' --window 480x270 --screenshot /proc/no-such-dir/x.png@0.2",
                            out);
    EXPECT_EQ(bad, 1) << out;
    EXPECT_NE(out.find("cannot write the screenshot '/proc/no-such-dir/x.png'"), std::string::npos) << out;
}

} // namespace
} // namespace ht
