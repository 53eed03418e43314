/*
 * Sends levels through writeLevel and parseLevel and compares what comes back with what went in.
 * One test walks the shipped levels, checks them field by field, then writes the parsed copy again
 * and compares the two texts. The other gives a copied level a name full of characters that JSON
 * must escape.
 */
#include "gameplay/level_writer.h"

#include <gtest/gtest.h>

#include "support/shipped_content.h"

namespace ht {
namespace {

// Compares with exact equality, not a tolerance, so a number written with too few digits to
// restore the same value fails here. The label in `what` tells which level and object differed, as
// one test covers them all.
void expectSamePose(const LevelPose& a, const LevelPose& b, const std::string& what) {
    EXPECT_EQ(a.position.x, b.position.x) << what;
    EXPECT_EQ(a.position.y, b.position.y) << what;
    EXPECT_EQ(a.position.z, b.position.z) << what;
    EXPECT_EQ(a.rotation.x, b.rotation.x) << what;
    EXPECT_EQ(a.rotation.y, b.rotation.y) << what;
    EXPECT_EQ(a.rotation.z, b.rotation.z) << what;
}

// Written out and read back, every shipped level is the same level to the last bit, and
// writing it again gives the same text.
TEST(LevelWriter, EveryShippedLevelReadsBackTheSame) {
    int levels = 0;
    for (const auto& mode : test::shippedLevels().modes)
        for (const auto& slot : mode) {
            // An empty slot is passed over and not counted, so the total at the end counts only
            // levels that were compared.
            if (!slot) continue;
            const LevelData& a = *slot;
            const std::string text = writeLevel(a);
            LevelLoad back = parseLevel(text, a.file);
            // Stops the test on a failed parse, because the next line dereferences the result. The
            // first parse error, if there is one, goes into the message.
            ASSERT_TRUE(back.level) << a.file << ": " << (back.errors.empty() ? "" : back.errors.front());
            const LevelData& b = *back.level;
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.theme, b.theme);
            EXPECT_EQ(a.minutes, b.minutes);
            EXPECT_EQ(a.seconds, b.seconds);
            EXPECT_EQ(a.skySpeed, b.skySpeed);
            expectSamePose(a.spawn, b.spawn, a.file + " spawn");
            ASSERT_EQ(a.path.size(), b.path.size());
            for (std::size_t i = 0; i < a.path.size(); ++i)
                EXPECT_TRUE(a.path[i].x == b.path[i].x && a.path[i].y == b.path[i].y &&
                            a.path[i].z == b.path[i].z);
            // The sizes are asserted, not just expected: the loop indexes both lists by the first
            // one's length and would read past the end of a shorter copy.
            ASSERT_EQ(a.pieces.size(), b.pieces.size()) << a.file;
            for (std::size_t i = 0; i < a.pieces.size(); ++i) {
                const LevelPiece &p = a.pieces[i], &q = b.pieces[i];
                const std::string what = a.file + " piece " + std::to_string(i);
                EXPECT_EQ(p.kind, q.kind) << what;
                expectSamePose(p.pose, q.pose, what);
                EXPECT_TRUE(p.size.x == q.size.x && p.size.y == q.size.y && p.size.z == q.size.z) << what;
                EXPECT_EQ(p.colour, q.colour) << what;
                EXPECT_TRUE(p.angle == q.angle && p.bank == q.bank && p.offset == q.offset &&
                            p.period == q.period && p.phase == q.phase && p.travel == q.travel)
                    << what;
            }
            ASSERT_EQ(a.volumes.size(), b.volumes.size()) << a.file;
            for (std::size_t i = 0; i < a.volumes.size(); ++i) {
                EXPECT_EQ(a.volumes[i].tag, b.volumes[i].tag);
                EXPECT_EQ(a.volumes[i].speedValue, b.volumes[i].speedValue);
                EXPECT_EQ(a.volumes[i].colour, b.volumes[i].colour);
                expectSamePose(a.volumes[i].pose, b.volumes[i].pose, a.file + " volume " + std::to_string(i));
            }
            ASSERT_EQ(a.opponents.size(), b.opponents.size()) << a.file;
            for (std::size_t i = 0; i < a.opponents.size(); ++i) {
                EXPECT_EQ(a.opponents[i].tag, b.opponents[i].tag);
                EXPECT_EQ(a.opponents[i].maxSpeed, b.opponents[i].maxSpeed);
                EXPECT_EQ(a.opponents[i].boost, b.opponents[i].boost);
                EXPECT_EQ(a.opponents[i].path.size(), b.opponents[i].path.size());
                expectSamePose(a.opponents[i].start, b.opponents[i].start, a.file + " opponent");
            }
            // Comparing whole texts also catches a value that is written but lost in parsing, even
            // if no check above looks at it.
            EXPECT_EQ(writeLevel(b), text) << a.file;
            ++levels;
        }
    // Without this count the test would pass on an empty set of levels, since the loops would then
    // check nothing.
    EXPECT_EQ(levels, 40);
}

TEST(LevelWriter, NamesWithQuotesAndControlsAreEscaped) {
    // Works on a copy, so the new name doesn't reach the shared shipped level.
    LevelData level = *test::shippedLevels().modes[0][0];
    level.name = "A \"quoted\"\\ name\n\x01";
    LevelLoad back = parseLevel(writeLevel(level), "ramps_00.json");
    ASSERT_TRUE(back.level);
    EXPECT_EQ(back.level->name, level.name);
}

} // namespace
} // namespace ht
