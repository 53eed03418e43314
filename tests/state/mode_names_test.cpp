// The modes' and levels' names, and the words that name a mode on the command line and in the
// level files' names.
#include "state/mode_names.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

TEST(ModeNames, EachModeHasItsNamesAndItsWordReadsBack) {
    struct Case {
        int mode;
        const char *name, *title, *word;
    };
    for (const Case& c :
         {Case{kModeRamps, "Ramps", "RAMPS", "ramps"}, Case{kModeStunts, "Stunts", "STUNTS", "stunts"}}) {
        EXPECT_STREQ(modeName(c.mode), c.name);
        EXPECT_STREQ(modeTitle(c.mode), c.title);
        EXPECT_STREQ(modeWord(c.mode), c.word);
        EXPECT_EQ(modeOfWord(c.word), c.mode);
    }
    EXPECT_STREQ(modeName(7), "Stunts") << "the level scene plays any other code as Stunts";
    for (const char* other : {"", "Ramps", "ramp", "stunts ", "0"})
        EXPECT_FALSE(modeOfWord(other)) << '"' << other << '"';
}

TEST(ModeNames, LevelsCountFromOneWherePlayersReadThem) {
    EXPECT_EQ(levelName(kModeRamps, 0), "Ramps level 1");
    EXPECT_EQ(levelName(kModeStunts, 19), "Stunts level 20");
}

} // namespace
} // namespace ht
