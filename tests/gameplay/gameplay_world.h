#pragma once
// Small worlds for the level scripts: an engine with an in-memory store, a Bullet world and a
// scene the test builds, stepped one physics step per frame; and the real game host for tests
// of the GamePlay scene itself.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "gameplay/car_triggers.h"
#include "gameplay/race_standings.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/store/memory_store.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/game_host.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht::test {

class LevelWorld : public ::testing::Test {
protected:
    static constexpr float kDt = Engine::kFixedDeltaTime;

    LevelWorld() {
        engine.provide<ProgressStore>(&store);
        // Loading "Game Over" must be possible from the scripts under test.
        engine.registerScene(std::string(scenes::GameOver), [](Engine&) {});
        engine.registerScene(std::string(scenes::GamePlay), [](Engine&) {});
    }

    MemoryStore store;
    Engine engine;
    std::unique_ptr<PhysicsWorld> world = std::make_unique<PhysicsWorld>(engine);

    void build(const std::function<void(Engine&)>& fn) {
        engine.registerScene("level test", fn);
        engine.loadSceneNow("level test");
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(kDt);
    }
    // Steps until the condition holds or `maxSteps` have run; returns whether it held.
    bool stepUntil(const std::function<bool()>& done, int maxSteps) {
        for (int i = 0; i < maxSteps; ++i) {
            if (done()) return true;
            engine.frame(kDt);
        }
        return done();
    }

    static GameObject& road(Engine& e, Vec3 centre, Vec3 size) {
        GameObject& o = e.create("Road");
        o.setPosition(centre);
        o.add<BoxCollider>(size);
        return o;
    }
    static GameObject& volume(Engine& e, const std::string& tag, Vec3 pos, Vec3 size = {14, 4, 2}) {
        GameObject& o = e.create(tag);
        o.setTag(tag);
        o.setPosition(pos);
        o.add<BoxCollider>(size).setTrigger(true);
        return o;
    }
    // A car as the GamePlay scene makes them: body, chassis, controller, course triggers,
    // race tracker and a driver (on by default) that drives it along +Z.
    static GameObject& car(Engine& e, const std::string& tag, Vec3 pos, float kmh = 80,
                           float pathLength = 400) {
        GameObject& o = e.create(tag + " car");
        o.setTag(tag);
        o.setPosition(pos);
        auto& body = o.add<RigidBody>(1200.0f);
        body.setGroup(CollisionGroup::Car);
        body.setDrag(CarTriggers::kNormalDrag);
        body.setCenterOfMass({0, -0.25f, 0});
        o.add<BoxCollider>(Vec3{1.8f, 0.55f, 4.0f}, Vec3{0, 0.15f, 0});
        o.add<VehicleController>();
        o.add<CarTriggers>();
        o.add<AiCarUIdisplay>();
        auto& driver = o.add<AIDriver>(
            std::vector<Vec3>{{pos.x, 0, pos.z + pathLength * 0.5f}, {pos.x, 0, pos.z + pathLength}}, false);
        driver.maxSpeed = kmh;
        return o;
    }
};

// The whole game on an in-memory store, no network filling adverts (a shown interstitial
// then falls back to the backup display and logs "Interstitial is not ready yet").
class GameWorld : public ::testing::Test {
protected:
    static constexpr float kDt = Engine::kFixedDeltaTime;
    MemoryStore store;
    std::unique_ptr<GameHost> host;

    Engine& engine() { return host->engine(); }
    void startGamePlay(int mode, int level, int car = 0, bool autopilot = false) {
        store.setInt(keys::GameMode, mode);
        store.setInt(keys::LevelSelected, level);
        store.setInt(keys::SelectedCar, car);
        HostOptions options;
        options.ads = AdsMode::None;
        options.autopilot = autopilot;
        host = std::make_unique<GameHost>(store, options);
        host->startAt(scenes::GamePlay);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine().frame(kDt);
    }
};

} // namespace ht::test
