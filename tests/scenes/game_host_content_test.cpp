// Each game host reads its own content and keeps it: the levels, cars and named materials of
// one host are not another's, and a host can be pointed at a content folder of its own.
#include "scenes/game_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "gameplay/level_file.h"
#include "menus/garage_content.h"
#include "platform/render/render.h"
#include "platform/store/memory_store.h"
#include "support/quick_ads.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

HostOptions quiet() {
    HostOptions o;
    o.ads = AdsMode::None;
    o.adsSettings = test::quickAdsSettings(1);
    return o;
}

TEST(GameHostContent, EachHostReadsAndKeepsItsOwnContent) {
    const fs::path dir = fs::temp_directory_path() / ("ht_host_content_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(HT_CONTENT_DIR, dir, fs::copy_options::recursive);
    fs::remove(dir / "levels" / levelFileName(0, 0));

    MemoryStore store1, store2;
    GameHost shipped(store1, quiet());
    HostOptions o = quiet();
    o.contentDir = dir;
    GameHost trimmed(store2, o);

    const LevelSet& a = gameLevels(shipped.engine());
    const LevelSet& b = gameLevels(trimmed.engine());
    EXPECT_EQ(&a, &gameLevels(shipped.engine())) << "read once, then kept";
    EXPECT_TRUE(a.modes[0][0].has_value());
    EXPECT_FALSE(b.modes[0][0].has_value()) << "the trimmed folder has no first ramps level";
    EXPECT_EQ(b.count(0), a.count(0) - 1);
    EXPECT_EQ(trimmed.content().dir(), dir);

    // Named materials are the host's own too.
    Material& m1 = resources(shipped.engine()).material("Paint");
    m1.colour = {1, 0, 0, 1};
    EXPECT_EQ(&m1, &resources(shipped.engine()).material("Paint"));
    EXPECT_NE(&m1, &resources(trimmed.engine()).material("Paint"));
    EXPECT_FALSE(garageContent(trimmed.engine()).cars.empty());
    fs::remove_all(dir);
}

TEST(GameHostContent, AnEngineWithoutAHostMakesItsOwnOnFirstUse) {
    Engine e;
    EXPECT_EQ(e.service<Content>(), nullptr);
    const LevelSet& levels = gameLevels(e);
    ASSERT_NE(e.service<Content>(), nullptr);
    EXPECT_GT(levels.count(0), 0);
    EXPECT_EQ(&levels, &gameLevels(e));
    Engine other;
    EXPECT_NE(&levels, &gameLevels(other));
}

} // namespace
} // namespace ht
