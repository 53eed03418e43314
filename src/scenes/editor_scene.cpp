// The level editor ("Editor"), reached by CREATE on the mode screen.
//
// Buttons (object name -> EditorScript):
//   EditorPrevPieceButton / EditorNextPieceButton   nextKind(-1 / +1)
//   EditorPlaceButton    placeHere        EditorTurnButton    turnHand(90)
//   EditorRaiseButton    raiseCursor(+1)  EditorLowerButton   raiseCursor(-1)
//   EditorDeleteButton   removeHere       EditorUndoButton    undo   EditorRedoButton  redo
//   EditorTestButton     testDrive        EditorSaveButton    save   EditorBackButton  back
//   EditorTestHereButton testFromHere     EditorThemeButton   nextTheme        EditorPiece<Label>Button
//   chooseKind EditorLeft/Right/Forward/BackwardButton   move the cursor (for touch)
#include <string>

#include "cameras/cam_rotate.h"
#include "editor/course.h"
#include "menus/button_names.h"
#include "menus/editor_script.h"
#include "menus/menu_scene_parts.h"
#include "platform/render/render.h"
#include "platform/ui/layout.h"
#include "scenes/scenes.h"

namespace ht {

void buildEditorScene(Engine& e) {
    using namespace ui;
    GameObject& controller = e.create("EditorController");
    auto& ed = controller.add<EditorScript>();

    GameObject& cursor = e.create("EditorCursor");
    auto& look = cursor.add<MeshLook>();
    look.castShadow = false;
    ed.cursor = &cursor;
    ed.previewParent = &e.create("Course");

    GameObject& cam = e.create("EditorCamera");
    cam.setPosition({-40, 45, -50});
    cam.add<Camera>().farClip = 3000;
    auto& orbit = cam.add<CamRotate>();
    orbit.targetObject = cursor;
    orbit.averageDistance = 70;
    orbit.minDistance = 15;
    orbit.maxDistance = 300;
    orbit.yMinLimit = 8;
    orbit.yMaxLimit = 85;
    orbit.XMinLimit = -100000;
    orbit.XMaxLimit = 100000;
    orbit.rotateOnOff = 0; // no idle drift: the course stays where the author left it

    GameObject& root = menu::canvas(e);
    GameObject& title = menu::title(e, &root, "CREATE A COURSE");
    GameObject& status =
        text(e, "EditorStatus", &root, {{0.5f, 0.0f}, {0, 110}, {1100, 40}}, "", 26, palette::kGold);
    ed.status = status.get<Text>();
    GameObject& keys =
        text(e, "EditorKeys", &root, {{0.5f, 0.0f}, {-150, 150}, {900, 30}},
             "arrows / WASD move   Shift + Up / Down raise   R turn   Space place   drag to look round", 18,
             palette::kTextDim);

    // The piece in hand, between the arrows that change it.
    GameObject& hand = panel(e, "EditorHand", &root, {{0.0f, 1.0f}, {460, -160}, {430, 70}});
    ed.inHand = text(e, "EditorHandLabel", &hand, centred(0, 0, 280, 60), "", 30).get<Text>();
    button(
        e, std::string(buttons::editor::PrevPiece), &hand, centred(-180, 0, 64, 60), "<",
        [&ed] { ed.nextKind(-1); }, palette::kButtonBlue);
    button(
        e, std::string(buttons::editor::NextPiece), &hand, centred(180, 0, 64, 60), ">",
        [&ed] { ed.nextKind(1); }, palette::kButtonBlue);

    // The palette: every piece of the catalogue, two columns down the right edge.
    constexpr float kCell = 150, kRow = 52, kRows = (editor::kCatalogueSize + 1) / 2;
    GameObject& pieces =
        widget(e, "EditorPalette", &root,
               {{1.0f, 0.0f}, {-(kCell + 13), 100 + kRows * kRow / 2}, {2 * kCell + 6, kRows * kRow}});
    for (int i = 0; i < editor::kCatalogueSize; ++i) {
        const auto kind = static_cast<editor::PieceKind>(i);
        const std::string_view label = editor::pieceInfo(kind).label;
        button(
            e, buttons::editor::piece(label), &pieces,
            centred((i % 2 ? 1.0f : -1.0f) * (kCell + 6) / 2,
                    (static_cast<float>(i / 2) + 0.5f - kRows / 2) * kRow, kCell, kRow - 6),
            std::string(label), [&ed, kind] { ed.chooseKind(kind); },
            editor::pieceInfo(kind).road ? palette::kButtonGrey : palette::kButtonRed);
    }

    // The edits along the bottom, in two groups of five: the piece, then the course.
    const struct {
        std::string_view name;
        const char* caption;
        std::function<void()> act;
        Colour colour;
    } actions[] = {
        {buttons::editor::Place, "PLACE", [&ed] { ed.placeHere(); }, palette::kButtonGreen},
        {buttons::editor::Turn, "TURN", [&ed] { ed.turnHand(90); }, palette::kButton},
        {buttons::editor::Raise, "RAISE", [&ed] { ed.raiseCursor(1); }, palette::kButton},
        {buttons::editor::Lower, "LOWER", [&ed] { ed.raiseCursor(-1); }, palette::kButton},
        {buttons::editor::Delete, "DELETE", [&ed] { ed.removeHere(); }, palette::kButtonRed},
        {buttons::editor::Undo, "UNDO", [&ed] { ed.undo(); }, palette::kButtonGrey},
        {buttons::editor::Redo, "REDO", [&ed] { ed.redo(); }, palette::kButtonGrey},
        {buttons::editor::Test, "TEST", [&ed] { ed.testDrive(); }, palette::kButtonGreen},
        {buttons::editor::TestHere, "FROM HERE", [&ed] { ed.testFromHere(); }, palette::kButtonGreen},
        {buttons::editor::Save, "SAVE", [&ed] { ed.save(); }, palette::kButtonBlue},
    };
    constexpr float kWidth = 112, kGap = 6, kGroup = 5 * (kWidth + kGap);
    GameObject* groups[2] = {};
    for (int g = 0; g < 2; ++g) {
        groups[g] =
            &widget(e, g == 0 ? "EditorPieceEdits" : "EditorCourseEdits", &root,
                    {{0.0f, 1.0f}, {20 + kGroup / 2 + static_cast<float>(g) * kGroup, -60}, {kGroup, 70}});
        for (int i = 0; i < 5; ++i) {
            const auto& a = actions[g * 5 + i];
            button(e, std::string(a.name), groups[g],
                   centred((static_cast<float>(i) - 2) * (kWidth + kGap), 0, kWidth, 70), a.caption, a.act,
                   a.colour);
        }
    }

    // The cursor's arrows, for touch (keys: arrows or WASD).
    GameObject& arrows = widget(e, "EditorArrows", &root, {{0.0f, 1.0f}, {120, -270}, {210, 150}});
    const struct {
        std::string_view name;
        const char* caption;
        Vec2 at;
        Vec3 way;
    } moves[] = {
        {buttons::editor::Forward, "^", {0, -40}, {0, 0, 1}},
        {buttons::editor::Backward, "v", {0, 40}, {0, 0, -1}},
        {buttons::editor::Left, "<", {-70, 0}, {-1, 0, 0}},
        {buttons::editor::Right, ">", {70, 0}, {1, 0, 0}},
    };
    for (const auto& m : moves)
        button(
            e, std::string(m.name), &arrows, centred(m.at.x, m.at.y, 70, 70), m.caption,
            [&ed, way = m.way] { ed.moveCursor(way); }, palette::kButtonBlue);

    GameObject& theme = button(
        e, std::string(buttons::editor::Theme), &root, {{0.0f, 0.0f}, {330, 50}, {250, 60}}, "THEME",
        [&ed] { ed.nextTheme(); }, palette::kButtonBlue);
    ed.themeLabel = theme.children().front()->get<Text>();
    GameObject& back = button(
        e, std::string(buttons::editor::Back), &root, {{0.0f, 0.0f}, {110, 50}, {170, 70}}, "BACK",
        [&ed] { ed.back(); }, palette::kButtonGrey);

    // On a window taller than wide: the view in the middle, the palette over it on the right,
    // the edits in two rows along the bottom with the arrows and the piece in hand above them.
    constexpr float kGrow = 1.6f;
    inPortrait(back, {0.0f, 0.0f}, {150, 70}, kGrow);
    inPortrait(theme, {1.0f, 0.0f}, {-220, 70}, kGrow);
    inPortrait(title, {0.5f, 0.0f}, {0, 190}, 1.3f);
    inPortrait(status, {0.5f, 0.0f}, {0, 260}, 1.4f);
    inPortrait(keys, {0.5f, 1.0f}, {0, -60}, 1.3f);
    inPortrait(pieces, {1.0f, 0.0f}, {-(kCell + 13) * kGrow, 320 + kRows * kRow * kGrow / 2}, kGrow);
    inPortrait(*groups[1], {0.5f, 1.0f}, {0, -160}, kGrow);
    inPortrait(*groups[0], {0.5f, 1.0f}, {0, -290}, kGrow);
    inPortrait(arrows, {0.0f, 1.0f}, {200, -520}, kGrow);
    inPortrait(hand, {1.0f, 1.0f}, {-380, -470}, kGrow);
    menu::audio(e);
}

} // namespace ht
