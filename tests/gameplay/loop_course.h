#pragma once
// A level with one loop, shared by the tests of the racing line and of the corner boards.
#include "gameplay/level_file.h"

namespace ht::test {

// A small course `height` metres up with a loop (radius 9) at z = 100 that climbs over its own
// entry and comes down 10 m to the right, then on to the finish at z = 200. As in the level
// files, the racing line gives only the loop's entry, top and exit, so its way up stands right
// over its way in.
inline LevelData loopCourse(float height = 0) {
    LevelData level;
    level.path = {
        {0, height, 0}, {0, height, 100}, {5, height + 16.5f, 100}, {10, height, 120}, {10, height, 200}};
    LevelPiece loop;
    loop.kind = LevelPiece::Kind::Loop;
    loop.pose.position = {0, height, 100};
    loop.size = {8, 18, 18};
    loop.offset = 10;
    level.pieces.push_back(loop);
    return level;
}

} // namespace ht::test
