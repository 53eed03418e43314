// The level editor as a new player uses it: build a course with a jump and a bend from the
// buttons, drive it, come back, keep it, and find the kept file readable by the level loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/course_build.h"
#include "editor/editor_session.h"
#include "gameplay/level_file.h"
#include "menu_scenes_fixture.h"
#include "menus/button_names.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {
namespace {

namespace eb = buttons::editor;

struct EditorGame : test::Game {
    int actions = 0;
    std::filesystem::path folder;

    EditorGame() : test::Game(AdsMode::None, true) {
        folder = std::filesystem::temp_directory_path() /
                 ("hangtime-editor-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::remove_all(folder);
        session().folder = folder;
    }
    ~EditorGame() { std::filesystem::remove_all(folder); }
    editor::EditorSession& session() { return e->require<editor::EditorSession>(); }
    // One player action: a press, then a few frames for it to show.
    void act(std::string_view button) {
        ASSERT_TRUE(press(button)) << button;
        ++actions;
        frames(2);
    }
    void choose(editor::PieceKind kind) { act(eb::piece(editor::pieceInfo(kind).label)); }
};

TEST(EditorFlow, ANewPlayerBuildsDrivesAndKeepsACourseInSixtyActions) {
    EditorGame g;
    g.startAt(scenes::TryRoom);
    g.act(buttons::mode::Create);
    g.frames(2);
    ASSERT_EQ(g.scene(), scenes::Editor);
    // The editor opens on a start piece with a road in hand at its end.
    using K = editor::PieceKind;
    // Ten pieces: the start, a road, a kicker, a gap, a long road, a banked curve, a road with
    // a checkpoint, a road, a bend and the finish.
    g.choose(K::Road);
    g.act(eb::Place);
    g.choose(K::Kicker);
    g.act(eb::Place);
    for (int i = 0; i < 8; ++i) // a gap to jump: the cursor 16 m on
        g.act(eb::Forward);
    for (const K k : {K::LongRoad, K::BankRight, K::Road, K::Checkpoint, K::Road, K::BendLeft, K::Finish}) {
        g.choose(k);
        g.act(eb::Place);
    }
    EXPECT_EQ(g.session().history.course().pieces.size(), 10u);
    g.act(eb::Save); // not yet: a course is kept once its author has finished it
    EXPECT_FALSE(std::filesystem::exists(g.folder));

    g.act(eb::Test);
    g.frames(2);
    ASSERT_EQ(g.scene(), scenes::GamePlay);
    const int coins = g.getInt(keys::TotalCoins);
    for (int i = 0; i < 120 && g.scene() == scenes::GamePlay; ++i)
        g.seconds(1);
    ASSERT_EQ(g.scene(), scenes::Editor) << "the drive comes back to the editor";
    EXPECT_EQ(g.getInt(keys::TotalCoins), coins) << "a test drive pays nothing";
    ASSERT_TRUE(g.session().finished()) << "the autopilot finishes the course";

    g.act(eb::Save);
    EXPECT_LE(g.actions, 60);
    ASSERT_TRUE(std::filesystem::exists(g.folder / "my_course.json"));
    std::ifstream in(g.folder / "my_course.json");
    std::stringstream text;
    text << in.rdbuf();
    const LevelLoad level = parseLevel(text.str(), "my_course.json");
    ASSERT_TRUE(level.level) << level.errors.front();
    const editor::CourseRead back = editor::readCourse(text.str(), "my_course.json");
    ASSERT_TRUE(back.course) << back.error;
    EXPECT_EQ(*back.course, g.session().history.course());
}

TEST(EditorFlow, MyLevelsRacesAKeptCourseAndPaysNothing) {
    EditorGame g;
    editor::Course c;
    c.name = "Kept One";
    for (const auto k : {editor::PieceKind::Start, editor::PieceKind::LongRoad, editor::PieceKind::Finish}) {
        const editor::Port at = c.pieces.empty() ? editor::Port{} : editor::exitOf(c.pieces.back());
        editor::place(c, k, at.at, 0);
    }
    const editor::CourseLevel built = editor::buildCourseLevel(c);
    ASSERT_TRUE(built.level);
    std::filesystem::create_directories(g.folder);
    std::ofstream(g.folder / "kept_one.json") << built.text;
    std::ofstream(g.folder / "broken.json") << "{\"name\": ";

    g.startAt(scenes::LevelSelection);
    g.act("MyLevelsButton");
    EXPECT_TRUE(g.visible("MyLevel0Button"));
    EXPECT_FALSE(g.visible("MyLevel1Button"));
    EXPECT_EQ(g.object("MyLevel0ButtonLabel")->get<Text>()->text, "Kept One");
    EXPECT_NE(g.object("MyLevelsNote")->get<Text>()->text.find("1 file could not be read"),
              std::string::npos);

    const int coins = g.getInt(keys::TotalCoins);
    g.act("MyLevel0Button");
    g.frames(2);
    ASSERT_EQ(g.scene(), scenes::GamePlay);
    for (int i = 0; i < 120 && g.scene() == scenes::GamePlay; ++i)
        g.seconds(1);
    ASSERT_EQ(g.scene(), scenes::LevelSelection);
    EXPECT_EQ(g.getInt(keys::TotalCoins), coins);
    EXPECT_TRUE(g.visible("MyLevelsPanel"));
    EXPECT_NE(g.object("MyLevelsNote")->get<Text>()->text.find("FINISHED IN"), std::string::npos)
        << g.object("MyLevelsNote")->get<Text>()->text;
}

TEST(EditorFlow, UndoRedoAndDeleteShowInTheNextFrame) {
    EditorGame g;
    g.startAt(scenes::Editor);
    const auto pieces = [&] { return g.session().history.course().pieces.size(); };
    ASSERT_EQ(pieces(), 1u);
    g.act(eb::Place);
    g.act(eb::Place);
    EXPECT_EQ(pieces(), 3u);
    g.act(eb::Undo);
    EXPECT_EQ(pieces(), 2u);
    g.act(eb::Redo);
    EXPECT_EQ(pieces(), 3u);
    // Back along the road to the middle of the last piece: a delete takes the piece nearest
    // the cursor.
    g.act(eb::Backward);
    g.act(eb::Backward);
    g.act(eb::Backward);
    g.act(eb::Backward);
    g.act(eb::Backward);
    g.act(eb::Delete);
    EXPECT_EQ(pieces(), 2u);
    // Leaving in the middle of a test drive (the pause's way home) leaves no course racing.
    g.act(eb::Back);
    EXPECT_EQ(g.scene(), scenes::TryRoom);
}

} // namespace
} // namespace ht
