// Where the content is found: the environment first, then beside the executable, then the
// installed data folder next to the executable's bin folder.
#include "platform/core/content_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace ht {
namespace {

namespace fs = std::filesystem;

class ContentDirTest : public ::testing::Test {
protected:
    fs::path root = fs::temp_directory_path() / ("ht_content_dir_" + std::to_string(::getpid()));
    void SetUp() override { fs::remove_all(root); }
    void TearDown() override { fs::remove_all(root); }
    fs::path dir(const std::string& rel) {
        fs::create_directories(root / rel);
        return root / rel;
    }
};

TEST_F(ContentDirTest, LooksInTheEnvironmentThenBesideTheExecutableThenTheInstalledFolder) {
    const fs::path exe = dir("prefix/bin") / "hangtime";
    // Nothing there yet: the place beside the executable is named.
    EXPECT_EQ(findContentDir(std::nullopt, exe), root / "prefix/bin/content");
    const fs::path installed = dir("prefix/share/hangtime");
    EXPECT_EQ(findContentDir(std::nullopt, exe), installed);
    const fs::path beside = dir("prefix/bin/content");
    EXPECT_EQ(findContentDir(std::nullopt, exe), beside);
    EXPECT_EQ(findContentDir("/somewhere/else", exe), fs::path("/somewhere/else"));
    EXPECT_EQ(findContentDir("", exe), beside) << "an empty variable counts as unset";
}

TEST_F(ContentDirTest, ThisProcessFindsTheBuildFoldersContent) {
    // Test programs sit in the build folder, which links content/ to the source tree's.
    ASSERT_FALSE(executablePath().empty());
    const fs::path found = findContentDir(std::nullopt, executablePath());
    EXPECT_TRUE(fs::exists(found / "levels")) << found;
    EXPECT_TRUE(fs::equivalent(found, HT_CONTENT_DIR));
}

} // namespace
} // namespace ht
