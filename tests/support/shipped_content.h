#pragma once
// The shipped content for tests that read it without a game of their own: read once per test
// program (the game itself keeps what it reads in its host's Content).
#include "gameplay/level_file.h"
#include "menus/garage_content.h"
#include "platform/core/content_dir.h"

namespace ht::test {

inline const GarageContent& shippedGarage() {
    static const GarageContent g = loadGarageContent(contentDir());
    return g;
}

inline const LevelSet& shippedLevels() {
    static const LevelSet l = loadLevelSet(contentDir() / "levels");
    return l;
}

} // namespace ht::test
