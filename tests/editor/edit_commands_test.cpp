/*
 * Tests the commands that change a course and the history that wraps them. Commands take piece
 * indices into c.pieces and act on the course directly; place returns the new index, or -1 when
 * the course is full. Most expected values are built with placedAt, which sets a piece down
 * without snapping, so they show exactly where the snapping commands must put it. EditHistory runs
 * such commands through edit() and keeps only those that change the course.
 */
#include "editor/edit_commands.h"

#include <gtest/gtest.h>

#include "course_fixtures.h"

namespace ht::editor {
namespace {

Course startAtOrigin() {
    Course c;
    c.pieces.push_back(placedAt(PieceKind::Start, {}, 0));
    return c;
}

TEST(EditCommands, PlacedPiecesSnapToTheGridOrToAFreeWayOut) {
    const Course base = [] {
        Course c = startAtOrigin();
        c.pieces.push_back(placedAt(PieceKind::BendRight, {0, 0, 30}, 0)); // way out (24, 0, 54) facing 90
        c.pieces.push_back(placedAt(PieceKind::Finish, {100, 0, 0}, 0));
        return c;
    }();
    // In the open, x and z round to the metre and height to the half metre: (-40.4, 0.3, 7.6)
    // becomes (-40, 0.5, 8). The point (26, 52) is about 2.8 m from the bend's way out at (24,
    // 54), so it joins and takes yaw 90; (24, 61) is 7 m away and stays put.
    const struct {
        const char* what;
        PieceKind kind;
        Vec3 at;
        int yaw;
        Placed expected;
    } cases[] = {
        {"in the open: to the metre",
         PieceKind::Road,
         {-40.4f, 0.3f, 7.6f},
         0,
         placedAt(PieceKind::Road, {-40, 0.5f, 8}, 0)},
        {"near the bend's way out: on it, facing along it",
         PieceKind::Road,
         {26, 0, 52},
         0,
         placedAt(PieceKind::Road, {24, 0, 54}, 90)},
        {"a hazard never joins a road end",
         PieceKind::Hammer,
         {26, 0, 52},
         0,
         placedAt(PieceKind::Hammer, {26, 0, 52}, 0)},
        {"the finish's end is no way on",
         PieceKind::Road,
         {100, 0, 79},
         180,
         placedAt(PieceKind::Road, {100, 0, 79}, 180)},
        {"out of reach of a way out",
         PieceKind::Road,
         {24, 0, 61},
         0,
         placedAt(PieceKind::Road, {24, 0, 61}, 0)},
        {"turns are kept to 0..359",
         PieceKind::Road,
         {-50, 0, 0},
         -90,
         placedAt(PieceKind::Road, {-50, 0, 0}, 270)},
    };
    for (const auto& t : cases)
        EXPECT_EQ(snapped(base, t.kind, t.at, t.yaw), t.expected) << t.what;
}

TEST(EditCommands, MoveTurnRaiseRemoveAndCopyActOnTheSelection) {
    Course c = startAtOrigin();
    const int a = place(c, PieceKind::Road, {0, 0, 30}, 0);
    const int b = place(c, PieceKind::Road, {0, 0, 50}, 0);

    move(c, {a, b}, {-60.2f, 0, 0}); // the first lands on the grid, the second keeps its place to it
    EXPECT_EQ(c.pieces[1], placedAt(PieceKind::Road, {-60, 0, 30}, 0));
    EXPECT_EQ(c.pieces[2], placedAt(PieceKind::Road, {-60, 0, 50}, 0));

    // The second road lies 20 m along +Z from the first, and a quarter turn swings that offset to
    // +X: from (-60, 50) to (-40, 30).
    turn(c, {a, b}, 90); // about the first piece's origin
    EXPECT_EQ(c.pieces[1], placedAt(PieceKind::Road, {-60, 0, 30}, 90));
    EXPECT_EQ(c.pieces[2], placedAt(PieceKind::Road, {-40, 0, 30}, 90));

    raise(c, {b, b, 99, -1}, 2); // repeats and stray indices are ignored
    // The index b was given twice, yet the piece rises by 2 once, not by 4.
    EXPECT_EQ(c.pieces[2].position().y, 2);
    EXPECT_EQ(c.pieces[1].position().y, 0);

    const Selection copies = copy(c, {a, b}, {0, 0, 100});
    ASSERT_EQ(copies, (Selection{3, 4}));
    EXPECT_EQ(c.pieces[4], placedAt(PieceKind::Road, {-40, 2, 130}, 90));

    // The indices mean positions in the list before anything is taken out. Of five pieces the last
    // and the start go, so the two roads and the first copy remain, each one place lower.
    remove(c, {4, 0, 4, 17});
    ASSERT_EQ(c.pieces.size(), 3u);
    EXPECT_EQ(c.pieces[0], placedAt(PieceKind::Road, {-60, 0, 30}, 90));
    EXPECT_EQ(c.pieces[2].kind, PieceKind::Road);
}

TEST(EditCommands, MovingARoadPieceNearAWayOutJoinsIt) {
    Course c = startAtOrigin();
    const int r = place(c, PieceKind::Road, {50, 0, 50}, 45);
    // The drop point is (2.5, 0, 29.5), within reach of the start's end at (0, 0, 30). Joining
    // replaces both the position and the yaw of 45.
    move(c, {r}, Vec3{-48, 0, -21} + Vec3{0.5f, 0, 0.5f}); // dropped about 2 m from the start's end
    EXPECT_EQ(c.pieces[1], placedAt(PieceKind::Road, {0, 0, 30}, 0));
}

TEST(EditCommands, NamesKeepPrintableTextWithinTheBound) {
    Course c;
    // The newline and the escape character are dropped without a space in their place. The [31m
    // after the escape is printable, so it stays.
    rename(c, "Big\n Loop \x1b[31m!");
    EXPECT_EQ(c.name, "Big Loop [31m!");
    rename(c, std::string(100, 'x'));
    EXPECT_EQ(c.name.size(), kMaxCourseName);
}

TEST(EditCommands, ACourseHasABoundOnItsPieces) {
    Course c;
    for (int i = 0; i < kMaxCoursePieces; ++i)
        ASSERT_GE(place(c, PieceKind::Ring, {static_cast<float>(i), 0, 0}, 0), 0);
    EXPECT_EQ(place(c, PieceKind::Ring, {0, 0, -5}, 0), -1);
    // With no room left, copy adds nothing and returns an empty selection.
    EXPECT_TRUE(copy(c, {0, 1}, {0, 0, 9}).empty());
    EXPECT_EQ(c.pieces.size(), static_cast<std::size_t>(kMaxCoursePieces));
}

TEST(EditHistory, UndoAndRedoWalkEveryEditAndANewEditDropsTheRedo) {
    EditHistory h;
    EXPECT_FALSE(h.undo());
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(h.edit([&](Course& c) {
            place(c, PieceKind::Road, {0, 0, 20.0f * static_cast<float>(i)}, 0);
        }));
    EXPECT_FALSE(h.edit([](Course& c) { raise(c, {9999}, 1); }))
        << "an edit that changes nothing is not kept";
    // Exactly 500 undos must empty the course, which also shows that the edit without effect took
    // no place in the history.
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(h.undo());
    EXPECT_TRUE(h.course().pieces.empty());
    EXPECT_FALSE(h.canUndo());
    ASSERT_TRUE(h.redo());
    ASSERT_TRUE(h.redo());
    EXPECT_EQ(h.course().pieces.size(), 2u);
    // After two redos 498 edits still wait to be redone. This edit discards them, and the undo
    // below leads back to the two pieces it started from.
    h.edit([](Course& c) { remove(c, {0}); });
    EXPECT_FALSE(h.canRedo());
    EXPECT_EQ(h.course().pieces.size(), 1u);
    ASSERT_TRUE(h.undo());
    EXPECT_EQ(h.course().pieces.size(), 2u);
}

} // namespace
} // namespace ht::editor
