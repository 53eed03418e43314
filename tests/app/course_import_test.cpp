/*
 * Runs importCourse on files on disk and checks what ends up in the "courses" folder beside the
 * save. Each test works in its own temporary Folder, and the run helper points the save into it,
 * which keeps the imports away from the player's own courses. One test takes a shipped level
 * through a first import, a repeat and a changed copy; the other feeds in files that must be
 * refused.
 */
#include "app/course_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/content_dir.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

struct Folder {
    // The test's name is part of the path, so a Folder can only be made while a test is running:
    // current_test_info() is null outside one.
    fs::path dir = fs::temp_directory_path() /
                   ("hangtime-import-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                    "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Folder() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Folder() { fs::remove_all(dir); }
};

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int run(const Folder& f, const fs::path& file, std::string& said) {
    CommandLine o;
    o.importCourse = file.string();
    o.save = (f.dir / "save.db").string();
    std::ostringstream out, err;
    const int rc = importCourse(o, out, err);
    said = out.str() + err.str();
    return rc;
}

TEST(CourseImport, ALevelJoinsThePlayersCoursesOnceAndNeverOverAnother) {
    Folder f;
    const fs::path shipped = contentDir() / "levels" / "ramps_03.json";
    std::string said;
    ASSERT_EQ(run(f, shipped, said), 0) << said;
    const fs::path kept = f.dir / "courses";
    ASSERT_EQ(std::distance(fs::directory_iterator(kept), fs::directory_iterator()), 1);
    // Picked while the folder holds a single file; once there are two, the order of a
    // directory_iterator is unspecified.
    const fs::path first = fs::directory_iterator(kept)->path();
    EXPECT_EQ(read(first), read(shipped));
    EXPECT_NE(said.find("imported"), std::string::npos);

    ASSERT_EQ(run(f, shipped, said), 0);
    EXPECT_NE(said.find("already kept"), std::string::npos) << said;

    // Another course of the same name is kept beside the first, not over it.
    std::string text = read(shipped);
    // Replacing zero characters inserts one space before the key, so the JSON means the same but
    // its bytes differ. If the key were absent, find would return npos and replace would throw, so
    // the test cannot go on with an unchanged copy.
    text.replace(text.find("\"timer\": {\"minutes\": "), 0, " ");
    const fs::path other = f.dir / "ramps_03.json";
    // The unnamed stream closes at the end of the statement, so the text is written out before the
    // import reads it.
    std::ofstream(other, std::ios::binary) << text;
    ASSERT_EQ(run(f, other, said), 0) << said;
    EXPECT_EQ(std::distance(fs::directory_iterator(kept), fs::directory_iterator()), 2);
    EXPECT_EQ(read(first), read(shipped));
}

TEST(CourseImport, ARefusedFileSaysWhyAndWritesNothing) {
    Folder f;
    const struct {
        const char* text;
        const char* said;
    } cases[] = {
        {"{\"name\": 3}", "/name: expected text"},
        {"not json", "line 1"},
        {"{\"name\": \"x\", \"timer\": {\"minutes\": 1, \"seconds\": 0}, \"editor\": 5}", "/editor"},
    };
    for (const auto& t : cases) {
        const fs::path file = f.dir / "shared.json";
        std::ofstream(file, std::ios::binary) << t.text;
        std::string said;
        EXPECT_EQ(run(f, file, said), 1) << t.text;
        EXPECT_NE(said.find(t.said), std::string::npos) << said;
        EXPECT_NE(said.find("shared.json"), std::string::npos) << said;
        // Even an empty folder counts as a failure here, so the file has to be checked before the
        // folder is made.
        EXPECT_FALSE(fs::exists(f.dir / "courses")) << t.text;
    }
    std::string said;
    EXPECT_EQ(run(f, f.dir, said), 1);
    EXPECT_EQ(run(f, f.dir / "missing.json", said), 1);
    EXPECT_FALSE(fs::exists(f.dir / "courses"));
}

} // namespace
} // namespace ht
