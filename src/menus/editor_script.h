#pragma once
// The level editor's screen ("Editor"): the course in 3D under an orbit camera, a cursor that
// shows where the piece in hand lands (joined to a road's end when near one), and the edits of
// editor/edit_commands.h behind buttons and keys. TEST drives the course and comes back here;
// SAVE keeps it beside the save once its author has finished it.
//
// Keys: arrows or WASD move the cursor, Shift with Up/Down raises and lowers it, R turns the
// piece (Shift+R the other way), Space or Return places it, Escape goes back.
#include <string>

#include "editor/course_build.h"
#include "editor/editor_session.h"
#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace ht {

class EditorScript : public Script {
public:
    Text* status = nullptr; // what the course lacks, or that it is ready
    Text* inHand = nullptr; // the piece in hand
    Text* themeLabel = nullptr;
    GameObject* cursor = nullptr;
    GameObject* previewParent = nullptr; // the course's pieces are rebuilt under a child of it

    void nextKind(int step);
    void chooseKind(editor::PieceKind kind);
    // Moves the cursor one step: x to the camera's right, z away from it.
    void moveCursor(Vec3 direction);
    void placeHere();
    void turnHand(int degrees);
    void raiseCursor(float metres);
    void removeHere();
    void undo();
    void redo();
    void nextTheme();
    void testDrive();
    // A drive from the road piece nearest the cursor (alone, and not counted as finishing).
    void testFromHere();
    void save();
    void back();

    [[nodiscard]] editor::EditorSession& session();

private:
    void onStart() override;
    void onUpdate() override;
    void edited();
    // The whole course with the land, scenery and road surfaces of its theme; costly, so edits
    // in a row show at once as plain looks and the whole is rebuilt once they pause.
    void rebuildPreview();
    void showNewPieces(std::size_t from);
    void showCursor();
    void tell(std::string text);
    void drive(const editor::BuildOptions& options);
    [[nodiscard]] int pieceNearCursor() const;

    GameObject* preview_ = nullptr;
    editor::Course shown_; // what the preview shows
    float rebuildIn_ = -1; // seconds until the whole preview is rebuilt; negative: it is up to date
};

} // namespace ht
