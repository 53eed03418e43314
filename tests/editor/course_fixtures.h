#pragma once
// Small courses the editor tests build the way a player would: each road piece dropped near
// the way out of the one before, so it snaps on.
#include "editor/edit_commands.h"

namespace ht::editor::test {

// Drops a road piece at the way out of the last road piece placed, facing along it.
inline int append(Course& c, PieceKind kind) {
    for (auto it = c.pieces.rbegin(); it != c.pieces.rend(); ++it)
        if (pieceInfo(it->kind).road) {
            const Port out = exitOf(*it);
            return place(c, kind, out.at + Vec3{0.7f, 0, 0.4f}, 0);
        }
    return place(c, kind, {}, 0);
}

// Start, a road, a kicker, a gap of 16 m, a road, a right bend, a road with a checkpoint and
// a hammer over it, a road, the finish: ten pieces, a jump and a bend.
inline Course jumpAndBend() {
    Course c;
    c.name = "Jump And Bend";
    append(c, PieceKind::Start);
    append(c, PieceKind::Road);
    append(c, PieceKind::Kicker);
    const Port lip = exitOf(c.pieces.back());
    place(c, PieceKind::Road, lip.at + forwardOf(lip.yaw) * 16, static_cast<int>(lip.yaw));
    append(c, PieceKind::BendRight);
    const int road = append(c, PieceKind::Road);
    const Vec3 mid = toCourse(c.pieces[static_cast<std::size_t>(road)], {0, 0, 10});
    place(c, PieceKind::Checkpoint, mid, c.pieces[static_cast<std::size_t>(road)].yaw);
    place(c, PieceKind::Hammer, mid + forwardOf(90) * 5, c.pieces[static_cast<std::size_t>(road)].yaw);
    append(c, PieceKind::Road);
    append(c, PieceKind::Finish);
    return c;
}

} // namespace ht::editor::test
