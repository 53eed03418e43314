#include "app/headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/store/sqlite_store.h"

namespace ht {
namespace {

class HeadlessDoor : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::path(HT_BINARY_DIR) / "headless_test" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--headless", "--save", (dir / "save.db").string()});
        auto parsed = parseCommandLine(args);
        EXPECT_FALSE(parsed.error);
        out.str("");
        err.str("");
        return runHeadless(parsed.options, out, err);
    }
    std::filesystem::path dir;
    std::ostringstream out, err;
};

TEST_F(HeadlessDoor, ColdStartReachesTheGarageAfterOneSecond) {
    EXPECT_EQ(run({"--seconds", "1.5"}), 0);
    EXPECT_NE(out.str().find("scene \"carselection\""), std::string::npos) << out.str();
    EXPECT_EQ(err.str(), "");
}

TEST_F(HeadlessDoor, SetWritesTheSaveAndDumpPrintsItSorted) {
    EXPECT_EQ(run({"--frames", "1", "--set", "Zeta=3", "--set", "Alpha=0.25", "--dump"}), 0);
    auto s = out.str();
    auto a = s.find("Alpha float 0.25"), z = s.find("Zeta int 3");
    ASSERT_NE(a, std::string::npos) << s;
    ASSERT_NE(z, std::string::npos) << s;
    EXPECT_LT(a, z);
    auto reopened = SqliteStore::open(dir / "save.db");
    EXPECT_EQ(reopened.store->getInt("Zeta"), 3);
}

TEST_F(HeadlessDoor, PressOfAMissingButtonIsReportedNotFatal) {
    EXPECT_EQ(run({"--seconds", "0.5", "--press", "NoSuchButton@0.1", "--press", "Late@5"}), 0);
    EXPECT_NE(out.str().find("no active button named \"NoSuchButton\""), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("\"Late\" at 5.000 s not reached"), std::string::npos) << out.str();
}

TEST_F(HeadlessDoor, ACorruptSaveIsMovedAsideAndReported) {
    {
        std::ofstream f(dir / "save.db", std::ios::binary);
        f << "this is not a database, just some bytes that are long enough to look like a header";
    }
    EXPECT_EQ(run({"--frames", "1"}), 0);
    EXPECT_NE(err.str().find("save.db"), std::string::npos);
    int asides = 0;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find("corrupt") != std::string::npos) ++asides;
    EXPECT_EQ(asides, 1);
}

TEST_F(HeadlessDoor, AFolderGivenAsTheSaveStopsTheGameAndIsLeftAlone) {
    std::filesystem::create_directory(dir / "save.db");
    { std::ofstream(dir / "save.db" / "photo.jpg") << "the player's own"; }
    EXPECT_EQ(run({"--frames", "1"}), 1);
    EXPECT_EQ(err.str(), "hangtime: the save " + (dir / "save.db").string() +
                             " is a directory, not a save file; left it as it is\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(std::filesystem::exists(dir / "save.db" / "photo.jpg"));
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"save.db"}));
}

TEST_F(HeadlessDoor, ASaveInUseByAnotherGameStopsTheSecondOne) {
    auto first = SqliteStore::open(dir / "save.db");
    first.store->setInt("TotalCoins", 300);
    EXPECT_EQ(run({"--frames", "1", "--set", "TotalCoins=99999"}), 1);
    EXPECT_EQ(err.str(), "hangtime: the save " + (dir / "save.db").string() + " is in use by another Hangtime\n");
    EXPECT_EQ(out.str(), "");
    first.store.reset();
    EXPECT_EQ(SqliteStore::open(dir / "save.db").store->getInt("TotalCoins"), 300) << "nothing written";
}

} // namespace
} // namespace ht
