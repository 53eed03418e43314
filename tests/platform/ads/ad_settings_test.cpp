/*
 * Checks the reading of ad settings from JSON, both from the build's own file and from texts held
 * here. One complete text serves as the base: a test parses it unchanged, and a table of cases
 * alters it at one place each and expects the parse to throw. Failures arrive as AdsSettingsError,
 * whose message starts with the file name passed in, so a text parsed from memory still needs a
 * name. Loading by path reports an unopenable file through the same error type.
 */
#include "platform/ads/ad_settings.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

namespace ht {
namespace {

// The smallest details matter to the tests: videoSkippableAfter is 0 while
// interstitialSkippableAfter is null, and rewardedVideo leaves skippableAfter out altogether.
// Every case in the error table starts from this text, so it must stay acceptable as it stands.
const char* kGood = R"({
  "seed": 3,
  "primary": {
    "appId": "app", "interstitialAdUnitId": "inter", "rewardedAdUnitId": "reward",
    "fillRate": 0.5, "loadLatency": 1, "videoLength": 20, "interstitialLength": 4,
    "videoSkippableAfter": 0, "interstitialSkippableAfter": null,
    "reward": {"type": "coins", "amount": 2}
  },
  "backup": {
    "gameId": "123", "fillRate": 1, "readyDelay": 2,
    "placements": {"video": {"length": 10, "skippableAfter": 5}, "rewardedVideo": {"length": 25}}
  }
})";

TEST(AdsSettings, TheBuildsFileLoads) {
    AdsSettings s = loadAdsSettings(defaultAdsSettingsPath());
    // The identifiers exist only in the file: without it every one of them is empty.
    EXPECT_FALSE(s.primary.appId.empty());
    EXPECT_FALSE(s.primary.interstitialAdUnitId.empty());
    EXPECT_FALSE(s.primary.rewardedAdUnitId.empty());
    EXPECT_FALSE(s.backup.gameId.empty());
    // Default settings are the baseline: if identifiers had built-in values, the checks above
    // would pass even when nothing was read from the file.
    const AdsSettings none;
    EXPECT_TRUE(none.primary.appId.empty() && none.primary.interstitialAdUnitId.empty() &&
                none.primary.rewardedAdUnitId.empty() && none.backup.gameId.empty());
    EXPECT_NE(s.placement("video"), nullptr);
    EXPECT_NE(s.placement("rewardedVideo"), nullptr);
}

TEST(AdsSettings, AGoodTextIsReadWhole) {
    AdsSettings s = parseAdsSettings(kGood, "ads.json");
    EXPECT_EQ(s.seed, 3u);
    EXPECT_EQ(s.primary.rewardedAdUnitId, "reward");
    EXPECT_DOUBLE_EQ(s.primary.fillRate, 0.5);
    // Zero is a value that is present, unlike the null on the next line, which reads as no value
    // at all.
    EXPECT_EQ(s.primary.videoSkippableAfter, 0.0);
    EXPECT_FALSE(s.primary.interstitialSkippableAfter);
    EXPECT_EQ(s.primary.rewardType, "coins");
    ASSERT_EQ(s.backup.placements.size(), 2u);
    ASSERT_NE(s.placement("rewardedVideo"), nullptr);
    EXPECT_FALSE(s.placement("rewardedVideo")->skippableAfter);
    EXPECT_EQ(s.placement("video")->skippableAfter, 5.0);
}

// Each case edits the good text at one place; the error must name the file, the place and why.
TEST(AdsSettings, ErrorsNameTheFileThePlaceAndTheProblem) {
    using nlohmann::json;
    // One edit of the good text: the JSON pointer says where, and the expected message is compared
    // in full.
    struct Case {
        const char* pointer;
        json value; // null json with remove=true deletes the key
        bool remove;
        const char* expected;
    };
    // Writing through a pointer creates a key that is not there, which is how the misspelt
    // "fillrate" gets in beside the real "fillRate" and is reported as unknown.
    const Case cases[] = {
        {"/primary/fillRate", 1.5, false,
         "ads.json: /primary/fillRate: must be a number from 0 to 1, got 1.5"},
        {"/primary/fillRate", "high", false,
         "ads.json: /primary/fillRate: must be a number, got the text \"high\""},
        {"/primary/loadLatency", -1, false,
         "ads.json: /primary/loadLatency: must be a number from 0 to 3600, got -1"},
        {"/primary/videoLength", 0, false,
         "ads.json: /primary/videoLength: must be a number above 0 to 3600, got 0"},
        {"/primary/appId", "", false, "ads.json: /primary/appId: must not be empty"},
        {"/primary/rewardedAdUnitId", nullptr, true, "ads.json: /primary/rewardedAdUnitId: missing"},
        {"/primary/fillrate", 1, false, "ads.json: /primary/fillrate: unknown key"},
        {"/primary/reward", 5, false, "ads.json: /primary/reward: must be an object, got 5"},
        {"/backup/gameId", 123, false, "ads.json: /backup/gameId: must be a text, got 123"},
        {"/backup/placements", json::object(), false,
         "ads.json: /backup/placements: must name at least one placement"},
        {"/backup/placements/rewardedVideo", nullptr, true,
         "ads.json: /backup/placements: must have the placement \"rewardedVideo\" that the game shows"},
        {"/backup/placements/video/length", -2, false,
         "ads.json: /backup/placements/video/length: must be a number above 0 to 3600, got -2"},
        {"/seed", -4, false, "ads.json: /seed: must be a whole number from 0 up, got -4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        // Parsed afresh for each case, so that one edit cannot leak into the next.
        json doc = json::parse(kGood);
        json::json_pointer p(c.pointer);
        // A key is erased through its parent: "/backup/placements/rewardedVideo" becomes erasing
        // "rewardedVideo" from "/backup/placements".
        if (c.remove)
            doc[p.parent_pointer()].erase(p.back());
        else
            doc[p] = c.value;
        try {
            (void)parseAdsSettings(doc.dump(), "ads.json");
            // Reached only when the parse did not throw.
            ADD_FAILURE() << "accepted";
        } catch (const AdsSettingsError& e) {
            EXPECT_EQ(std::string(e.what()), c.expected);
        }
    }
}

TEST(AdsSettings, BrokenJsonAndMissingFilesAreReported) {
    try {
        (void)parseAdsSettings("{\n  \"seed\": 1,\n  oops\n}", "content/ads.json");
        ADD_FAILURE() << "accepted";
    } catch (const AdsSettingsError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("content/ads.json: line 3, column 3: not valid JSON", 0), 0u)
            << e.what();
    }
    try {
        (void)loadAdsSettings("/nonexistent/ads.json");
        ADD_FAILURE() << "accepted";
    } catch (const AdsSettingsError& e) {
        EXPECT_EQ(std::string(e.what()), "/nonexistent/ads.json: cannot be opened");
    }
}

} // namespace
} // namespace ht
