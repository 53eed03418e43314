// The menu road driven from the command line: the game executable's headless door with
// --press, on a fresh save file.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace ht {
namespace {

// Runs the executable and returns what it printed (stdout and stderr) and its exit status.
std::pair<int, std::string> run(const std::string& args, const std::string& env = "") {
    const std::string cmd = env + "\"" + HT_HANGTIME_EXE + "\" " + args + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {-1, "popen failed"};
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), p))
        out += buf.data();
    return {pclose(p), out};
}

TEST(HeadlessMenus, PressingPlayRampsAndPlayReachesTheLevelWithTheChoicesStored) {
    ASSERT_TRUE(std::filesystem::exists(HT_HANGTIME_EXE)) << "build the hangtime target first";
    const auto dir = std::filesystem::path(HT_BINARY_DIR) / "headless_menu_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string save = (dir / "save.db").string();

    // The garage's play button at 2 s loads "Try Room" 3 s later; Ramps at 6 s loads the level
    // screen 3 s later; its play button loads the level at once.
    auto [status, out] =
        run("--headless --save \"" + save +
            "\" --seconds 11 --press PlayButton@2 --press RampsButton@6 --press PlayButton@10 --dump");
    EXPECT_EQ(status, 0) << out;
    for (const char* line :
         {"[1.017 s] scene \"carselection\"", "[2.000 s] pressed \"PlayButton\"",
          "[5.000 s] scene \"Try Room\"", "[6.000 s] pressed \"RampsButton\"",
          "[9.000 s] scene \"LevelSelection\"", "[10.000 s] pressed \"PlayButton\"", "scene \"GamePlay\"",
          "SelectedCar int 0", "GameMode int 0", "LevelSelected int 0"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST(HeadlessMenus, ARefusedCarsFileIsReportedAndTheGarageStillPlays) {
    ASSERT_TRUE(std::filesystem::exists(HT_HANGTIME_EXE)) << "build the hangtime target first";
    const auto dir = std::filesystem::path(HT_BINARY_DIR) / "headless_menu_bad_content";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy(HT_CONTENT_DIR, dir / "content", std::filesystem::copy_options::recursive);
    {
        std::ofstream cars(dir / "content" / "cars.json", std::ios::trunc);
        cars << "{\"cars\": [{\"name\": \"Only\", \"price\": 0}]}";
    }
    const std::string env = "HT_CONTENT_DIR=\"" + (dir / "content").string() + "\" ";
    auto [status, out] = run("--headless --save \"" + (dir / "save.db").string() +
                                 "\" --seconds 6 --press PlayButton@2 --dump",
                             env);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("cars.json: /cars: must hold from 24 to 41 entries, holds 1"), std::string::npos)
        << out;
    EXPECT_NE(out.find("scene \"Try Room\""), std::string::npos) << out;
    EXPECT_NE(out.find("SelectedCar int 0"), std::string::npos) << out;
}

} // namespace
} // namespace ht
