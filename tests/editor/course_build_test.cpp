/*
 * Tests that a course made of pieces becomes a playable level and survives being stored.
 * buildCourseLevel gives either a level with its file text or a list of problems, and the tests
 * compare texts to prove two builds equal. The text goes back through readCourse and the course
 * through encodeCourseLink and decodeCourseLink, and both ways must return the course unchanged.
 * Bad links and bad editor sections must give no course and an error that starts with its source.
 * Piece indices such as 4 and 6 refer to the order in which jumpAndBend() places its pieces.
 */
#include "editor/course_build.h"

#include <gtest/gtest.h>

#include "course_fixtures.h"
#include "editor/course_link.h"

namespace ht::editor {
namespace {

int countTag(const LevelData& level, std::string_view tag) {
    int n = 0;
    for (const LevelVolume& v : level.volumes)
        n += v.tag == tag;
    return n;
}

TEST(CourseBuild, ACourseBecomesALevelTheLoaderAccepts) {
    const Course c = test::jumpAndBend();
    const CourseLevel built = buildCourseLevel(c);
    ASSERT_TRUE(built.level) << (built.problems.empty() ? "" : built.problems.front().text);
    const LevelData& level = *built.level;
    EXPECT_EQ(level.name, "Jump And Bend");
    EXPECT_EQ(countTag(level, "FinishPlace"), 1);
    EXPECT_EQ(countTag(level, "SavePoint"), 1);
    EXPECT_EQ(countTag(level, "GameOver"), 1);
    ASSERT_EQ(level.opponents.size(), 2u);
    EXPECT_GT(level.minutes * 60 + level.seconds, 20);
    // The racing line turns through the bend: it ends heading +X.
    const Vec3 a = level.path[level.path.size() - 2], b = level.path.back();
    // The last two points must lie more than 10 apart in X and level in Z. A line that missed the
    // bend would still run along +Z.
    EXPECT_GT(b.x - a.x, 10);
    EXPECT_NEAR(b.z, a.z, 0.01);

    const CourseLevel alone = buildCourseLevel(c, {.rivals = false});
    ASSERT_TRUE(alone.level);
    EXPECT_TRUE(alone.level->opponents.empty());
}

TEST(CourseBuild, ADriveFromAPieceAlongTheWayStartsThereAlone) {
    const Course c = test::jumpAndBend();
    const CourseLevel whole = buildCourseLevel(c);
    BuildOptions fromBend;
    fromBend.from = 4; // the bend after the jump
    const CourseLevel part = buildCourseLevel(c, fromBend);
    ASSERT_TRUE(whole.level && part.level);
    EXPECT_TRUE(part.level->opponents.empty());
    const Vec3 bendIn = c.pieces[4].position();
    EXPECT_NEAR(part.level->spawn.position.x, bendIn.x, 0.01);
    // The bend faces +Z, so the car starts 2 m in from where the road enters the piece.
    EXPECT_NEAR(part.level->spawn.position.z, bendIn.z + 2, 0.01);
    EXPECT_LT(part.level->path.size(), whole.level->path.size());
    EXPECT_EQ(part.level->pieces.size(), whole.level->pieces.size()) << "the whole course stands";
    // A piece off the road (the checkpoint) or out of range drives from the start.
    for (const int from : {6, 99, -5}) {
        // Each fallback must match the default build letter for letter, so no trace of the
        // rejected index may end up in the level text.
        BuildOptions o;
        o.from = from;
        EXPECT_EQ(buildCourseLevel(c, o).text, whole.text) << from;
    }
}

TEST(CourseBuild, ACourseThatCannotBeRacedMakesNoLevel) {
    Course c = test::jumpAndBend();
    // Pieces keep their own positions, so nothing closes up when the bend is taken out. The road
    // then ends at the landing piece, which stands at z = 30 + 20 + 12 + 16 = 78: start, road,
    // kicker and gap. The message names that origin, not the piece's far end.
    c.pieces.erase(c.pieces.begin() + 4); // the bend after the jump's landing
    const CourseLevel built = buildCourseLevel(c);
    EXPECT_FALSE(built.level);
    EXPECT_TRUE(built.text.empty());
    ASSERT_FALSE(built.problems.empty());
    EXPECT_NE(built.problems.front().text.find("the road ends after ROAD at (0, 78)"), std::string::npos)
        << built.problems.front().text;
}

TEST(CourseBuild, TheFileAndTheLinkGiveBackTheSameCourseAndTheSameFile) {
    const Course c = test::jumpAndBend();
    // Rivals are off because that is not the default: an option lost on the way would come back as
    // true and change the rebuilt text.
    const BuildOptions options{.rivals = false};
    const CourseLevel built = buildCourseLevel(c, options);
    ASSERT_TRUE(built.level);

    const CourseRead fromFile = readCourse(built.text, "my.json");
    ASSERT_TRUE(fromFile.course) << fromFile.error;
    EXPECT_EQ(*fromFile.course, c);
    EXPECT_FALSE(fromFile.options.rivals);
    EXPECT_EQ(buildCourseLevel(*fromFile.course, fromFile.options).text, built.text);

    const LinkRead fromLink = decodeCourseLink(encodeCourseLink(c, options));
    ASSERT_TRUE(fromLink.shared) << fromLink.error;
    EXPECT_EQ(fromLink.shared->course, c);
    EXPECT_EQ(buildCourseLevel(fromLink.shared->course, fromLink.shared->options).text, built.text);
}

TEST(CourseBuild, AThirtyPieceCourseFitsAShortLink) {
    Course c;
    c.name = "Thirty Pieces Long Enough";
    test::append(c, PieceKind::Start);
    const PieceKind cycle[] = {PieceKind::Road,     PieceKind::BendLeft,  PieceKind::Kicker,
                               PieceKind::TableTop, PieceKind::BankRight, PieceKind::SlopeUp,
                               PieceKind::LongRoad};
    // The loop counts pieces: the start and 28 more, four rounds of the seven kinds, make 29, and
    // the finish makes 30. The index i only picks the next kind.
    for (int i = 0; c.pieces.size() < 29; ++i)
        test::append(c, cycle[i % 7]);
    test::append(c, PieceKind::Finish);
    const std::string link = encodeCourseLink(c, {});
    EXPECT_LE(link.size(), 2048u);
    const LinkRead back = decodeCourseLink(link);
    ASSERT_TRUE(back.shared) << back.error;
    EXPECT_EQ(back.shared->course, c);
}

TEST(CourseLink, HostileLinksAreRefusedWithAReason) {
    const std::string good = encodeCourseLink(test::jumpAndBend(), {});
    std::string flipped = good;
    // Index 10 lies past the three letters of the hc1 prefix. Putting in A or B, whichever is not
    // there already, always changes the link yet keeps to valid characters, so the damage check
    // has to catch it.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    // The expected words show which check answers. hc1AB+C is as short as hc1AAAA but is refused
    // for its character, and the last link exceeds kMaxLinkLength by the three letters of its
    // prefix.
    const struct {
        std::string link;
        const char* reason;
    } cases[] = {
        {"", "not a Hangtime course link"},
        {"https://example.com/", "not a Hangtime course link"},
        {"hc1", "cut short"},
        {"hc1AAAA", "cut short"},
        {"hc1AB+C", "character"},
        {good.substr(0, good.size() - 4), "damaged"},
        {flipped, "damaged"},
        {"hc1" + std::string(kMaxLinkLength, 'A'), "longer"},
    };
    for (const auto& t : cases) {
        const LinkRead r = decodeCourseLink(t.link);
        EXPECT_FALSE(r.shared) << t.link.substr(0, 40);
        EXPECT_NE(r.error.find(t.reason), std::string::npos) << t.link.substr(0, 40) << ": " << r.error;
        EXPECT_EQ(r.error.rfind("course link: ", 0), 0u) << r.error;
    }
}

TEST(CourseBuild, HostileEditorSectionsAreRefusedWithTheirPlace) {
    const std::string base = R"({"name": "x", "editor": )";
    // Errors carry a path into the JSON. In /editor/pieces/0/2 the 0 is the first piece and the 2
    // its third entry, y in the order [kind, x, y, z, yaw]; there 0.5 fails as not whole. Entry 4
    // is yaw, where 360 is one past the last allowed turn.
    const struct {
        std::string section;
        const char* error;
    } cases[] = {
        {R"("text")", "/editor: expected the editor's course"},
        {R"({"version": 2, "name": "a", "theme": "canyon", "pieces": []})", "/editor/version"},
        {R"({"version": 1, "name": "a", "theme": "moon", "pieces": []})", "/editor/theme"},
        {R"({"version": 1, "name": "a\u001b[2J", "theme": "canyon", "pieces": []})", "/editor/name"},
        {R"({"version": 1, "name": "a", "theme": "canyon", "pieces": [], "extra": 1})",
         "/editor/extra: unknown key"},
        {R"({"version": 1, "name": "a", "theme": "canyon", "pieces": [["rocket", 0, 0, 0, 0]]})",
         "/editor/pieces/0/0: unknown piece \"rocket\""},
        {R"({"version": 1, "name": "a", "theme": "canyon", "pieces": [["road", 0, 0.5, 0, 0]]})",
         "/editor/pieces/0/2: expected a whole number"},
        {R"({"version": 1, "name": "a", "theme": "canyon", "pieces": [["road", 99999999, 0, 0, 0]]})",
         "/editor/pieces/0/1: out of range"},
        {R"({"version": 1, "name": "a", "theme": "canyon", "pieces": [["road", 0, 0, 0, 360]]})",
         "/editor/pieces/0/4: out of range"},
        {R"({"version": 1, "name": "a", "theme": "canyon", "pieces": [["road", 0, 0]]})",
         "/editor/pieces/0: expected [kind, x, y, z, yaw]"},
    };
    for (const auto& t : cases) {
        const CourseRead r = readCourse(base + t.section + "}", "shared.json");
        EXPECT_FALSE(r.course) << t.section;
        EXPECT_EQ(r.error.rfind("shared.json: ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(t.error), std::string::npos) << t.section << ": " << r.error;
    }
    EXPECT_NE(readCourse("[1, 2]", "f.json").error.find("not a level file"), std::string::npos);
    EXPECT_NE(readCourse(R"({"name": "x"})", "f.json").error.find("has no editor course"), std::string::npos);
}

} // namespace
} // namespace ht::editor
