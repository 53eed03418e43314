/*
 * Tests the walk that checkRoad makes from the start piece to the finish. It returns the indices
 * of the pieces on the road in driving order, and a list of problems in a fixed order, each with a
 * text naming the piece and its place. Courses are built with append and place, which snap pieces
 * together, so a case that needs a broken joint sets a piece far off or alters it after placing.
 */
#include "editor/course_check.h"

#include <gtest/gtest.h>

#include "course_fixtures.h"

namespace ht::editor {
namespace {

using test::append;

TEST(CourseCheck, TheRoadRunsFromTheStartToTheFinish) {
    const Course c = test::jumpAndBend();
    const RoadCheck check = checkRoad(c);
    ASSERT_TRUE(check.ok()) << check.problems.front().text;
    // start, road, kicker, road after the gap, bend, road, road, finish (the checkpoint and the
    // hammer stand on the road, they are not part of it)
    EXPECT_EQ(check.road, (std::vector<int>{0, 1, 2, 3, 4, 5, 8, 9}));
}

TEST(CourseCheck, EachProblemIsToldWithThePieceAndItsPlace) {
    const struct {
        const char* what;
        std::function<Course()> make;
        std::vector<std::string> problems; // parts of each problem's text, in order
    } cases[] = {
        {"an empty course", [] { return Course{}; }, {"no START", "no FINISH"}},
        {"no finish",
         [] {
             Course c;
             append(c, PieceKind::Start);
             append(c, PieceKind::Road);
             return c;
         },
         {"no FINISH", "the road ends after ROAD at (0, 30)"}},
        {"a gap without a kicker",
         [] {
             // The finish lies 15 m past the start's end at z = 30. That is less than the 16 m
             // jump in jumpAndBend(), so the lack of a kicker breaks the road here, not the
             // distance.
             Course c;
             append(c, PieceKind::Start);
             place(c, PieceKind::Finish, {0, 0, 45}, 0);
             return c;
         },
         {"the road ends after START at (0, 0)", "FINISH at (0, 45) is not on the road"}},
        {"a jump too long",
         [] {
             // The start ends at z = 30 and the kicker's lip is at 42, so the finish stands 5 m
             // beyond the longest gap a jump may cross.
             Course c;
             append(c, PieceKind::Start);
             append(c, PieceKind::Kicker);
             place(c, PieceKind::Finish, {0, 0, 42 + kLongestGap + 5}, 0);
             return c;
         },
         {"the road ends after KICKER at (0, 30)", "is not on the road"}},
        {"a road that turns away at its end",
         [] {
             // place() would turn the finish to fit the road, so its yaw is changed afterwards:
             // the position still meets the start's end, but the heading is 20 degrees off.
             Course c;
             append(c, PieceKind::Start);
             place(c, PieceKind::Finish, {0, 0, 30}, 0);
             c.pieces.back().yaw = 20;
             return c;
         },
         {"the road ends after START", "is not on the road"}},
        {"two starts",
         [] {
             Course c = test::jumpAndBend();
             place(c, PieceKind::Start, {-300, 0, 0}, 0);
             return c;
         },
         {"a second START, START at (-300, 0)"}},
        {"a loose road piece, high up",
         [] {
             // Places are told as x and z; the height is added here because the piece stands off
             // the ground.
             Course c = test::jumpAndBend();
             place(c, PieceKind::Road, {-300, 6, 0}, 0);
             return c;
         },
         {"ROAD at (-300, 0), 6 m up is not on the road"}},
    };
    for (const auto& t : cases) {
        const RoadCheck check = checkRoad(t.make());
        // The counts must agree before the texts are compared by index. This also catches a
        // problem that no case expects, such as one fault being reported twice.
        ASSERT_EQ(check.problems.size(), t.problems.size())
            << t.what << (check.problems.empty() ? "" : ": " + check.problems.front().text);
        for (std::size_t i = 0; i < t.problems.size(); ++i)
            EXPECT_NE(check.problems[i].text.find(t.problems[i]), std::string::npos)
                << t.what << ": " << check.problems[i].text;
    }
}

TEST(CourseCheck, JumpsSlopesAndLoopsJoin) {
    Course c;
    // Each piece is appended at the way out of the one before, through climbs, turns and a loop.
    // All of these kinds are road pieces, so the road found must be as long as the piece list.
    for (const PieceKind k : {PieceKind::Start, PieceKind::SlopeUp, PieceKind::Road, PieceKind::BankLeft,
                              PieceKind::SlopeDown, PieceKind::Loop, PieceKind::TableTop, PieceKind::Tunnel,
                              PieceKind::BendLeft, PieceKind::LongRoad, PieceKind::Finish})
        append(c, k);
    const RoadCheck check = checkRoad(c);
    EXPECT_TRUE(check.ok()) << check.problems.front().text;
    EXPECT_EQ(check.road.size(), c.pieces.size());
}

} // namespace
} // namespace ht::editor
