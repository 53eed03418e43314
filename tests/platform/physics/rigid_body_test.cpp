// Rigid bodies on real Bullet: drag, forces, explosion force, kinematic switching, teleport.
#include "platform/physics/rigid_body.h"

#include <gtest/gtest.h>

#include "platform/physics/bullet_glue.h"
#include "platform/physics/physics_fixture.h"

namespace ht {
namespace {

using test::PhysicsTest;

class RigidBodyTest : public PhysicsTest {
protected:
    RigidBody* rb(std::string_view name) { return engine.find(name)->get<RigidBody>(); }
};

// Linear drag divides the velocity by (1 + drag * dt) before each step.
TEST_F(RigidBodyTest, DragScalesVelocityOncePerStep) {
    struct Case {
        float drag;
        int stepsTaken;
    };
    for (Case c : {Case{0.0f, 1}, Case{0.5f, 1}, Case{100.0f, 1}, Case{0.01f, 30}}) {
        SCOPED_TRACE(c.drag);
        build([](Engine& e) { body(e, "B", {0, 10, 0}); });
        world->setGravity({});
        RigidBody* b = rb("B");
        b->setDrag(c.drag);
        b->setVelocity({10, 0, 0});
        steps(c.stepsTaken);
        float expected = 10.0f;
        for (int i = 0; i < c.stepsTaken; ++i)
            expected /= 1.0f + c.drag * kDt;
        EXPECT_NEAR(b->velocity().x, expected, 1e-3f);
    }
}

TEST_F(RigidBodyTest, ForceActsForOneStepAndGravityPullsDown) {
    build([](Engine& e) {
        body(e, "Pushed", {0, 10, 0}, 2.0f);
        body(e, "Falling", {5, 10, 0}, 2.0f);
    });
    RigidBody* pushed = rb("Pushed");
    pushed->setUseGravity(false);
    pushed->addForce({120, 0, 0}); // 120 N on 2 kg for 1/60 s: +1 m/s
    steps(1);
    EXPECT_NEAR(pushed->velocity().x, 1.0f, 1e-3f);
    steps(1); // the force does not carry over into the next step
    EXPECT_NEAR(pushed->velocity().x, 1.0f, 1e-3f);
    EXPECT_NEAR(pushed->velocity().y, 0.0f, 1e-5f);

    EXPECT_NEAR(rb("Falling")->velocity().y, -9.81f * 2 * kDt, 1e-3f);
    EXPECT_LT(engine.find("Falling")->position().y, 10.0f);
}

TEST_F(RigidBodyTest, KinematicBodyStaysWhereItsObjectIsAndFallsWhenReleased) {
    build([](Engine& e) { body(e, "B", {0, 10, 0}); });
    RigidBody* b = rb("B");
    b->setVelocity({0, -5, 3});
    b->setKinematic(true);
    EXPECT_EQ(b->velocity(), Vec3{});
    b->addForce({0, 1000, 0});
    steps(30);
    EXPECT_NEAR(engine.find("B")->position().y, 10.0f, 1e-4f);
    EXPECT_NEAR(engine.find("B")->position().z, 0.0f, 1e-4f);

    // A script moves a kinematic body by moving its object.
    engine.find("B")->setPosition({2, 8, 0});
    steps(1);
    EXPECT_NEAR(b->bullet().getWorldTransform().getOrigin().x(), 2.0f, 1e-4f);

    b->setKinematic(false);
    b->setVelocity({});
    steps(30);
    EXPECT_LT(engine.find("B")->position().y, 8.0f - 1.0f);
}

// A kinematic platform sunk into the course meets no static collider (Bullet would find their
// contacts every step and use none), but still carries what lands on it and still enters
// trigger volumes; released, it meets the course again.
TEST_F(RigidBodyTest, KinematicBodyDoesNotMeetStaticCollidersButCarriesBodiesAndEntersVolumes) {
    build([](Engine& e) {
        floor(e, 0.0f, {20, 1, 20});
        GameObject& lift = body(e, "Lift", {0, 0.2f, 0}, 1000.0f, {4, 1, 4}); // half sunk in the floor
        lift.get<RigidBody>()->setKinematic(true);
        lift.add<test::TriggerLog>();
        trigger(e, "Volume", {0, 0, 0}, {6, 6, 6});
        body(e, "Crate", {0, 1.5f, 0});
    });
    steps(60);
    // The crate rests on the platform (its top at 0.7), not fallen through to the floor.
    EXPECT_NEAR(engine.find("Crate")->position().y, 1.2f, 0.05f);
    EXPECT_EQ(engine.find("Lift")->get<test::TriggerLog>()->count("enter Volume"), 1);
    // Pairs: crate-lift, crate-volume, lift-volume; the lift and the floor make none.
    EXPECT_EQ(world->overlappingPairs(), 3u);

    rb("Lift")->setKinematic(false);
    steps(1);
    EXPECT_EQ(world->overlappingPairs(), 4u);
}

TEST_F(RigidBodyTest, TeleportMovesBodyAndKeepsVelocity) {
    build([](Engine& e) { body(e, "B", {0, 10, 0}); });
    world->setGravity({});
    RigidBody* b = rb("B");
    b->setVelocity({0, 0, 6});
    b->teleport({50, 1, 0}, Quat::euler(0, 90, 0));
    steps(1);
    const Vec3 p = engine.find("B")->position();
    EXPECT_NEAR(p.x, 50.0f, 1e-3f);
    EXPECT_NEAR(p.z, 6.0f * kDt, 1e-3f);
    EXPECT_NEAR(b->velocity().z, 6.0f, 1e-3f);
}

// The burst of a level prop: every overlapping collider whose own object carries a body gets
// one explosion force.
class ExplosionTest : public RigidBodyTest {
protected:
    void burst(Vec3 centre, float radius, float power) {
        for (const OverlapHit& h : world->overlapSphere(centre, radius))
            if (h.hasOwnBody()) h.body->addExplosionForce(power, centre, radius, 3.0f);
    }
};

TEST_F(ExplosionTest, PushesBodiesInsideTheRadiusAwayAndUpButNotOneJustOutside) {
    build([](Engine& e) {
        body(e, "Near", {2, 0, 0});   // nearest face 1.5 m from the centre
        body(e, "Far", {5.7f, 0, 0}); // nearest face 5.2 m away: outside a radius of 5
        body(e, "Behind", {0, 0, -3});
        GameObject& wall = e.create("Wall"); // static geometry is found but never pushed
        wall.setPosition({0, 0, 2});
        wall.add<BoxCollider>(Vec3{1, 1, 1});
    });
    world->setGravity({});
    burst({0, 0, 0}, 5.0f, 10.0f);
    steps(1);
    const Vec3 near = rb("Near")->velocity();
    EXPECT_GT(near.x, 0.0f);
    EXPECT_GT(near.y, 0.0f); // the upward modifier lifts
    // 10 N * (1 - 1.5 / 5) on 1 kg for one step.
    EXPECT_NEAR(near.length(), 10.0f * (1.0f - 1.5f / 5.0f) * kDt, 1e-3f);
    EXPECT_LT(rb("Behind")->velocity().z, 0.0f);
    EXPECT_EQ(rb("Far")->velocity(), Vec3{});
}

TEST_F(ExplosionTest, OnePushPerOwnColliderNoneForAChildColliderOfTheBody) {
    build([](Engine& e) {
        body(e, "Single", {0, 0, 2});
        GameObject& twice = body(e, "Twice", {0, 0, -2});
        twice.add<BoxCollider>(Vec3{1, 1, 1}, Vec3{0, 0.2f, 0}); // a second collider on the same object
        GameObject& parent = e.create("Parent");
        parent.setPosition({2, 0, 0});
        parent.add<RigidBody>(1.0f);
        GameObject& child = e.create("Part", &parent); // collider without its own body
        child.add<BoxCollider>(Vec3{1, 1, 1});
    });
    world->setGravity({});
    const auto hits = world->overlapSphere({0, 0, 0}, 5.0f);
    ASSERT_EQ(hits.size(), 4u);
    // Creation order, then component order.
    EXPECT_EQ(hits[0].object->name(), "Single");
    EXPECT_EQ(hits[1].object->name(), "Twice");
    EXPECT_EQ(hits[2].object->name(), "Twice");
    EXPECT_NE(hits[1].collider, hits[2].collider);
    EXPECT_EQ(hits[3].object->name(), "Part");
    EXPECT_FALSE(hits[3].hasOwnBody());

    burst({0, 0, 0}, 5.0f, 10.0f);
    steps(1);
    const float single = rb("Single")->velocity().length();
    EXPECT_GT(single, 0.0f);
    EXPECT_NEAR(rb("Twice")->velocity().length(), 2.0f * single, single * 0.05f);
    EXPECT_EQ(rb("Parent")->velocity(), Vec3{});
}

} // namespace
} // namespace ht
