/*
 * Lets the player build a course piece by piece with a cursor and shows it as a live preview. The
 * course with its history, the cursor, the piece in hand and the last finished drive live in the
 * EditorSession, so they are still there when a test drive comes back to this scene. Each
 * successful change to the course goes through the history and then edited(), which extends or
 * rebuilds the preview and refreshes cursor and status. A test builds a level from the course and
 * hands it to TestDrive; onStart picks up how it ended, and save() writes the course only once the
 * session counts it as finished.
 */
#include "menus/editor_script.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "cameras/cam_rotate.h"
#include "editor/course_build.h"
#include "editor/course_shapes.h"
#include "gameplay/kit/kit_pieces.h"
#include "gameplay/test_drive.h"
#include "gameplay/world/theme.h"
#include "gameplay/world/world_builder.h"
#include "platform/core/file_replace.h"
#include "platform/render/render.h"
#include "state/keys.h"
#include "state/race_runs.h"
#include "state/scene_names.h"

namespace ht {
namespace {

using namespace editor;

// Relies on Snow being the last theme and the values running from 0 without gaps; a theme added
// after it would never come up in nextTheme.
constexpr int kThemeCount = static_cast<int>(world::Theme::Snow) + 1;
constexpr float kCursorStep = 2;      // metres a key moves the cursor
constexpr float kRebuildPause = 0.6f; // seconds without an edit before the whole preview is rebuilt

// Everything the course's pieces make, road or not, for drawing: an unfinished course shows
// as it stands.
LevelData previewLevel(const Course& course) {
    LevelData level;
    level.name = course.name;
    level.theme = course.theme;
    for (const Placed& p : course.pieces) {
        PieceBuild b = buildPiece(p);
        level.pieces.insert(level.pieces.end(), b.pieces.begin(), b.pieces.end());
        level.volumes.insert(level.volumes.end(), b.volumes.begin(), b.volumes.end());
    }
    // Every piece is drawn, but only those checkRoad lists as road give points to the path, in the
    // order it lists them.
    const RoadCheck road = checkRoad(course);
    for (const int i : road.road)
        for (const Vec3& v : buildPiece(course.pieces[static_cast<std::size_t>(i)]).line)
            level.path.push_back(v);
    return level;
}

// `plain`: a look of its own even where the world would draw the piece (until the world is
// rebuilt with it).
void addPieceLook(Engine& e, GameObject& parent, const LevelPiece& p, int n, bool plain) {
    // Made before the early return below, so a piece the world draws still gets an object, only
    // without a look.
    GameObject& o = e.create("Piece" + std::to_string(n), &parent);
    o.setLocalPosition(p.pose.position);
    o.setLocalRotation(Quat::euler(p.pose.rotation));
    if (isKitPiece(p.kind)) {
        addKitPiece(e, o, p);
        return;
    }
    if (!plain && world::drawsPiece(p)) return; // the world draws roads, barriers and pillars
    auto& look = o.add<MeshLook>();
    look.size = p.size;
    look.colour = p.colour;
    // A ramp's look is moved up by half its height and forward by half its length from the pose: a
    // size of 8 by 2 by 10 gives an offset of 0, 1, 5. Boxes and cylinders get no offset.
    if (p.kind == LevelPiece::Kind::Ramp) {
        look.shape = Shape::Wedge;
        look.offset = {0, p.size.y * 0.5f, p.size.z * 0.5f};
    } else {
        look.shape = p.kind == LevelPiece::Kind::Cylinder ? Shape::Cylinder : Shape::Box;
    }
}

} // namespace

EditorSession& EditorScript::session() {
    return engine().require<EditorSession>();
}

void EditorScript::onStart() {
    EditorSession& s = session();
    // An empty course gets its Start piece by way of a new history instead of an edit, so the
    // player's own steps begin after it. The cursor goes to the piece's exit, ready for the next
    // one to join on.
    if (s.history.course().pieces.empty()) {
        Course first;
        first.pieces.push_back(placedAt(PieceKind::Start, {}, 0));
        s.history = EditHistory(first);
        const Port out = exitOf(first.pieces.front());
        s.cursor = out.at;
        s.yaw = static_cast<int>(out.yaw);
    }
    rebuildPreview();
    showCursor();
    // Puts up the course's own state first; the ending of a drive, if there is one, then replaces
    // it.
    tell("");
    TestDrive* drive = engine().service<TestDrive>();
    const TestDrive::Ending ended = drive ? drive->takeEnding(engine()) : TestDrive::Ending{};
    if (ended.outcome < 0) return;
    // Reads and clears the flag in one go, so it marks a single ending. A drive from the middle
    // returns before finishSteps is set, because it does not show that the whole course can be
    // finished.
    if (std::exchange(s.partialDrive, false)) {
        tell(ended.finishSteps ? "FINISHED from there: TEST from the start to keep the course"
                               : "NOT FINISHED from there");
        return;
    }
    if (ended.finishSteps) {
        s.finishSteps = ended.finishSteps;
        s.finishedCourse = s.history.course();
        tell("FINISHED IN " + formatRaceTime(*s.finishSteps) + ": SAVE keeps the course");
    } else {
        tell("NOT FINISHED: a course is kept once you have finished it");
    }
}

void EditorScript::onUpdate() {
    // A negative rebuildIn_ means no rebuild is waiting. The countdown runs only from zero or
    // above, and the frame that takes it below zero rebuilds once.
    if (rebuildIn_ >= 0 && (rebuildIn_ -= engine().deltaTime()) < 0) rebuildPreview();
    const Input& in = engine().input();
    const bool shift = in.keyHeld(Key::Shift);
    if (in.keyDown(Key::Left) || in.keyDown(Key::A)) moveCursor({-1, 0, 0});
    if (in.keyDown(Key::Right) || in.keyDown(Key::D)) moveCursor({1, 0, 0});
    if (in.keyDown(Key::Up) || in.keyDown(Key::W)) shift ? raiseCursor(kRaiseStep) : moveCursor({0, 0, 1});
    if (in.keyDown(Key::Down) || in.keyDown(Key::S))
        shift ? raiseCursor(-kRaiseStep) : moveCursor({0, 0, -1});
    if (in.keyDown(Key::R)) turnHand(shift ? -90 : 90);
    if (in.keyDown(Key::Space) || in.keyDown(Key::Return)) placeHere();
    if (in.keyDown(Key::Escape)) back();
}

// The camera's yaw is rounded to the nearest quarter turn: 130 degrees counts as 90 and 140 as
// 180. Without the camera or its CamRotate the yaw stays 0.
void EditorScript::moveCursor(Vec3 direction) {
    // Along the camera's own forward and right, squared to the grid, so Up always moves away
    // from the viewer.
    float yaw = 0;
    if (const GameObject* cam = engine().find("EditorCamera"))
        if (const auto* orbit = cam->get<CamRotate>()) yaw = std::round(orbit->xDegrees() / 90) * 90;
    session().cursor += (rightOf(yaw) * direction.x + forwardOf(yaw) * direction.z) * kCursorStep;
    showCursor();
}

void EditorScript::nextKind(int step) {
    EditorSession& s = session();
    // Adding the catalogue size keeps the sum from going negative, so a step of -1 from the first
    // kind lands on the last. This holds for steps down to minus the catalogue size.
    s.kind = static_cast<PieceKind>((static_cast<int>(s.kind) + step + kCatalogueSize) % kCatalogueSize);
    showCursor();
}

void EditorScript::chooseKind(PieceKind kind) {
    session().kind = kind;
    showCursor();
}

void EditorScript::placeHere() {
    EditorSession& s = session();
    int placed = -1;
    // `placed` is filled in while edit() runs the function; a negative value means the piece was
    // refused, and the preview is then left alone.
    s.history.edit([&](Course& c) { placed = place(c, s.kind, s.cursor, s.yaw); });
    if (placed < 0) {
        tell("the course has as many pieces as it can hold");
        return;
    }
    // On along the road: the next road piece goes on this one's way out.
    const Placed& p = s.history.course().pieces[static_cast<std::size_t>(placed)];
    // After a Finish or a piece that is not road, the cursor stays where it is.
    if (pieceInfo(p.kind).road && p.kind != PieceKind::Finish) {
        const Port out = exitOf(p);
        s.cursor = out.at;
        s.yaw = static_cast<int>(std::lround(out.yaw));
    }
    edited();
}

void EditorScript::turnHand(int degrees) {
    session().yaw = normalYaw(session().yaw + degrees);
    showCursor();
}

void EditorScript::raiseCursor(float metres) {
    // The height stays between -20 and 60 metres: from 59, a raise of 4 stops at 60.
    session().cursor.y = std::clamp(session().cursor.y + metres, -20.0f, 60.0f);
    showCursor();
}

// Measures to the point halfway between a piece's entry and exit. `best` starts at the reach of 8
// metres and shrinks with each hit; since the test is <=, a piece exactly 8 away still counts, and
// of two equally near the later in the list wins. Gives -1 when none is in reach.
int EditorScript::pieceNearCursor() const {
    // The piece whose middle is nearest the cursor, within reach.
    const EditorSession& s = engine().require<EditorSession>();
    const auto& pieces = s.history.course().pieces;
    int nearest = -1;
    float best = 8;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Vec3 middle = (entryOf(pieces[i]).at + exitOf(pieces[i]).at) * 0.5f;
        const float d = distance(middle, s.cursor);
        if (d <= best) {
            best = d;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

void EditorScript::removeHere() {
    const int nearest = pieceNearCursor();
    if (nearest < 0) {
        tell("no piece under the cursor");
        return;
    }
    session().history.edit([&](Course& c) { remove(c, {nearest}); });
    edited();
}

void EditorScript::undo() {
    // The preview is touched only if the history really had a step to take back; redo works the
    // same way.
    if (session().history.undo()) edited();
}

void EditorScript::redo() {
    if (session().history.redo()) edited();
}

void EditorScript::nextTheme() {
    EditorSession& s = session();
    // A theme name that is not known counts as Countryside, so the next one is the theme after
    // that. The change goes through the history like any piece, and so can be undone.
    const auto now = world::themeFromName(s.history.course().theme).value_or(world::Theme::Countryside);
    const auto next = static_cast<world::Theme>((static_cast<int>(now) + 1) % kThemeCount);
    s.history.edit([&](Course& c) { c.theme = world::themeName(next); });
    edited();
}

void EditorScript::testDrive() {
    drive({});
}

void EditorScript::testFromHere() {
    BuildOptions options;
    // With no piece in reach this is -1, which drive() counts as a test of the whole course.
    options.from = pieceNearCursor();
    drive(options);
}

void EditorScript::drive(const BuildOptions& options) {
    const CourseLevel built = buildCourseLevel(session().history.course(), options);
    if (!built.level) {
        tell(built.problems.empty() ? "the course cannot be driven" : built.problems.front().text);
        return;
    }
    // Noted before the drive starts, as onStart reads it when the drive's ending comes back.
    session().partialDrive = options.from >= 0;
    if (auto* testDrive = engine().service<TestDrive>())
        testDrive->start(engine(), *built.level, std::string(scenes::Editor));
}

void EditorScript::save() {
    EditorSession& s = session();
    if (!s.finished()) {
        tell("finish a TEST drive first: a course is kept once its author has finished it");
        return;
    }
    if (!s.folder) {
        tell("courses are not kept in this game (no save folder)");
        return;
    }
    // Built without options, so the text that is written covers the whole course even if the last
    // test began partway along.
    const CourseLevel built = buildCourseLevel(s.history.course());
    const std::filesystem::path path = *s.folder / courseFileName(s.history.course().name);
    std::string error;
    if (!replaceFile(path, built.text, error)) {
        tell("could not keep " + path.filename().string() + ": " + error);
        return;
    }
    tell("KEPT as " + path.filename().string());
}

void EditorScript::back() {
    engine().loadScene(scenes::TryRoom);
}

void EditorScript::edited() {
    const Course& now = session().history.course();
    // True when the course only grew at its end: with 5 pieces shown and 6 now, the first five
    // must be equal. The size test has to come first, because std::equal reads as many pieces from
    // the new list as the shown one has.
    const bool appended = now.pieces.size() > shown_.pieces.size() &&
                          std::equal(shown_.pieces.begin(), shown_.pieces.end(), now.pieces.begin());
    if (appended)
        showNewPieces(shown_.pieces.size());
    else
        rebuildPreview();
    // New pieces get a quick look of their own at once and the full rebuild waits. Each further
    // piece restarts the 0.6 seconds, so a run of quick placements costs one rebuild. Removals and
    // theme changes have already rebuilt everything above.
    rebuildIn_ = appended ? kRebuildPause : -1;
    showCursor();
    tell("");
}

void EditorScript::rebuildPreview() {
    rebuildIn_ = -1;
    if (!previewParent) return;
    if (preview_) engine().destroy(*preview_);
    preview_ = &engine().create("CoursePreview", previewParent);
    // The copy is what edited() compares the next change with, so it must match what is drawn.
    shown_ = session().history.course();
    const LevelData level = previewLevel(shown_);
    int n = 0;
    // With `plain` false, the pieces the world draws get no look here; otherwise they would be
    // drawn twice once buildLevelWorld has run.
    for (const LevelPiece& p : level.pieces)
        addPieceLook(engine(), *preview_, p, n++, false);
    world::buildLevelWorld(engine(), level, *preview_);
}

void EditorScript::showNewPieces(std::size_t from) {
    if (!preview_) return;
    const Course& now = session().history.course();
    int n = 0;
    // Names count from 100000 to stay apart from those rebuildPreview counts from 0: the first
    // part of course piece 7, added alone, is Piece100700.
    for (std::size_t i = from; i < now.pieces.size(); ++i)
        for (const LevelPiece& p : buildPiece(now.pieces[i]).pieces)
            addPieceLook(engine(), *preview_, p, 100000 + static_cast<int>(i) * 100 + n++, true);
    shown_ = now;
}

void EditorScript::showCursor() {
    EditorSession& s = session();
    // The marker shows where the piece would land after snapping, which may differ from the
    // session's cursor.
    const Placed p = snapped(s.history.course(), s.kind, s.cursor, s.yaw);
    if (cursor) {
        cursor->setPosition(p.position() + Vec3{0, 0.3f, 0});
        cursor->setRotation(Quat::euler(0, static_cast<float>(p.yaw), 0));
        if (auto* look = cursor->get<MeshLook>()) {
            const Vec3 reach = pieceInfo(p.kind).exit;
            // As long as the piece reaches forward, but at least 4 metres so that short pieces can
            // still be seen. A reach of 20 gives a length of 20 and an offset of 10, a reach of 1
            // a length of 4 and an offset of 2.
            look->size = {shapes::kRoadWidth, 0.4f, std::max(4.0f, std::fabs(reach.z))};
            look->offset = {0, 0, look->size.z / 2};
            // Green when snapping has moved a road piece away from the cursor to join another,
            // yellow otherwise.
            const bool joined = pieceInfo(p.kind).road && p.position() != s.cursor;
            look->colour = joined ? Colour{0.2f, 0.9f, 0.35f, 0.5f} : Colour{1.0f, 0.8f, 0.1f, 0.5f};
        }
    }
    if (inHand) inHand->text = std::string(pieceInfo(s.kind).label);
    if (themeLabel) themeLabel->text = "THEME: " + s.history.course().theme;
}

// An empty text asks for the state of the course: its first road problem, else the finished time,
// else that it is ready. Any other text stands until the next call, so edited() clears old
// messages by passing an empty one.
void EditorScript::tell(std::string text) {
    if (!status) return;
    if (text.empty()) {
        const EditorSession& s = session();
        const RoadCheck check = checkRoad(s.history.course());
        if (!check.ok())
            text = check.problems.front().text;
        else if (s.finished())
            text = "FINISHED IN " + formatRaceTime(*s.finishSteps) + ": SAVE keeps the course";
        else
            text = "READY: TEST drives the course";
    }
    status->text = std::move(text);
}

} // namespace ht
