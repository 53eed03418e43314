// The level scene holds what the race plays: the chosen level and the chosen car (the other
// levels and cars stay content until asked for), and without a window nothing to draw.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gameplay/gameplay_script.h"
#include "gameplay/level_file.h"
#include "gameplay/race_standings.h"
#include "gameplay/run_recording.h"
#include "gameplay/tags.h"
#include "menus/car_model.h"
#include "menus/garage_content.h"
#include "platform/render/render.h"
#include "platform/store/memory_store.h"
#include "scenes/game_host.h"
#include "scenes/gameplay_scene.h"
#include "state/keys.h"
#include "state/race_runs.h"
#include "state/scene_names.h"

namespace ht {
namespace {

struct Level {
    MemoryStore store;
    std::unique_ptr<GameHost> host;
    Level(int mode, int level, int car, bool drawn) {
        store.setInt(keys::GameMode, mode);
        store.setInt(keys::LevelSelected, level);
        store.setInt(keys::SelectedCar, car);
        HostOptions o;
        o.ads = AdsMode::None;
        o.drawn = drawn;
        host = std::make_unique<GameHost>(store, o);
        host->startAt(scenes::GamePlay);
    }
    Engine& e() { return host->engine(); }
    GamePlayScript& gp() { return *e().find(names::StaticObject)->get<GamePlayScript>(); }
};

int built(const std::vector<GameObject*>& list) {
    int n = 0;
    for (GameObject* o : list)
        n += o != nullptr;
    return n;
}

TEST(OneLevel, OnlyTheChosenLevelAndCarAreBuilt) {
    for (bool drawn : {false, true}) {
        SCOPED_TRACE(drawn ? "window" : "headless");
        Level l(1, 4, 2, drawn);
        l.e().frame(Engine::kFixedDeltaTime);
        GamePlayScript& gp = l.gp();
        EXPECT_EQ(built(gp.Levels_Ramps), 0);
        EXPECT_EQ(built(gp.Levels_Ramps_navmesh), 0);
        EXPECT_EQ(built(gp.Levels_Stunts), 1);
        ASSERT_NE(gp.Levels_Stunts[4], nullptr);
        EXPECT_TRUE(gp.Levels_Stunts[4]->activeSelf());
        EXPECT_EQ(built(gp.cars), 1);
        EXPECT_EQ(built(gp.Displaycars), 1);
        ASSERT_NE(gp.cars[2], nullptr);
        int layouts = 0, garageCars = 0, opponents = 0;
        for (GameObject* o : l.e().allObjects()) {
            layouts += o->name().rfind("Level_", 0) == 0;
            garageCars += o->compareTag(tags::Player);
            opponents += o->compareTag(tags::AIPlayer1) || o->compareTag(tags::AIPlayer2);
        }
        EXPECT_EQ(layouts, 1);
        EXPECT_EQ(garageCars, 1);
        EXPECT_EQ(opponents, 2);
    }
}

// A level or a car the store names only once the scene is built (nothing in the game does
// this, but the level controller must still show what the store names).
TEST(OneLevel, ALevelAndCarAskedForAtLevelStartAreBuiltThen) {
    Level l(0, 3, 1, false);
    l.store.setInt(keys::LevelSelected, 6);
    l.store.setInt(keys::SelectedCar, 4);
    l.e().frame(Engine::kFixedDeltaTime);
    GamePlayScript& gp = l.gp();
    ASSERT_NE(gp.Levels_Ramps[6], nullptr);
    EXPECT_TRUE(gp.Levels_Ramps[6]->activeSelf());
    EXPECT_TRUE(gp.Levels_Ramps_navmesh[6]->activeSelf());
    EXPECT_FALSE(gp.Levels_Ramps[3]->activeSelf());
    auto* list = gp.GoUI->get<AICarsEnable>();
    ASSERT_NE(list->AICars[0], nullptr);
    EXPECT_EQ(list->AICars[0], gp.Rampsopnentcars[6].Car1);
    EXPECT_TRUE(list->AICars[0]->compareTag(tags::AIPlayer1));
    ASSERT_NE(gp.cars[4], nullptr);
    EXPECT_EQ(l.e().findWithTag(tags::Player), gp.cars[4]);
    EXPECT_EQ(l.e().findWithTag(tags::PD)->get<positiondisplay>()->playercar.get(),
              gp.cars[4]->get<AiCarUIdisplay>());
}

TEST(OneLevel, WithoutAWindowNothingHasAMeshToDraw) {
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        Level l(mode, 18, 3, false);
        for (int f = 0; f < 60 * 12; ++f) // through the intro into the race
            l.e().frame(Engine::kFixedDeltaTime);
        int meshes = 0, looks = 0;
        for (GameObject* o : l.e().allObjects())
            for (MeshLook* look : o->getAll<MeshLook>()) {
                ++looks;
                meshes += look->mesh != nullptr || look->farMesh != nullptr;
            }
        EXPECT_EQ(meshes, 0) << "of " << looks << " looks";
    }
}

// The garage's turntable and the level build the same car from one set of meshes.
TEST(OneLevel, ACarModelIsBuiltOnceForTheGarageAndTheRace) {
    Level l(0, 0, 5, true);
    GameObject* raceCar = l.gp().cars[5];
    ASSERT_NE(raceCar, nullptr);
    GameObject* raceBody = raceCar->findChild("Body");
    ASSERT_NE(raceBody, nullptr);
    Engine garage;
    GameObject& turntable = garage.create("Turntable");
    buildCarModel(garage, turntable, garageContent(l.e()).cars[5].look);
    GameObject* garageBody = turntable.findChild("Body");
    ASSERT_NE(garageBody, nullptr);
    ASSERT_NE(raceBody->get<MeshLook>()->mesh, nullptr);
    EXPECT_EQ(raceBody->get<MeshLook>()->mesh, garageBody->get<MeshLook>()->mesh);
    // Another car's model is its own.
    GameObject& other = garage.create("Other");
    buildCarModel(garage, other, garageContent(l.e()).cars[6].look);
    EXPECT_NE(other.findChild("Body")->get<MeshLook>()->mesh, raceBody->get<MeshLook>()->mesh);
}

// The ghost of a best run driven in another garage car wears that car's look: the car is built
// (hidden) for it, with what the intro gives every car.
TEST(OneLevel, AGhostDrivenInAnotherCarWearsThatCar) {
    MemoryStore store;
    MemoryRecordStore records;
    store.setInt(keys::GameMode, 0);
    store.setInt(keys::LevelSelected, 2);
    store.setInt(keys::SelectedCar, 1);
    HostOptions o;
    o.ads = AdsMode::None;
    o.records = &records;
    GameHost host(store, o);
    const LevelData& level = *gameLevels(host.engine()).playable(0, 2);
    RunRecording run;
    run.mode = 0;
    run.level = level.index;
    run.carIndex = 7;
    run.levelHash = level.contentHash;
    run.carCount = 1;
    run.finishFrame = 59;
    for (int f = 0; f < 60; ++f)
        run.frames.push_back(
            quantisePose(level.spawn.position + Vec3{0, 0, f * 0.5f}, Quat::identity(), nullptr));
    ASSERT_TRUE(records.offer({0, level.index, hashText(level.contentHash), 59, "2026-06-15 10:00:00"},
                              encodeRun(run)));
    host.startAt(scenes::GamePlay);
    Engine& e = host.engine();
    GamePlayScript& gp = *e.find(names::StaticObject)->get<GamePlayScript>();
    ASSERT_NE(gp.cars[7], nullptr) << "built for the ghost";
    EXPECT_FALSE(gp.cars[7]->activeSelf());
    EXPECT_NE(gp.cars[7]->findChild("Driver"), nullptr) << "with the intro's driver";
    EXPECT_EQ(built(gp.cars), 2);
    GameObject* body = nullptr; // hidden until the race starts
    for (GameObject* obj : e.allObjects())
        if (obj->name() == "GhostCarBody") body = obj;
    ASSERT_NE(body, nullptr);
    int meshes = 0;
    for (GameObject* part : body->children())
        if (auto* look = part->get<MeshLook>()) meshes += look->mesh != nullptr;
    EXPECT_GT(meshes, 3) << "body, glass, driver";
}

} // namespace
} // namespace ht
