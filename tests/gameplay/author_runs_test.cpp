// The author runs' index: what the game reads from content/author_runs/, refused whole when
// any of it is wrong; and the shipped runs being for the shipped levels.
#include "gameplay/author_runs.h"

#include <gtest/gtest.h>

#include <fstream>

#include "gameplay/level_file.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

// A scratch directory for one test, named after the running test so that tests do not share files.
// It can only be created inside a test, because the name comes from current_test_info(). It is
// emptied before use, in case an earlier run left something behind.
struct IndexDir {
    fs::path dir =
        fs::path(::testing::TempDir()) /
        ("author_runs_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    IndexDir() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~IndexDir() { fs::remove_all(dir); }
    AuthorRuns load(const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the loader opens the file. A second call replaces the earlier index.
        std::ofstream(dir / kAuthorRunsIndex) << text;
        return loadAuthorRuns(dir);
    }
};

const char* kRun =
    R"({"level": "stunts_07", "car": 2, "steps": 1500, "levelHash": "00000000000000ab", "file": "stunts_07.run"})";

TEST(AuthorRuns, TheIndexIsReadAndWrittenBackTheSame) {
    IndexDir d;
    const AuthorRuns runs = d.load(std::string(R"({"runs": [)") + kRun + "]}");
    ASSERT_TRUE(runs.errors.empty()) << runs.errors[0];
    const AuthorRun* r = runs.find(kModeStunts, 7);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->car, 2);
    EXPECT_EQ(r->steps, 1500);
    EXPECT_EQ(r->levelHash, 0xabu);
    // A run is found by mode and number together, so level 7 of another mode has none.
    EXPECT_FALSE(runs.find(kModeRamps, 7));
    const AuthorRuns again = d.load(authorRunsIndexText(runs));
    ASSERT_TRUE(again.errors.empty()) << again.errors[0];
    EXPECT_EQ(again.find(kModeStunts, 7)->steps, 1500);
}

TEST(AuthorRuns, ABadIndexIsRefusedWholeWithOneLineNamingThePlace) {
    // Most rows spoil one field and expect its path in the error. The third row holds two good
    // runs for one level, which is refused because find() could not tell which one counts.
    const struct {
        std::string text;
        std::string says;
    } cases[] = {
        {"{", "not valid JSON"},
        {R"({"runs": {}})", "/runs"},
        {std::string(R"({"runs": [)") + kRun + "," + kRun + "]}", "two runs"},
        {R"({"runs": [{"level": "ramps_20", "car": 0, "steps": 5, "levelHash": "00000000000000ab", "file": "x"}]})",
         "/runs/0/level"},
        {R"({"runs": [{"level": "ramps_01", "car": 0, "steps": 0, "levelHash": "00000000000000ab", "file": "ramps_01.run"}]})",
         "/runs/0/steps"},
        {R"({"runs": [{"level": "ramps_01", "car": 0, "steps": 9, "levelHash": "ABC", "file": "ramps_01.run"}]})",
         "/runs/0/levelHash"},
        {R"({"runs": [{"level": "ramps_01", "car": 0, "steps": 9, "levelHash": "00000000000000ab", "file": "../x"}]})",
         "/runs/0/file"},
        {R"({"runz": []})", "unknown key"},
    };
    for (const auto& c : cases) {
        IndexDir d;
        const AuthorRuns runs = d.load(c.text);
        ASSERT_EQ(runs.errors.size(), 1u) << c.text;
        EXPECT_NE(runs.errors[0].find(c.says), std::string::npos) << runs.errors[0];
        // The row with the duplicate contains a valid run for this very level, and even that must
        // not be found.
        EXPECT_FALSE(runs.find(kModeStunts, 7)) << "nothing half read";
    }
}

TEST(AuthorRuns, NoIndexIsNoMedalsAndNoError) {
    IndexDir d;
    // Calls the loader directly, since load() would write an index first. An absent index is a
    // normal state, unlike a bad one.
    const AuthorRuns runs = loadAuthorRuns(d.dir);
    EXPECT_TRUE(runs.errors.empty());
    EXPECT_FALSE(runs.find(kModeRamps, 0));
}

TEST(AuthorRuns, ARecordingThatIsNotTheRunTheIndexNamesIsRefused) {
    IndexDir d;
    RunRecording rec;
    // Mode, level and level hash all equal those in kRun, so agreement on these three is not
    // enough for a recording to be accepted.
    rec.mode = kModeStunts;
    rec.level = 7;
    rec.levelHash = 0xab;
    rec.frames.assign(1600, QuantPose{});
    rec.finishFrame = 1499;
    const auto bytes = encodeRun(rec);
    // Binary mode keeps the encoded bytes from being altered as line ends on some platforms.
    std::ofstream(d.dir / "stunts_07.run", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const AuthorRuns runs = d.load(std::string(R"({"runs": [)") + kRun + "]}");
    const AuthorRecording loaded = loadAuthorRecording(d.dir, *runs.find(kModeStunts, 7));
    EXPECT_FALSE(loaded.run);
    EXPECT_NE(loaded.error.find("not the run the index describes"), std::string::npos) << loaded.error;
}

} // namespace
} // namespace ht
