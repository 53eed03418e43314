/*
 * Checks parseCommandLine by handing it argument lists and reading back the result, which holds
 * the options and an optional error line. Tests of accepted input make sure no error is set before
 * they look at the options. Refused input goes through a table: each BadCase pairs an argument
 * list with a piece of text, and one parameterised test looks for that text in the error.
 * framesFor is checked alongside, as the frame count is what limits --seconds.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace ht {
namespace {

// Flags and options with values are mixed in one list, so a flag that wrongly took the next
// argument would show: --log is followed by --scene, which must still get "Game Over". --frames
// stands without --seconds, as the two together are refused.
TEST(CommandLine, ParsesEveryOption) {
    auto r = parseCommandLine({"--headless", "--frames",
                               "120",        "--save",
                               "/tmp/x.db",  "--seed",
                               "7",          "--log",
                               "--scene",    "Game Over",
                               "--press",    "Play@Button@2.5",
                               "--set",      "TotalCoins=500",
                               "--set",      "gamesound=0.5",
                               "--dump",     "--ads",
                               "backup",     "--autoplay",
                               "--runs",     "3"});
    ASSERT_FALSE(r.error) << *r.error;
    const CommandLine& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120);
    EXPECT_EQ(o.save, "/tmp/x.db");
    EXPECT_EQ(o.seed, 7u);
    EXPECT_TRUE(o.log);
    EXPECT_EQ(o.scene, "Game Over");
    // ASSERT ends the test on a wrong count; with EXPECT the indexing below could read past the
    // end of the vector.
    ASSERT_EQ(o.presses.size(), 1u);
    EXPECT_EQ(o.presses[0].button, "Play@Button"); // the last @ separates the time
    EXPECT_FLOAT_EQ(o.presses[0].seconds, 2.5f);
    ASSERT_EQ(o.sets.size(), 2u);
    // The type is tested along with the value, since std::get throws when the variant holds
    // another type: "500" must be stored as a 32-bit integer and "0.5" as a float.
    EXPECT_EQ(std::get<std::int32_t>(o.sets[0].value), 500);
    EXPECT_FLOAT_EQ(std::get<float>(o.sets[1].value), 0.5f);
    EXPECT_TRUE(o.dump);
    EXPECT_EQ(o.ads, AdsMode::Backup);
    EXPECT_TRUE(o.autoplay);
    EXPECT_EQ(o.runs, 3);
}

// Levels are typed from 1 and stored from 0, so "Stunts:20" becomes mode 1, level 19. The mode may
// be a name, capitalised or not, or its stored number: "0:12" is mode 0, level 11.
TEST(CommandLine, ReplayNamesALevelAsTheLevelScreenNumbersIt) {
    const struct {
        const char* arg;
        int mode, level;
        bool author = false;
    } cases[] = {{"ramps:1", 0, 0}, {"Stunts:20", 1, 19},           {"1:4", 1, 3},
                 {"0:12", 0, 11},   {"ramps:4:author", 0, 3, true}, {"1:20:author", 1, 19, true}};
    for (const auto& c : cases) {
        auto r = parseCommandLine({"--replay", c.arg});
        ASSERT_FALSE(r.error) << *r.error;
        ASSERT_TRUE(r.options.replay) << c.arg;
        EXPECT_EQ(r.options.replay->mode, c.mode) << c.arg;
        EXPECT_EQ(r.options.replay->level, c.level) << c.arg;
        EXPECT_EQ(r.options.replay->author, c.author) << c.arg;
        EXPECT_TRUE(r.options.headless) << "it plays headless";
    }
    auto listed = parseCommandLine({"--records"});
    ASSERT_FALSE(listed.error);
    EXPECT_TRUE(listed.options.records);
}

TEST(CommandLine, DefaultsWithNoArguments) {
    auto r = parseCommandLine({});
    ASSERT_FALSE(r.error);
    EXPECT_FALSE(r.options.headless);
    // Left empty rather than zero, so a run with no length given can be told from one of zero
    // seconds.
    EXPECT_FALSE(r.options.seconds);
    EXPECT_EQ(r.options.seed, 1u);
    EXPECT_EQ(r.options.runs, 1);
}

// One row of the error table. The text in mentions is matched as a substring, so the rest of a
// message can be reworded without touching its row.
struct BadCase {
    std::vector<std::string> args;
    std::string mentions; // the error line must name what is wrong
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadCase. With it a failing case prints its arguments instead of the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) {
    for (const auto& a : c.args)
        *os << a << ' ';
}

// At 60 frames a second, 1.4e17 seconds make 8.4e18 frames, still under the signed 64-bit limit of
// about 9.22e18. The 3e18 seconds in the error table would need 1.8e20.
TEST(CommandLine, SecondsUpToTheLargestFrameCountAreAccepted) {
    auto r = parseCommandLine({"--seconds", "1.4e17"});
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_GT(framesFor(*r.options.seconds), 8'000'000'000'000'000'000LL);
    EXPECT_EQ(framesFor(1.5), 90);
}

// A fall has a single moment and a brake has a span: "brake@3-4.5" gives start 3 and end 4.5. The
// mistakes keep the order in which they were typed.
TEST(CommandLine, SkillAndMistakesForTheAutopilot) {
    auto r = parseCommandLine(
        {"--headless", "--skill", "0.6", "--mistake", "fall@12.5", "--mistake", "brake@3-4.5"});
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_FLOAT_EQ(*r.options.skill, 0.6f);
    ASSERT_EQ(r.options.mistakes.size(), 2u);
    EXPECT_EQ(r.options.mistakes[0].kind, AutopilotMistake::Kind::Fall);
    EXPECT_FLOAT_EQ(r.options.mistakes[0].start, 12.5f);
    EXPECT_EQ(r.options.mistakes[1].kind, AutopilotMistake::Kind::Brake);
    EXPECT_FLOAT_EQ(r.options.mistakes[1].start, 3);
    EXPECT_FLOAT_EQ(r.options.mistakes[1].end, 4.5f);
    // The ends of the range, and the autoplay and the window's autopilot take them too.
    for (auto args : {std::vector<std::string>{"--autoplay", "--skill", "0"},
                      std::vector<std::string>{"--autopilot", "--skill", "1", "--mistake", "fall@0"}})
        EXPECT_FALSE(parseCommandLine(args).error) << args[0];
    EXPECT_FALSE(parseCommandLine({"--headless"}).options.skill); // none given: the plain autopilot
}

class CommandLineErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(CommandLineErrors, OneClearLine) {
    auto r = parseCommandLine(GetParam().args);
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->find(GetParam().mentions), std::string::npos) << *r.error;
    EXPECT_EQ(r.error->find('\n'), std::string::npos);
}

// Some rows are well formed but out of bounds: 99999999999 exceeds the 32-bit maximum of
// 2147483647, and levels 0 and 21 sit just outside 1 to 20. Comparisons with "nan" are false, so a
// check for "below 0 or above 1" alone would let it through. Other rows test combinations, such as
// a valid --skill 0.5 with no mode to use it. Cases are named by index, which keeps the names
// unique and within the letters, digits and underscores GoogleTest allows; a row added in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineErrors,
    ::testing::Values(BadCase{{"--bogus"}, "--bogus"}, BadCase{{"--seconds"}, "--seconds"},
                      BadCase{{"--seconds", "abc"}, "abc"}, BadCase{{"--seconds", "-1"}, "-1"},
                      BadCase{{"--seconds", "3e18"}, "more frames than a run can count"},
                      BadCase{{"--frames", "1.5"}, "1.5"}, BadCase{{"--scene", "Nowhere"}, "Nowhere"},
                      BadCase{{"--press", "Play"}, "NAME@SECONDS"}, BadCase{{"--press", "Play@soon"}, "soon"},
                      BadCase{{"--set", "=5"}, "KEY=VALUE"}, BadCase{{"--set", "Coins=lots"}, "lots"},
                      BadCase{{"--set", "Coins=99999999999"}, "32-bit"}, BadCase{{"--ads", "maybe"}, "maybe"},
                      BadCase{{"--runs", "0"}, "--runs"}, BadCase{{"--runs-per-day", "0"}, "--runs-per-day"},
                      BadCase{{"--seed", "x"}, "--seed"},
                      BadCase{{"--seconds", "1", "--frames", "2"}, "together"}, BadCase{{"--save"}, "--save"},
                      BadCase{{"--replay"}, "MODE:LEVEL"}, BadCase{{"--replay", "drift:3"}, "drift:3"},
                      BadCase{{"--replay", "ramps"}, "LEVEL"}, BadCase{{"--replay", "ramps:0"}, "1 to 20"},
                      BadCase{{"--replay", "stunts:21"}, "1 to 20"},
                      BadCase{{"--replay", "ramps:4:ghost"}, "ramps:4:ghost"},
                      BadCase{{"--replay", ":author"}, ":author"},
                      BadCase{{"--records", "--replay", "ramps:1"}, "together"},
                      BadCase{{"--headless", "--skill"}, "0 to 1"},
                      BadCase{{"--headless", "--skill", "1.5"}, "'1.5' is not a number from 0 to 1"},
                      BadCase{{"--headless", "--skill", "-0.1"}, "'-0.1'"},
                      BadCase{{"--headless", "--skill", "good"}, "'good'"},
                      BadCase{{"--headless", "--skill", "nan"}, "'nan'"},
                      BadCase{{"--headless", "--mistake"}, "fall@SECONDS or brake@START-END"},
                      BadCase{{"--headless", "--mistake", "fall"}, "'fall' is not fall@SECONDS"},
                      BadCase{{"--headless", "--mistake", "fall@soon"}, "'soon' in 'fall@soon'"},
                      BadCase{{"--headless", "--mistake", "fall@-2"}, "'-2' in 'fall@-2'"},
                      BadCase{{"--headless", "--mistake", "fall@4000"}, "0 to 3600"},
                      BadCase{{"--headless", "--mistake", "brake@3"}, "'3' in 'brake@3' is not START-END"},
                      BadCase{{"--headless", "--mistake", "brake@5-2"}, "ends before it starts"},
                      BadCase{{"--headless", "--mistake", "brake@2-x"}, "'2-x'"},
                      BadCase{{"--headless", "--mistake", "spin@3"}, "'spin' in 'spin@3' is not a mistake"},
                      BadCase{{"--headless", "--skill", "0.5", "--hold", "Brake@1-2"}, "--hold switches off"},
                      BadCase{{"--skill", "0.5"}, "add --headless, --autoplay or --autopilot"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return "case" + std::to_string(info.index); });

} // namespace
} // namespace ht
