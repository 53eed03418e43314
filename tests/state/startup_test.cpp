/*
 * Steps the engine by hand from the startup scene, on an empty in-memory store, to check when the
 * garage opens and which objects stay alive across scene loads. Waits are counted in frames of a
 * sixtieth of a second.
 */
#include <gtest/gtest.h>

#include "platform/store/memory_store.h"
#include "scenes/game_host.h"
#include "state/scene_names.h"

namespace ht {
namespace {

TEST(StartUp, WaitsOneSecondOfGameTimeThenOpensTheGarageWritingNothing) {
    MemoryStore store;
    GameHost host(store);
    host.start();
    Engine& e = host.engine();
    EXPECT_EQ(e.sceneName(), scenes::Startup);
    e.runFrames(59); // just short of a second
    EXPECT_EQ(e.sceneName(), scenes::Startup);
    EXPECT_TRUE(store.entries().empty());
    // 61 frames in all, just past the second.
    e.runFrames(2);
    EXPECT_EQ(e.sceneName(), scenes::CarSelection);
}

// At half speed 100 frames are not enough, while 130 make about 1.08 s of game time.
TEST(StartUp, TimeScaleStretchesTheWait) {
    MemoryStore store;
    GameHost host(store);
    host.start();
    host.engine().setTimeScale(0.5f);
    host.engine().runFrames(100); // 0.83 s of game time
    EXPECT_EQ(host.engine().sceneName(), scenes::Startup);
    host.engine().runFrames(30);
    EXPECT_EQ(host.engine().sceneName(), scenes::CarSelection);
}

TEST(StartUp, AdvertObjectsExistOnceAndOutliveEveryLoad) {
    MemoryStore store;
    GameHost host(store);
    host.start();
    Engine& e = host.engine();
    GameObject* ads = e.findWithTag("ads");
    GameObject* backup = e.findWithTag("backupads");
    ASSERT_TRUE(ads && backup);
    for (auto name : {scenes::CarSelection, scenes::TryRoom, scenes::LevelSelection, scenes::GameOver}) {
        e.loadScene(name);
        e.runFrames(1);
        EXPECT_EQ(e.sceneName(), name);
        EXPECT_EQ(e.findAllWithTag("ads").size(), 1u);
        // Comparing pointers shows that the object survived the load and was not replaced by a new
        // one with the same tag.
        EXPECT_EQ(e.findWithTag("ads"), ads);
        EXPECT_EQ(e.findWithTag("backupads"), backup);
    }
}

} // namespace
} // namespace ht
