/*
 * Checks how a level gets its theme: `themeOf` picks one from the level's own theme, title, mode
 * and index, theme names convert both ways, and a parsed level file carries its theme through to
 * `themeOf`.
 */
#include "gameplay/world/theme.h"

#include <gtest/gtest.h>

#include "gameplay/level_file.h"

namespace ht::world {
namespace {

// Without a `theme` argument, the title or the mode and index must settle the result.
LevelData level(int mode, int index, std::string name, std::string theme = "") {
    LevelData l;
    l.mode = mode;
    l.index = index;
    l.name = std::move(name);
    l.theme = std::move(theme);
    return l;
}

TEST(WorldTheme, TheFileWinsThenTheTitleThenModeAndIndex) {
    struct Case {
        LevelData level;
        Theme expected;
    };
    // The first two rows differ only in the theme, so only that can turn City into Snow.
    const Case cases[] = {
        {level(1, 15, "Rooftops"), Theme::City},
        {level(1, 15, "Rooftops", "snow"), Theme::Snow}, // the file's own theme wins over the title
        {level(0, 12, "Canyon Hop"), Theme::Canyon},
        {level(0, 16, "CRATE CANYON"), Theme::Canyon},
        {level(1, 18, "Razor Ridge"), Theme::Canyon},
        {level(0, 0, "First Air"), Theme::Countryside},
        {level(1, 0, "Deck Drop"), Theme::City},
        {level(1, 3, "Sky Bridge"), Theme::NightCity},
    };
    for (const Case& c : cases)
        EXPECT_EQ(themeOf(c.level), c.expected) << c.level.name << " / " << c.level.theme;
}

// The list is written out by hand, so a new Theme is not covered until it is added here.
TEST(WorldTheme, EveryNameReadsBackAsItsTheme) {
    for (Theme t : {Theme::Canyon, Theme::Desert, Theme::Countryside, Theme::Seaside, Theme::City,
                    Theme::NightCity, Theme::Quarry, Theme::Snow})
        EXPECT_EQ(themeFromName(themeName(t)), t);
    // An unknown name gives an empty result, not a default theme.
    EXPECT_FALSE(themeFromName("jungle"));
    EXPECT_FALSE(themeFromName(""));
}

TEST(WorldTheme, LevelFileKeepsItsTheme) {
    const LevelLoad load = parseLevel(R"({"theme": "quarry", "timer": {"minutes": 1, "seconds": 0},
        "spawn": {"position": [0, 1, 0]}, "path": [[0, 0, 0], [0, 0, 50]],
        "pieces": [{"position": [0, -0.5, 25], "size": [14, 1, 60]}],
        "volumes": [{"tag": "FinishPlace", "position": [0, 2, 45], "size": [14, 6, 3]}]})",
                                      "content/levels/ramps_02.json");
    // Reports parse errors first, since the assertion below ends the test when no level was
    // loaded.
    for (const auto& e : load.errors)
        ADD_FAILURE() << e;
    ASSERT_TRUE(load.level);
    EXPECT_EQ(load.level->theme, "quarry");
    EXPECT_EQ(themeOf(*load.level), Theme::Quarry);
}

} // namespace
} // namespace ht::world
