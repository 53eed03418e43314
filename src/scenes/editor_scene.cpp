// The level editor ("Editor"), reached by CREATE on the mode screen.
//
// Buttons (object name -> EditorScript):
//   EditorPrevPieceButton / EditorNextPieceButton   nextKind(-1 / +1)
//   EditorPlaceButton    placeHere        EditorTurnButton    turnHand(90)
//   EditorRaiseButton    raiseCursor(+1)  EditorLowerButton   raiseCursor(-1)
//   EditorDeleteButton   removeHere       EditorUndoButton    undo   EditorRedoButton  redo
//   EditorTestButton     testDrive        EditorSaveButton    save   EditorBackButton  back
//   EditorLeft/Right/Forward/BackwardButton   move the cursor (for touch)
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
    menu::title(e, &root, "CREATE A COURSE");
    ed.status = text(e, "EditorStatus", &root, {{0.5f, 0.0f}, {0, 110}, {1100, 40}}, "", 26, palette::kGold)
                    .get<Text>();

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
    constexpr float kCell = 150, kRow = 52;
    for (int i = 0; i < editor::kCatalogueSize; ++i) {
        const auto kind = static_cast<editor::PieceKind>(i);
        const std::string_view label = editor::pieceInfo(kind).label;
        const bool road = editor::pieceInfo(kind).road;
        button(
            e, buttons::editor::piece(label), &root,
            {{1.0f, 0.0f},
             {-(kCell / 2 + 10) - static_cast<float>(1 - i % 2) * (kCell + 6),
              100 + (static_cast<float>(i / 2) + 0.5f) * kRow},
             {kCell, kRow - 6}},
            std::string(label), [&ed, kind] { ed.chooseKind(kind); },
            road ? palette::kButtonGrey : palette::kButtonRed);
    }

    // The edits along the bottom.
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
        {buttons::editor::Save, "SAVE", [&ed] { ed.save(); }, palette::kButtonBlue},
    };
    constexpr float kWidth = 118, kGap = 8;
    for (std::size_t i = 0; i < std::size(actions); ++i)
        button(e, std::string(actions[i].name), &root,
               {{0.0f, 1.0f}, {20 + kWidth / 2 + static_cast<float>(i) * (kWidth + kGap), -60}, {kWidth, 70}},
               actions[i].caption, actions[i].act, actions[i].colour);

    // The cursor's arrows, for touch (keys: arrows or WASD).
    const struct {
        std::string_view name;
        const char* caption;
        Vec2 at;
        std::function<void()> act;
    } moves[] = {
        {buttons::editor::Forward,
         "^",
         {90, -310},
         [&ed] {
             ed.moveCursor({0, 0, 1});
         }},
        {buttons::editor::Backward,
         "v",
         {90, -230},
         [&ed] {
             ed.moveCursor({0, 0, -1});
         }},
        {buttons::editor::Left,
         "<",
         {30, -270},
         [&ed] {
             ed.moveCursor({-1, 0, 0});
         }},
        {buttons::editor::Right,
         ">",
         {150, -270},
         [&ed] {
             ed.moveCursor({1, 0, 0});
         }},
    };
    for (const auto& m : moves)
        button(e, std::string(m.name), &root, {{0.0f, 1.0f}, {m.at.x + 30, m.at.y}, {70, 70}}, m.caption,
               m.act, palette::kButtonBlue);

    button(
        e, std::string(buttons::editor::Back), &root, {{0.0f, 0.0f}, {110, 50}, {170, 70}}, "BACK",
        [&ed] { ed.back(); }, palette::kButtonGrey);
    menu::audio(e);
}

} // namespace ht
