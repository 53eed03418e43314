/*
 * Checks the parsers of the car and driver lists, then the balance of the shipped lists
 * themselves. The refusal tests start from a shipped file that is known to be accepted, break one
 * thing in a copy and look for the source name, the place and the problem in the error text. The
 * later tests load the shipped files and compare prices with what a player can earn, and tuning
 * with the bars on show. Changing shipped content can therefore fail tests here without any change
 * to the code.
 */
#include "menus/garage_content.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <numeric>
#include <sstream>

#include <nlohmann/json.hpp>

#include "menus/daily_reward.h"
#include "results/game_over_script.h"

namespace ht {
namespace {

using nlohmann::json;

// Reads the file as plain JSON without the content rules, so that a test can edit it freely before
// parsing. A missing or empty file makes json::parse throw, which fails the test.
json shipped(const std::filesystem::path& file) {
    std::ifstream in(file);
    return json::parse(in);
}

// The message a refused text gets, or "" when it is accepted.
template <class Parse> std::string refusal(Parse parse, const std::string& text, const char* source) {
    // Catches only GarageContentError. An exception of another type, such as one from the JSON
    // library, escapes and fails the test, so the parsers have to turn those into their own error.
    try {
        (void)parse(text, source);
        return "";
    } catch (const GarageContentError& e) {
        return e.what();
    }
}

TEST(GarageContent, RefusedCarFilesNameTheFileThePlaceAndTheProblem) {
    // One broken file: edit makes a single change to the parsed document, place is the path the
    // message must name and problem is a piece of its wording. For a missing or unknown key the
    // path includes that key.
    struct Case {
        const char* what;
        std::function<void(json&)> edit;
        const char* place;
        const char* problem;
    };
    // The first row removes one car and expects a refusal for fewer than 24, so it works only
    // while the shipped list holds exactly 24. Of two cars with one name, the later entry is the
    // one reported.
    const Case cases[] = {
        {"too few cars", [](json& d) { d["cars"].erase(d["cars"].size() - 1); }, "/cars", "from 24 to 41"},
        {"the first car is not free", [](json& d) { d["cars"][0]["price"] = 10; }, "/cars/0/price",
         "must cost 0"},
        {"a bar past full", [](json& d) { d["cars"][3]["bars"]["handling"] = 1.4; }, "/cars/3/bars/handling",
         "from 0 to 1"},
        {"a price as text", [](json& d) { d["cars"][5]["price"] = "cheap"; }, "/cars/5/price",
         "whole number"},
        {"a negative price", [](json& d) { d["cars"][5]["price"] = -1; }, "/cars/5/price", "from 0"},
        {"a missing stat", [](json& d) { d["cars"][7]["bars"].erase("damage"); }, "/cars/7/bars/damage",
         "missing"},
        {"a misspelt key", [](json& d) { d["cars"][2]["bars"]["topspeed"] = 0.5; }, "/cars/2/bars/topspeed",
         "unknown key"},
        {"two cars of one name", [](json& d) { d["cars"][9]["name"] = d["cars"][8]["name"]; }, "/cars/9/name",
         "earlier entry"},
        {"a bad colour", [](json& d) { d["cars"][1]["look"]["body"] = "#12345z"; }, "/cars/1/look/body",
         "colour"},
        {"an unknown body style", [](json& d) { d["cars"][4]["look"]["style"] = "tank"; },
         "/cars/4/look/style", "one of"},
        {"cars not a list", [](json& d) { d["cars"] = json::object(); }, "/cars", "must be a list"},
        {"an unknown add-on",
         [](json& d) {
             // The inner braces become a JSON list of two names and the outer ones an object with
             // the key extras. The first add-on is accepted, so the error must point at index 1.
             d["cars"][6]["look"]["shape"] = {{"extras", {"hoodScoop", "cannon"}}};
         },
         "/cars/6/look/shape/extras/1", "one of"},
        {"a nose out of range",
         [](json& d) {
             d["cars"][6]["look"]["shape"] = {{"nose", 3}};
         },
         "/cars/6/look/shape/nose", "from 0.2 to 1.5"},
        {"an unknown wing",
         [](json& d) {
             d["cars"][6]["look"]["shape"] = {{"wing", "huge"}};
         },
         "/cars/6/look/shape/wing", "one of"},
        {"a misspelt shape key",
         [](json& d) {
             d["cars"][6]["look"]["shape"] = {{"roofs", 0.1}};
         },
         "/cars/6/look/shape/roofs", "unknown key"},
    };
    const json base = shipped(defaultCarsPath());
    // The unedited file has to pass first. Otherwise the cases below could be refused for a fault
    // that was there before their edit.
    ASSERT_EQ(refusal(parseCars, base.dump(), "content/cars.json"), "");
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the edits from piling up.
        json doc = base;
        c.edit(doc);
        const std::string msg = refusal(parseCars, doc.dump(), "content/cars.json");
        // rfind from position 0 matches at the start only, so the message must begin with the
        // source name.
        EXPECT_EQ(msg.rfind("content/cars.json: ", 0), 0u) << c.what << ": " << msg;
        // The colon after the place makes the match end there: a message about /cars/0/price does
        // not satisfy a case that expects /cars.
        EXPECT_NE(msg.find(std::string(c.place) + ": "), std::string::npos) << c.what << ": " << msg;
        EXPECT_NE(msg.find(c.problem), std::string::npos) << c.what << ": " << msg;
    }
}

TEST(GarageContent, RefusedDriverFilesAndTextThatIsNotJson) {
    const json base = shipped(defaultCharactersPath());
    ASSERT_EQ(refusal(parseCharacters, base.dump(), "content/characters.json"), "");
    json six = base;
    // Removing index 6 leaves six drivers, one short of the required seven.
    six["characters"].erase(6);
    EXPECT_NE(refusal(parseCharacters, six.dump(), "d.json").find("d.json: /characters: must hold exactly 7"),
              std::string::npos);
    json paid = base;
    paid["characters"][0]["price"] = 500;
    EXPECT_NE(refusal(parseCharacters, paid.dump(), "d.json").find("/characters/0/price"), std::string::npos);
    json pattern = base;
    pattern["characters"][2]["skin"]["pattern"] = "tartan";
    EXPECT_NE(refusal(parseCharacters, pattern.dump(), "d.json").find("/characters/2/skin/pattern"),
              std::string::npos);

    const std::string broken = "{\n  \"cars\": [\n    {\"name\": \"A\",, }\n  ]\n}\n";
    const std::string msg = refusal(parseCars, broken, "c.json");
    EXPECT_NE(msg.find("c.json: line 3, column"), std::string::npos) << msg;
    EXPECT_NE(msg.find("not valid JSON"), std::string::npos) << msg;
    // Empty text, a list or null at the top and an empty car list must all be refused. The wording
    // is not checked, but an empty message would mean that the text was accepted.
    for (const char* odd : {"", "[]", "null", "{\"cars\": []}"})
        EXPECT_NE(refusal(parseCars, odd, "c.json"), "") << odd;

    // Loading from disk reports the path as the source, in the same error type as a parse failure,
    // so a caller needs one handler for both.
    try {
        (void)loadCars("/nonexistent/hangtime/cars.json");
        ADD_FAILURE() << "a missing file was accepted";
    } catch (const GarageContentError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/hangtime/cars.json: cannot be opened"),
                  std::string::npos);
    }
}

TEST(GarageContent, TheShippedPricesFitTheIncomeOfClearsAndDailyRewards) {
    const auto cars = loadCars(defaultCarsPath());
    const auto drivers = loadCharacters(defaultCharactersPath());
    const int clear = GameOverScript::kFirstClearCoins;
    const int week =
        std::accumulate(Daily_Reward1::kRewardCoins.begin(), Daily_Reward1::kRewardCoins.end(), 0);
    // Two modes of 20 levels, each first clear counted once, make 40 payouts.
    const int allClears = 2 * 20 * clear;

    // The first clear buys the next car or the next driver; later cars cost a few clears
    // each and the list rises in price as the player browses it.
    EXPECT_LE(cars[1].price, clear);
    EXPECT_LE(drivers[1].price, clear);
    // Starts at 1 because car 0 has to be free, and the comparison with the car before needs a
    // predecessor. Equal neighbours are allowed, a falling price is not.
    for (std::size_t i = 1; i < cars.size(); ++i) {
        EXPECT_GT(cars[i].price, 0) << cars[i].name;
        EXPECT_LE(cars[i].price, 4 * clear) << cars[i].name;
        EXPECT_GE(cars[i].price, cars[i - 1].price) << cars[i].name;
    }
    // Every level of both modes cleared once plus four weeks of the calendar pay for every car
    // and every driver, even without the cars the calendar itself gives away.
    long long everything = 0;
    for (const auto& c : cars)
        everything += c.price;
    for (const auto& d : drivers)
        everything += d.price;
    // Together the two bounds hold the total price of cars and drivers above 20 first clears and
    // at or below 40 plus four full weeks of rewards. Raising a price, or lowering a payout, can
    // break the upper one; the reverse can break the lower one.
    EXPECT_LE(everything, allClears + 4LL * week);
    // ... but clearing only half the levels does not.
    EXPECT_GT(everything, allClears / 2);
}

TEST(GarageContent, ThePhysicalNumbersFollowTheBars) {
    // A car that shows a higher top-speed bar is set up to go faster, so the bars never lie.
    const auto cars = loadCars(defaultCarsPath());
    // Compares every ordered pair, so the order of cars in the file does not matter. Gaps of up to
    // 0.05 are ignored: bars at 0.80 and 0.82 set no rule, while 0.80 and 0.90 require a strictly
    // higher top speed for the second car.
    for (const auto& a : cars)
        for (const auto& b : cars)
            if (a.bars.topspeed > b.bars.topspeed + 0.05f) {
                EXPECT_GT(a.tuning.topSpeedKmh, b.tuning.topSpeedKmh) << a.name << " vs " << b.name;
            }
}

} // namespace
} // namespace ht
