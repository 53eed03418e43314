// The physics world: trigger volumes, queries, collision groups, the step order, scene changes.
#include "platform/physics/physics_world.h"

#include <gtest/gtest.h>

#include "platform/physics/physics_fixture.h"

namespace ht {
namespace {

using test::PhysicsTest;
using test::TriggerLog;

class TriggerTest : public PhysicsTest {
protected:
    // A 1 m box sliding along +Z at 6 m/s, no gravity, through a 2 m deep volume at z = 5.
    TriggerLog& slideThrough() {
        build([](Engine& e) {
            trigger(e, "Gate", {0, 0, 5}, {4, 4, 2}, "SavePoint");
            GameObject& b = body(e, "Box", {0, 0, 0});
            b.add<TriggerLog>();
        });
        world->setGravity({});
        engine.find("Box")->get<RigidBody>()->setVelocity({0, 0, 6});
        return *engine.find("Box")->get<TriggerLog>();
    }
};

TEST_F(TriggerTest, PassingThroughGivesOneEnterStaysWhileInsideAndOneExit) {
    TriggerLog& log = slideThrough();
    steps(150); // 2.5 s: well past the volume
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.count("enter Gate"), 1);
    EXPECT_EQ(log.count("exit Gate"), 1);
    EXPECT_EQ(log.events.front(), "enter Gate");
    EXPECT_EQ(log.events.back(), "exit Gate");
    // Overlap lasts while the box's 1 m spans the volume's 2 m: about 3 m at 6 m/s = 30 steps.
    EXPECT_GE(log.count("stay Gate"), 25);
    EXPECT_LE(log.count("stay Gate"), 32);
    EXPECT_EQ(log.volumePositions.front(), (Vec3{0, 0, 5}));
    // The box was not slowed: triggers never block.
    EXPECT_NEAR(engine.find("Box")->get<RigidBody>()->velocity().z, 6.0f, 1e-3f);
}

TEST_F(TriggerTest, HidingTheVolumeWhileInsideEndsWithoutExitAndShowingEntersAgain) {
    TriggerLog& log = slideThrough();
    steps(45); // inside by now
    ASSERT_EQ(log.count("enter Gate"), 1);
    engine.find("Box")->get<RigidBody>()->setVelocity({});
    GameObject* gate = engine.find("Gate");
    gate->setActive(false);
    log.events.clear();
    steps(5);
    EXPECT_TRUE(log.events.empty());
    gate->setActive(true);
    steps(2);
    EXPECT_EQ(log.count("enter Gate"), 1);
}

TEST_F(TriggerTest, CallbackMayDestroyOrHideTheCarWithoutHarm) {
    build([](Engine& e) {
        trigger(e, "Pit", {0, 0, 3}, {4, 4, 2}, "GameOver");
        trigger(e, "Pit2", {0, 0, 3}, {4, 4, 2}, "GameOver");
        GameObject& b = body(e, "Box", {0, 0, 0});
        struct Hider : Script {
            int enters = 0;
            void onTriggerEnter(GameObject&) override {
                ++enters;
                gameObject().setActive(false);
            }
        };
        b.add<Hider>();
    });
    world->setGravity({});
    engine.find("Box")->get<RigidBody>()->setVelocity({0, 0, 10});
    steps(40);
    EXPECT_FALSE(engine.find("Box")); // hidden: lookups see active objects only
    EXPECT_EQ(world->activeBodyCount(), 0u);
}

TEST_F(PhysicsTest, OverlapSphereFindsEachColliderOnceInCreationOrderAndCanSkipTriggers) {
    build([](Engine& e) {
        trigger(e, "Zone", {0, 0, 0}, {2, 2, 2});
        body(e, "B", {1, 0, 0});
        body(e, "A", {-1, 0, 0});
        body(e, "Away", {30, 0, 0});
    });
    auto names = [](const std::vector<OverlapHit>& hits) {
        std::vector<std::string> n;
        for (auto& h : hits)
            n.push_back(h.object->name());
        return n;
    };
    EXPECT_EQ(names(world->overlapSphere({0, 0, 0}, 2.0f)), (std::vector<std::string>{"Zone", "B", "A"}));
    EXPECT_EQ(names(world->overlapSphere({0, 0, 0}, 2.0f, false)), (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(world->overlapSphere({0, 0, 0}, 0.0f).empty());
}

TEST_F(PhysicsTest, RaycastHitsSolidsAndPassesThroughTriggers) {
    build([](Engine& e) {
        floor(e);
        trigger(e, "Zone", {0, 2, 0}, {4, 2, 4});
    });
    auto hit = world->raycast({0, 10, 0}, {0, -10, 0});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object->name(), "Floor");
    EXPECT_NEAR(hit->point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hit->distance, 10.0f, 1e-3f);
    EXPECT_FALSE(world->raycast({50, 10, 150}, {50, 5, 150}).has_value());
}

TEST_F(PhysicsTest, CarsAndPropsCollideWithEachOtherAndTheCourse) {
    EXPECT_TRUE(collisionMask(CollisionGroup::Car) & static_cast<std::uint16_t>(CollisionGroup::Static));
    EXPECT_TRUE(collisionMask(CollisionGroup::Car) & static_cast<std::uint16_t>(CollisionGroup::Dynamic));
    EXPECT_TRUE(collisionMask(CollisionGroup::Car) & static_cast<std::uint16_t>(CollisionGroup::Trigger));
    EXPECT_FALSE(collisionMask(CollisionGroup::Trigger) & static_cast<std::uint16_t>(CollisionGroup::Static));
    EXPECT_FALSE(collisionMask(CollisionGroup::Trigger) &
                 static_cast<std::uint16_t>(CollisionGroup::Trigger));
}

// Splinters of a broken box land on the road and on each other, but a car goes through them.
TEST_F(PhysicsTest, DebrisRestsOnTheCourseAndCarsPassThroughIt) {
    GameObject *splinter = nullptr, *onTop = nullptr, *car = nullptr;
    build([&](Engine& e) {
        floor(e);
        splinter = &body(e, "Splinter", {0, 0.5f, 0}, 5.0f);
        splinter->get<RigidBody>()->setGroup(CollisionGroup::Debris);
        onTop = &body(e, "SplinterOnTop", {0, 1.6f, 0}, 5.0f);
        onTop->get<RigidBody>()->setGroup(CollisionGroup::Debris);
        car = &body(e, "Car", {-4, 0.5f, 0}, 1000.0f);
        car->get<RigidBody>()->setGroup(CollisionGroup::Car);
    });
    car->get<RigidBody>()->setVelocity({10, 0, 0});
    steps(60);
    EXPECT_GT(car->position().x, 1.0f) << "the car was held up by the splinters";
    EXPECT_NEAR(splinter->position().y, 0.5f, 0.05f);
    EXPECT_NEAR(onTop->position().y, 1.5f, 0.1f) << "splinters fall through each other";
    EXPECT_NEAR(splinter->position().x, 0.0f, 0.05f) << "the car pushed the splinter";
}

// Scripts run their physics step first, then the simulation, then the trigger callbacks.
TEST_F(PhysicsTest, ScriptStepThenSimulationThenTriggers) {
    struct Order : Script {
        std::vector<std::string>* out = nullptr;
        void onPhysicsStep() override {
            out->push_back("script z=" + std::to_string(int(gameObject().position().z * 100)));
        }
        void onTriggerEnter(GameObject&) override {
            out->push_back("enter z=" + std::to_string(int(gameObject().position().z * 100)));
        }
    };
    std::vector<std::string> seen;
    build([&](Engine& e) {
        trigger(e, "Zone", {0, 0, 0}, {2, 2, 2});
        GameObject& b = body(e, "B", {0, 0, 0});
        b.add<Order>().out = &seen;
    });
    world->setGravity({});
    engine.find("B")->get<RigidBody>()->setVelocity({0, 0, 0.6f});
    steps(1);
    // The script saw the pose before the step, the trigger callback the pose after it.
    EXPECT_EQ(seen, (std::vector<std::string>{"script z=0", "enter z=1"}));
}

TEST_F(PhysicsTest, SceneChangeStartsAFreshWorldWithoutTheOldMembers) {
    build([](Engine& e) {
        floor(e);
        body(e, "Box", {0, 3, 0});
    });
    steps(5);
    EXPECT_EQ(world->activeBodyCount(), 1u);
    EXPECT_EQ(world->activeStaticCount(), 1u);
    build([](Engine& e) { body(e, "Other", {0, 3, 0}); });
    EXPECT_EQ(world->activeBodyCount(), 1u);
    EXPECT_EQ(world->activeStaticCount(), 0u);
    steps(60);
    EXPECT_LT(engine.find("Other")->position().y, 0.0f) << "the old floor is gone";
}

TEST_F(PhysicsTest, WorldDestroyedBeforeItsBodiesLeavesThemSafe) {
    build([](Engine& e) {
        floor(e);
        body(e, "Box", {0, 3, 0});
    });
    steps(2);
    GameObject* box = engine.find("Box");
    GameObject* floorObj = engine.find("Floor");
    const Vec3 at = box->position();
    world.reset();
    steps(2); // no system any more: nothing moves
    EXPECT_EQ(box->position(), at);
    EXPECT_FALSE(box->get<RigidBody>()->inWorld());
    EXPECT_FALSE(floorObj->get<BoxCollider>()->inWorld());
    box->setActive(false);
    box->setActive(true);
    floorObj->setActive(false);
    EXPECT_FALSE(box->get<RigidBody>()->inWorld()) << "no world to join";

    // A new world takes the members that are shown again, and only those.
    world = std::make_unique<PhysicsWorld>(engine);
    box->setActive(false);
    box->setActive(true);
    EXPECT_EQ(world->activeBodyCount(), 1u);
    EXPECT_EQ(world->activeStaticCount(), 0u) << "the floor stays hidden";
    floorObj->setActive(true);
    EXPECT_EQ(world->activeStaticCount(), 1u);
    steps(30);
    EXPECT_LT(box->position().y, at.y) << "the box falls again";
    EXPECT_GT(box->position().y, 0.0f) << "onto the floor";
}

} // namespace
} // namespace ht

namespace ht {
namespace {

// A car body resting on a slope that is another car slides off; on a course piece of the
// same slope it holds (car bodies meet with little friction, so cars that touch slide apart).
TEST_F(PhysicsTest, CarBodiesSlideOffEachOtherButHoldOnTheCourse) {
    for (bool onCar : {true, false}) {
        SCOPED_TRACE(onCar ? "on a car" : "on the course");
        build([&](Engine& e) {
            GameObject& slope = e.create("Slope");
            slope.setPosition({0, 0, 0});
            slope.setRotation(Quat::euler(10, 0, 0));
            slope.add<BoxCollider>(Vec3{4, 1, 12});
            if (onCar) {
                auto& b = slope.add<RigidBody>(1000.0f);
                b.setGroup(CollisionGroup::Car);
                b.setKinematic(true);
            }
            GameObject& car = e.create("Car");
            car.setPosition(Quat::euler(10, 0, 0) * Vec3{0, 0.81f, 0});
            car.setRotation(Quat::euler(10, 0, 0));
            car.add<RigidBody>(1200.0f).setGroup(CollisionGroup::Car);
            car.add<BoxCollider>(Vec3{1.8f, 0.6f, 4.0f});
        });
        const Vec3 start = engine.find("Car")->position();
        steps(120);
        const float slid = distance(engine.find("Car")->position(), start);
        if (onCar)
            EXPECT_GT(slid, 1.0f);
        else
            EXPECT_LT(slid, 0.1f);
    }
}

} // namespace
} // namespace ht
