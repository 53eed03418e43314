// The levels' worlds in the desktop door: the trigger volumes, the spawn point and the racing
// line add no pixels of their own, and four levels are pictured at their intro, in the middle
// of the race and at the finish (saved under the build folder as world_*.png), each picture
// drawn and each different from the one before.
#include <gtest/gtest.h>

#include <string>

#include "desktop_fixture.h"
#include "gameplay/race_standings.h"
#include "platform/physics/collider.h"
#include "platform/render/render.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {
namespace {

class LevelWorld : public DesktopFixture {
protected:
    LevelWorld() { hostOptions.autopilot = true; }

    bool startLevel(int mode, int level) {
        store->setInt(keys::GameMode, mode);
        store->setInt(keys::LevelSelected, level);
        host->startAt(scenes::GamePlay);
        return runUntil([&] { return host->engine().sceneName() == scenes::GamePlay; }, 3);
    }
    Screenshot shoot(const std::string& file) {
        Screenshot s;
        for (int i = 0; i < 3; ++i)
            s = drawFrame();
        save(s, file);
        return s;
    }
    static int colours(const Screenshot& s) {
        std::vector<std::uint32_t> seen;
        for (int y = 0; y < s.height; y += 16)
            for (int x = 0; x < s.width; x += 16) {
                auto p = s.at(x, y);
                std::uint32_t c = (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4);
                if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
            }
        return static_cast<int>(seen.size());
    }
};

TEST_F(LevelWorld, TriggersSpawnPointAndRacingLineAddNoPixels) {
    openDoor(480, 270);
    if (!door) return;
    ASSERT_TRUE(startLevel(kModeStunts, 3));
    Engine& e = host->engine();
    runUntil([] { return false; }, 2); // into the intro's first shot
    // The volumes carry no look of their own (a crate is a child of its box).
    std::vector<GameObject*> unseen;
    for (GameObject* o : e.allObjects()) {
        const BoxCollider* box = o->get<BoxCollider>();
        if (!box || !box->isTrigger() || !o->activeInHierarchy()) continue;
        EXPECT_EQ(o->get<MeshLook>(), nullptr) << "the volume \"" << o->name() << "\" has a look";
        if (o->tag() != "Box") unseen.push_back(o);
    }
    ASSERT_GT(unseen.size(), 5u);
    for (const char* name : {"SpawnPoint", "Navmesh_Stunts_3"}) {
        GameObject* o = e.find(name);
        ASSERT_NE(o, nullptr) << name;
        unseen.push_back(o);
    }
    // The same moment drawn with them and without them, through a still camera above the
    // start that looks down the course over the first volumes.
    GameObject* spawn = e.find("SpawnPoint");
    ASSERT_NE(spawn, nullptr);
    GameObject& still = e.create("StillCamera");
    still.add<Camera>().depth = 1000;
    still.setPosition(spawn->position() + spawn->rotation() * Vec3{0, 6, -10});
    still.setRotation(spawn->rotation() * Quat::angleAxis(12, {1, 0, 0}));
    const Screenshot with = drawFrame(0);
    EXPECT_EQ(differingPixels(with, drawFrame(0)), 0) << "a still frame is not the same twice";
    for (GameObject* o : unseen)
        o->setActive(false);
    const Screenshot without = drawFrame(0);
    save(with, "world_volumes_shown.png");
    EXPECT_EQ(differingPixels(with, without), 0) << "trigger volumes, spawn point or racing line are drawn";
}

struct Pictured {
    int mode, index;
    const char* name;
};
class LevelPictures : public LevelWorld, public ::testing::WithParamInterface<Pictured> {};

TEST_P(LevelPictures, AtIntroMidRaceAndFinish) {
    openDoor(640, 360);
    if (!door) return;
    const Pictured l = GetParam();
    ASSERT_TRUE(startLevel(l.mode, l.index));
    Engine& e = host->engine();
    runUntil([] { return false; }, 1.5f);
    const Screenshot intro = shoot(std::string("world_") + l.name + "_1_intro.png");
    EXPECT_GT(colours(intro), 20) << "the intro is nearly blank";

    GameObject* player = nullptr;
    AiCarUIdisplay* progress = nullptr;
    VehicleController* car = nullptr;
    auto find = [&] {
        player = e.findWithTag("Player");
        progress = player ? player->get<AiCarUIdisplay>() : nullptr;
        car = player ? player->get<VehicleController>() : nullptr;
        return progress && car && car->speed() > 5;
    };
    ASSERT_TRUE(runUntil(find, 60)) << "the race did not start";
    // Mid-race, in the air if the course allows (a jump in the first two thirds).
    const bool flying =
        runUntil([&] { return progress->carUIvalue < 0.66f && !car->grounded() && car->speed() > 10; }, 120);
    if (!flying) ADD_FAILURE() << "the car never left the ground in the middle of the course";
    const Screenshot mid = shoot(std::string("world_") + l.name + "_2_mid_race.png");
    EXPECT_GT(colours(mid), 20);
    EXPECT_GT(differingPixels(intro, mid), mid.width * mid.height / 10);
    ASSERT_TRUE(
        runUntil([&] { return progress->carUIvalue < 0.01f || e.sceneName() != scenes::GamePlay; }, 200))
        << "the car did not reach the finish";
    const Screenshot finish = shoot(std::string("world_") + l.name + "_3_finish.png");
    EXPECT_GT(colours(finish), 20);
    EXPECT_GT(differingPixels(mid, finish), finish.width * finish.height / 10);
}

INSTANTIATE_TEST_SUITE_P(
    FourLevels, LevelPictures,
    ::testing::Values(Pictured{kModeRamps, 0, "ramps_00"}, Pictured{kModeRamps, 10, "ramps_10"},
                      Pictured{kModeStunts, 3, "stunts_03"}, Pictured{kModeStunts, 15, "stunts_15"}),
    [](const ::testing::TestParamInfo<Pictured>& p) { return std::string(p.param.name); });

} // namespace
} // namespace ht
