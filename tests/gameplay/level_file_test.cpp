/*
 * Checks the reading of level JSON: parseLevel turns text and a file path into a LevelLoad, which
 * holds a level when the text is accepted and messages when it is refused. Tests of the parser
 * take a fresh smallLevel document, change a key or two, dump it to text and parse that, so one
 * test cannot affect another. The path passed in need not exist for this, but it supplies the mode
 * and index and is quoted in the messages. The later tests go through loadLevelSet and
 * loadLevelFile with real files in a temporary folder, which they remove before checking the
 * results.
 */
#include "gameplay/level_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/core/json_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace ht {
namespace {

using nlohmann::json;

// The smallest level the checks accept: a road, a finish, two opponents.
json smallLevel() {
    // The tests below reach into this document by position, so the order of its lists matters:
    // volumes[0] is the SpeedDown and volumes[1] the finish; opponents[0] gives only a tag and a
    // start, while opponents[1] also sets maxSpeed and boost. Reordering them would make many
    // cases break something other than what they describe.
    return json::parse(R"({
      "name": "Test Strip",
      "timer": {"minutes": 0, "seconds": 45},
      "spawn": {"position": [0, 1, 0], "yaw": 0},
      "path": [[0, 0, 0], [0, 0, 100]],
      "pieces": [{"position": [0, -0.5, 50], "size": [14, 1, 120]}],
      "volumes": [
        {"tag": "SpeedDown", "position": [0, 2, 30], "size": [14, 4, 3], "speedValue": 40},
        {"tag": "FinishPlace", "position": [0, 2, 90], "size": [14, 6, 3]}
      ],
      "opponents": [
        {"tag": "AIPlayer1", "start": {"position": [-4, 1, -8]}},
        {"tag": "AIPlayer2", "start": {"position": [4, 1, -8], "rotation": [0, 5, 0]}, "maxSpeed": 90, "boost": true}
      ]
    })");
}

// Only the name counts for parseLevel, which is handed the text separately. Messages are expected
// to begin with this exact path followed by a colon and a space.
const std::string kFile = "content/levels/ramps_03.json";

TEST(LevelFile, SmallLevelIsReadWithItsDefaults) {
    // The JSON holds neither mode nor index; both come from the file name. Here "stunts" gives
    // mode 1 and "07" gives index 7.
    const LevelLoad load = parseLevel(smallLevel().dump(), "content/levels/stunts_07.json");
    // Reported before the assertion below, so that a refused level shows its reasons and not just
    // a missing level.
    for (const auto& e : load.errors)
        ADD_FAILURE() << e;
    ASSERT_TRUE(load.level);
    const LevelData& l = *load.level;
    EXPECT_EQ(l.mode, 1);
    EXPECT_EQ(l.index, 7);
    EXPECT_EQ(l.name, "Test Strip");
    EXPECT_EQ(l.minutes, 0);
    EXPECT_EQ(l.seconds, 45);
    EXPECT_FALSE(l.skySpeed);
    ASSERT_EQ(l.pieces.size(), 1u);
    // The piece names no shape, and a piece without one is a box.
    EXPECT_EQ(l.pieces[0].kind, LevelPiece::Kind::Box);
    ASSERT_NE(l.finish(), nullptr);
    EXPECT_EQ(l.volumes[0].speedValue, 40);
    ASSERT_NE(l.opponent("AIPlayer1"), nullptr);
    // AIPlayer1 leaves out maxSpeed and boost, so these are the defaults: 60 and no boost.
    EXPECT_FLOAT_EQ(l.opponent("AIPlayer1")->maxSpeed, 60);
    EXPECT_FALSE(l.opponent("AIPlayer1")->boost);
    EXPECT_TRUE(l.opponent("AIPlayer1")->path.empty()); // drives the level's line
    // The rotation is written as [0, 5, 0] in x, y, z order, so the middle number is the turn
    // about the vertical axis.
    EXPECT_FLOAT_EQ(l.opponent("AIPlayer2")->start.rotation.y, 5);
    EXPECT_TRUE(l.opponent("AIPlayer2")->boost);
}

// Each case breaks one thing; the file is refused whole, and the message names the file, the
// place and the problem.
TEST(LevelFile, EveryProblemIsRefusedWithFilePlaceAndProblem) {
    // The place is the path of keys and list positions down to the fault, and the problem is a
    // fragment of the message. Neither is the full wording, so a message can be reworded around
    // them.
    struct Case {
        const char* what;
        std::function<void(json&)> breakIt;
        const char* place;
        const char* problem;
    };
    // The first two columns are a label for failure output and the change made to a good level;
    // the last two must both appear in one message.
    const Case cases[] = {
        {"misspelt key", [](json& j) { j["volume"] = json::array(); }, "/volume:", "unknown key"},
        {"no timer", [](json& j) { j.erase("timer"); }, "/timer:", "missing"},
        {"0:0 countdown",
         [](json& j) {
             // A braced list of pairs that each start with a text becomes a JSON object. Each
             // number here is allowed by itself; it is the total of zero that is refused, so the
             // place is the timer and not one of its keys.
             j["timer"] = {{"minutes", 0}, {"seconds", 0}};
         },
         "/timer:", "above 0:0"},
        {"fractional seconds", [](json& j) { j["timer"]["seconds"] = 12.5; },
         "/timer/seconds:", "whole number"},
        {"61 seconds", [](json& j) { j["timer"]["seconds"] = 61; }, "/timer/seconds:", "0 to 60"},
        {"negative minutes", [](json& j) { j["timer"]["minutes"] = -1; }, "/timer/minutes:", "0 or more"},
        {"short spawn position",
         [](json& j) {
             // Plain numbers in braces become a JSON array, here one number short of a position.
             j["spawn"]["position"] = {0, 1};
         },
         "/spawn/position:", "3 numbers"},
        {"yaw and rotation",
         [](json& j) {
             // The small level's spawn already has a yaw, so adding a rotation gives both. Even a
             // rotation of all zeros counts as given.
             j["spawn"]["rotation"] = {0, 0, 0};
         },
         "/spawn:", "not both"},
        {"one-point path",
         [](json& j) {
             j["path"] = {{0, 0, 0}};
         },
         "/path:", "at least 2"},
        {"text in a point", [](json& j) { j["path"][1][2] = "far"; }, "/path/1/2:", "expected a number"},
        {"no pieces", [](json& j) { j["pieces"] = json::array(); }, "/pieces:", "at least one"},
        {"flat piece", [](json& j) { j["pieces"][0]["size"][1] = 0; }, "/pieces/0/size:", "above 0"},
        {"unknown shape", [](json& j) { j["pieces"][0]["shape"] = "torus"; },
         "/pieces/0/shape:", "kicker, launch"},
        // stunt kit pieces: each refusal names the piece and the number at fault
        {"bank that does not turn", [](json& j) { j["pieces"][0]["shape"] = "bank"; },
         "/pieces/0/angle:", "not 0"},
        {"bank tighter than its width",
         [](json& j) {
             // Replaces the whole piece instead of updating it, so the position has to be given
             // again along with the size and shape.
             j["pieces"][0] = {
                 {"shape", "bank"}, {"position", {0, 0, 0}}, {"size", {14, 1, 10}}, {"angle", 90}};
         },
         "/pieces/0/size:", "tighter than its own width"},
        {"bank tilted past 60",
         [](json& j) {
             // A bank must have an angle other than 0, so 10 is supplied to leave the tilt of 75
             // as the thing at fault.
             j["pieces"][0].update({{"shape", "bank"}, {"angle", 10}, {"bank", 75}});
         },
         "/pieces/0/bank:", "-60 to 60"},
        {"loop too small",
         [](json& j) {
             j["pieces"][0].update({{"shape", "loop"}, {"size", {8, 4, 4}}});
         },
         "/pieces/0/size:", "diameter"},
        {"loop that runs into itself",
         [](json& j) {
             // The loop is now 18 across, unlike the too small one above, which leaves the
             // sideways offset as the fault: 4 is less than the loop's width of 8.
             j["pieces"][0].update({{"shape", "loop"}, {"size", {8, 18, 18}}, {"offset", 4}});
         },
         "/pieces/0/offset:", "clear the way in"},
        {"half-pipe without a floor",
         [](json& j) {
             j["pieces"][0].update({{"shape", "halfpipe"}, {"size", {8, 4, 30}}});
         },
         "/pieces/0/size:", "flat floor"},
        {"quarter-pipe higher than its radius",
         [](json& j) {
             // A size is width, height, length, so this one is 9 high but only 6 long.
             j["pieces"][0].update({{"shape", "quarterpipe"}, {"size", {8, 9, 6}}});
         },
         "/pieces/0/size:", "no higher than its length"},
        {"ring thicker than its opening",
         [](json& j) {
             j["pieces"][0].update({{"shape", "ring"}, {"size", {0.6, 1.4, 160}}});
         },
         "/pieces/0/size:", "needs an opening"},
        {"a still hammer's period",
         [](json& j) {
             // A period of 0 lies under the lower limit of 0.5, so it is refused and not taken to
             // mean a hammer that stands still.
             j["pieces"][0].update({{"shape", "hammer"}, {"period", 0}});
         },
         "/pieces/0/period:", "0.5 to 600"},
        {"a hammer swung over the top",
         [](json& j) {
             j["pieces"][0].update({{"shape", "hammer"}, {"travel", 200}});
         },
         "/pieces/0/travel:", "0 to 170 degrees"},
        {"a period on a box", [](json& j) { j["pieces"][0]["period"] = 3; },
         "/pieces/0/period:", "takes no period"},
        {"a bank angle on a kicker",
         [](json& j) {
             j["pieces"][0].update({{"shape", "kicker"}, {"angle", 3}});
         },
         "/pieces/0/angle:", "takes no angle"},
        {"a phase as text",
         [](json& j) {
             j["pieces"][0].update({{"shape", "lift"}, {"phase", "late"}});
         },
         "/pieces/0/phase:", "expected a number"},
        {"unknown theme", [](json& j) { j["theme"] = "moon"; }, "/theme:", "canyon"},
        {"colour past 1",
         [](json& j) {
             // The place ends in the position of the component at fault, 0 for the first one, and
             // not just in the name of the colour.
             j["pieces"][0]["colour"] = {1.5, 0, 0};
         },
         "/pieces/0/colour/0:", "0 to 1"},
        {"huge number", [](json& j) { j["pieces"][0]["position"][0] = 1e12; },
         "/pieces/0/position/0:", "out of range"},
        {"unknown volume tag", [](json& j) { j["volumes"][0]["tag"] = "Lava"; },
         "/volumes/0/tag:", "unknown volume tag"},
        {"speed-down without a limit", [](json& j) { j["volumes"][0].erase("speedValue"); },
         "/volumes/0/speedValue:", "missing"},
        {"fractional limit", [](json& j) { j["volumes"][0]["speedValue"] = 40.5; },
         "/volumes/0/speedValue:", "whole"},
        {"limit on a finish", [](json& j) { j["volumes"][1]["speedValue"] = 40; },
         "/volumes/1/speedValue:", "only a SpeedDown"},
        {"no finish", [](json& j) { j["volumes"].erase(1); }, "/volumes:", "exactly one FinishPlace"},
        {"two finishes", [](json& j) { j["volumes"].push_back(j["volumes"][1]); },
         "/volumes:", "exactly one FinishPlace"},
        {"one opponent", [](json& j) { j["opponents"].erase(1); }, "/opponents:", "or none"},
        {"twice AIPlayer1", [](json& j) { j["opponents"][1]["tag"] = "AIPlayer1"; },
         "/opponents:", "only once"},
        {"player as opponent", [](json& j) { j["opponents"][0]["tag"] = "Player"; },
         "/opponents/0/tag:", "expected"},
        {"no start", [](json& j) { j["opponents"][0].erase("start"); }, "/opponents/0/start:", "missing"},
        {"zero speed", [](json& j) { j["opponents"][0]["maxSpeed"] = 0; },
         "/opponents/0/maxSpeed:", "above 0"},
        {"boost as a number", [](json& j) { j["opponents"][0]["boost"] = 1; },
         "/opponents/0/boost:", "true or false"},
        {"start and grid",
         [](json& j) {
             // The start from the small level is still there, so the opponent now has both. The
             // fault belongs to the opponent as a whole, which is why the place stops at its list
             // position.
             j["opponents"][0]["grid"] = {{"ahead", 0}};
         },
         "/opponents/0:", "either start or grid"},
        {"grid far off",
         [](json& j) {
             // The start has to go first; otherwise the opponent would have both a start and a
             // grid, which is a different refusal.
             j["opponents"][0].erase("start");
             j["opponents"][0]["grid"] = {{"ahead", 500}};
         },
         "/opponents/0/grid/ahead:", "from -200 to 200"},
        {"grid with a typo",
         [](json& j) {
             j["opponents"][0].erase("start");
             // There is no key for a place behind the spawn. The range of -200 to 200 lets "ahead"
             // be negative instead.
             j["opponents"][0]["grid"] = {{"behind", 5}};
         },
         "/opponents/0/grid/behind:", "unknown key"},
        {"pace of 0", [](json& j) { j["opponents"][0]["pace"] = 0; }, "/opponents/0/pace:", "from 0.5 to 2"},
        {"pace as text", [](json& j) { j["opponents"][0]["pace"] = "quick"; },
         "/opponents/0/pace:", "expected a number"},
        {"car stat past 1",
         [](json& j) {
             j["opponents"][1]["car"] = {{"topSpeed", 1.5}};
         },
         "/opponents/1/car/topSpeed:", "from 0 to 1"},
        {"car as a number", [](json& j) { j["opponents"][1]["car"] = 3; },
         "/opponents/1/car:", "expected an object"},
        {"catch-up too strong",
         [](json& j) {
             j["rivals"] = {{"catchUp", 0.5}};
         },
         "/rivals/catchUp:", "from 0 to 0.15"},
        {"rivals with a typo",
         [](json& j) {
             j["rivals"] = {{"pace", 1}};
         },
         "/rivals/pace:", "unknown key"},
        {"sky without speed", [](json& j) { j["sky"] = json::object(); }, "/sky/speed:", "missing"},
        {"unknown theme", [](json& j) { j["theme"] = "jungle"; },
         "/theme:", "expected one of canyon, desert"},
        {"theme as a number", [](json& j) { j["theme"] = 3; }, "/theme:", "found a number"},
        {"theme in capitals", [](json& j) { j["theme"] = "City"; }, "/theme:", "found \"City\""},
        {"a list at the top", [](json& j) { j = json::array(); }, "/:", "expected an object"},
        {"a path past the bound",
         [](json& j) {
             // One more than the bound is the smallest count that must be refused. The message
             // quotes 10000, so this path has 10001 points.
             j["path"] = json(std::vector<json>(kMaxLevelPathPoints + 1, json{0, 0, 0}));
         },
         "/path:", "more than the 10000 a path may have"},
        {"an opponent's path past the bound",
         [](json& j) {
             j["opponents"][0]["path"] = json(std::vector<json>(kMaxLevelPathPoints + 1, json{0, 0, 0}));
         },
         "/opponents/0/path:", "more than the 10000"},
        {"pieces past the bound",
         [](json& j) { j["pieces"] = json(std::vector<json>(kMaxLevelPieces + 1, j["pieces"][0])); },
         "/pieces:", "more than the 5000 a level may have"},
        {"volumes past the bound",
         [](json& j) { j["volumes"] = json(std::vector<json>(kMaxLevelVolumes + 1, j["volumes"][1])); },
         "/volumes:", "more than the 2000 a level may have"},
        {"opponents past the bound",
         [](json& j) {
             // Copied before the list is overwritten below. The tag is changed because AIPlayer1
             // may be given only once, and 17 copies of it would break that rule too.
             json boost = j["opponents"][0];
             boost["tag"] = "AIPlayer";
             j["opponents"] = json(std::vector<json>(kMaxLevelOpponents + 1, boost));
         },
         "/opponents:", "more than the 16 a level may have"},
    };
    for (const Case& c : cases) {
        // A new document for each case, so that changes do not add up from one case to the next.
        json doc = smallLevel();
        c.breakIt(doc);
        const LevelLoad load = parseLevel(doc.dump(), kFile);
        EXPECT_FALSE(load.level) << c.what;
        bool found = false;
        // One message must satisfy all three conditions; a file name in one and the problem in
        // another do not count. Searching backwards from position 0 matches only at the start of
        // the message. The colon that ends each place stops a deeper one from matching: "/timer:"
        // is not found in "/timer/seconds:". Further messages are allowed, since one change can
        // break several rules.
        for (const auto& e : load.errors)
            found = found || (e.rfind(kFile + ": ", 0) == 0 && e.find(c.place) != std::string::npos &&
                              e.find(c.problem) != std::string::npos);
        EXPECT_TRUE(found) << c.what << ": no message with " << c.place << " and \"" << c.problem << "\" in\n"
                           << (load.errors.empty() ? std::string("(none)") : load.errors.front());
    }
}

TEST(LevelFile, RivalsOnTheGridStandBesideTheSpawnWithTheirPaceAndCar) {
    json doc = smallLevel();
    doc["spawn"] = {{"position", {10, 5, 20}}, {"yaw", 90}}; // facing +X: its right is -Z
    // A start and a grid exclude each other, so the start is removed before the grid is added.
    doc["opponents"][0].erase("start");
    doc["opponents"][0]["grid"] = {{"ahead", 6}, {"side", -4}};
    doc["opponents"][0]["pace"] = 1.25;
    doc["opponents"][0]["car"] = {{"topSpeed", 0.9}};
    doc["rivals"] = {{"catchUp", 0.1}};
    const LevelLoad load = parseLevel(doc.dump(), kFile);
    for (const auto& e : load.errors)
        ADD_FAILURE() << e;
    ASSERT_TRUE(load.level);
    const LevelOpponent& a = *load.level->opponent("AIPlayer1");
    // With the spawn at (10, 5, 20) facing +X, 6 ahead gives x = 10 + 6 = 16. The right is -Z, so
    // a side of -4 is 4 to the left, towards +Z: z = 20 + 4 = 24. The height stays that of the
    // spawn.
    EXPECT_NEAR(a.start.position.x, 16, 1e-4);
    EXPECT_NEAR(a.start.position.y, 5, 1e-4);
    EXPECT_NEAR(a.start.position.z, 24, 1e-4);
    // A rival on the grid also takes over the spawn's heading.
    EXPECT_FLOAT_EQ(a.start.rotation.y, 90);
    EXPECT_FLOAT_EQ(a.pace, 1.25f);
    EXPECT_FLOAT_EQ(a.car.topSpeed, 0.9f);
    EXPECT_FLOAT_EQ(a.car.acceleration, 0.5f); // the rest keep their defaults
    EXPECT_FLOAT_EQ(load.level->rivals.catchUp, 0.1f);
    // Without the new keys: pace 1, the middle car, the default catch-up.
    const LevelLoad plain = parseLevel(smallLevel().dump(), kFile);
    ASSERT_TRUE(plain.level);
    EXPECT_FLOAT_EQ(plain.level->opponent("AIPlayer2")->pace, 1.0f);
    EXPECT_FLOAT_EQ(plain.level->opponent("AIPlayer2")->car.topSpeed, 0.5f);
    // Compared with a default-built LevelRivals, so the default can be tuned without touching this
    // test.
    EXPECT_FLOAT_EQ(plain.level->rivals.catchUp, LevelRivals{}.catchUp);
}

// The parser alone would keep the last of two equal keys without a word.
TEST(LevelFile, AKeyGivenTwiceIsRefusedWithItsPlace) {
    // Written as raw text because a json value cannot hold the same key twice. The column is that
    // of the repeated key's closing quote: on the second line of the first text, a space, the
    // opening quote and the five letters of timer fill columns 1 to 7, so the quote is at 8. In
    // the third, "~1" is the JSON Pointer escape for a slash within a key.
    const struct {
        const char* text;
        const char* place;
    } cases[] = {
        {"{\"timer\": {\"minutes\": 1, \"seconds\": 0},\n \"timer\": {\"minutes\": 2, \"seconds\": 0}}",
         "line 2, column 8: /timer: the key \"timer\""},
        {"{\"pieces\": [{\"size\": [1, 1, 1]}, {\"size\": [1, 1, 1],\n  \"size\": [2, 2, 2]}]}",
         "line 2, column 8: /pieces/1/size: the key \"size\""},
        {"{\"a/b\": {\"x\": [0, {\"k\": 1, \"k\": 2}]}}", "/a~1b/x/1/k: the key \"k\""},
    };
    for (const auto& c : cases) {
        const LevelLoad load = parseLevel(c.text, kFile);
        ASSERT_FALSE(load.level) << c.text;
        // These texts also lack most of what a level needs, yet exactly one message is expected: a
        // repeated key ends the reading before the content is checked.
        ASSERT_EQ(load.errors.size(), 1u) << c.text;
        EXPECT_NE(load.errors[0].find(kFile + ": "), std::string::npos) << load.errors[0];
        EXPECT_NE(load.errors[0].find(c.place), std::string::npos) << load.errors[0];
        EXPECT_NE(load.errors[0].find("is given twice in one object"), std::string::npos) << load.errors[0];
    }
    // Equal keys in different objects are no repeat.
    json doc = smallLevel();
    // The small level uses "position", "size" and "tag" in several objects, so it would be refused
    // if keys were compared across the whole document.
    EXPECT_TRUE(parseLevel(doc.dump(), kFile).level);
}

TEST(LevelFile, TextThatIsNotJsonNamesLineAndColumn) {
    // The second comma in a row, on the second line, is the syntax error. Only the line is pinned
    // down; the column may be any.
    const LevelLoad load = parseLevel("{\n  \"timer\": {\"minutes\": 1,,\n}", kFile);
    ASSERT_FALSE(load.level);
    ASSERT_EQ(load.errors.size(), 1u);
    EXPECT_NE(load.errors[0].find(kFile + ": line 2, column"), std::string::npos) << load.errors[0];
    EXPECT_NE(load.errors[0].find("not valid JSON"), std::string::npos) << load.errors[0];
}

TEST(LevelFile, SeveralProblemsAreAllReported) {
    json doc = smallLevel();
    doc["pieces"][0]["size"] = {0, 1, 1};
    doc["volumes"][0]["size"] = "big";
    doc["opponents"][0]["maxSpeed"] = "fast";
    const LevelLoad load = parseLevel(doc.dump(), kFile);
    EXPECT_FALSE(load.level);
    // Three faults in three different lists give three messages: a fault neither ends the check
    // nor sets off a second message about itself.
    EXPECT_EQ(load.errors.size(), 3u);
}

TEST(LevelFile, LevelIndexPastTheLastIsRefused) {
    // The content is good; the index of 20 taken from the file name is the only ground for
    // refusal.
    const LevelLoad load = parseLevel(smallLevel().dump(), "content/levels/ramps_20.json");
    EXPECT_FALSE(load.level);
    ASSERT_FALSE(load.errors.empty());
    EXPECT_NE(load.errors[0].find("past the last level"), std::string::npos) << load.errors[0];
}

// A folder with ramps 0 and 2 (1 refused) and no stunts: the set reports the refused file and
// every index of Ramps plays a level.
TEST(LevelFile, SetFillsGapsWithTheLastLevelOfTheMode) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("ht_levels_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so it is closed and its text written out by the end of the
    // statement, before the folder is read.
    auto write = [&](const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; };
    write("ramps_00.json", smallLevel().dump());
    // Valid JSON, but without any of the keys a level must have.
    write("ramps_01.json", "{}");
    write("ramps_02.json", smallLevel().dump());
    const LevelSet set = loadLevelSet(dir);
    std::filesystem::remove_all(dir);

    // Counts the levels that were accepted, not the highest index: 0 and 2 make two.
    EXPECT_EQ(set.count(0), 2);
    EXPECT_EQ(set.count(1), 0);
    ASSERT_FALSE(set.errors.empty());
    EXPECT_NE(set.errors[0].find("ramps_01.json"), std::string::npos) << set.errors[0];
    struct Case {
        int mode, k, plays; // -1: nothing to play
    } cases[] = {{0, 0, 0}, {0, 1, 2}, {0, 2, 2}, {0, 19, 2}, {0, 25, 2}, {0, -1, 2}, {1, 0, -1}};
    for (const auto& c : cases) {
        const LevelData* l = set.playable(c.mode, c.k);
        EXPECT_EQ(l ? l->index : -1, c.plays) << c.mode << "/" << c.k;
    }
}

TEST(LevelFile, AFileThatIsNoFileOrTooBigIsRefusedUnread) {
    const auto dir = std::filesystem::temp_directory_path() / ("ht_levelsize_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto big = dir / "ramps_00.json";
    {
        // The inner block closes the stream, so the file has its full size on disk before it is
        // loaded.
        std::ofstream out(big);
        // Spaces after the document are valid JSON, so the size alone can be the reason for
        // refusal. The padding by itself fills the limit, and the level text in front of it goes
        // over.
        out << smallLevel().dump() << std::string(kMaxContentFileBytes, ' ');
    }
    const auto pipe = dir / "ramps_01.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const LevelLoad tooBig = loadLevelFile(big);
    const LevelLoad fifo = loadLevelFile(pipe); // would wait for a writer forever if opened
    std::filesystem::remove_all(dir);
    EXPECT_FALSE(tooBig.level);
    ASSERT_EQ(tooBig.errors.size(), 1u);
    // A result of 0 means that the message starts with the full path.
    EXPECT_EQ(tooBig.errors[0].rfind(big.string() + ": is ", 0), 0u) << tooBig.errors[0];
    EXPECT_NE(tooBig.errors[0].find("more than the 4194304 a content file may have"), std::string::npos)
        << tooBig.errors[0];
    EXPECT_FALSE(fifo.level);
    ASSERT_EQ(fifo.errors.size(), 1u);
    // The whole message is compared here, since it contains no measured value such as a size.
    EXPECT_EQ(fifo.errors[0], pipe.string() + ": is not a regular file");
}

// A missing file comes back as an ordinary LevelLoad with one message, so callers handle it like
// any other refused level.
TEST(LevelFile, MissingFileIsReportedNotThrown) {
    const LevelLoad load = loadLevelFile("/nonexistent/ramps_00.json");
    EXPECT_FALSE(load.level);
    ASSERT_EQ(load.errors.size(), 1u);
    EXPECT_NE(load.errors[0].find("cannot be opened"), std::string::npos);
}

} // namespace
} // namespace ht
