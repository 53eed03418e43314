// Colliders: static, mesh and compound shapes, hiding and showing, and what hidden ones cost.
#include "platform/physics/collider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/physics_fixture.h"

namespace ht {
namespace {

using test::PhysicsTest;

using ColliderTest = PhysicsTest;

TEST_F(ColliderTest, HiddenFloorDoesNotCollideAndCollidesAgainOnceShown) {
    build([](Engine& e) {
        floor(e, 0.0f, {20, 1, 20});
        body(e, "Box", {0, 2, 0});
    });
    GameObject& fl = *engine.find("Floor");
    fl.setActive(false);
    EXPECT_EQ(world->activeStaticCount(), 0u);
    steps(60);
    EXPECT_LT(engine.find("Box")->position().y, -2.0f) << "fell through the hidden floor";

    fl.setActive(true);
    EXPECT_EQ(world->activeStaticCount(), 1u);
    engine.find("Box")->get<RigidBody>()->teleport({0, 2, 0}, {});
    engine.find("Box")->get<RigidBody>()->setVelocity({});
    steps(90);
    EXPECT_NEAR(engine.find("Box")->position().y, 0.5f, 0.05f) << "rests on the shown floor";
}

TEST_F(ColliderTest, HiddenBodyLeavesTheSimulationAndResumesWhenShown) {
    build([](Engine& e) { body(e, "Box", {0, 10, 0}); });
    GameObject& box = *engine.find("Box");
    steps(10);
    const float y = box.position().y;
    box.setActive(false);
    EXPECT_EQ(world->activeBodyCount(), 0u);
    steps(10);
    EXPECT_EQ(box.position().y, y);
    box.setActive(true);
    steps(10);
    EXPECT_LT(box.position().y, y);
}

TEST_F(ColliderTest, RampMeshAndCompoundCarryBodies) {
    build([](Engine& e) {
        floor(e, 0.0f, {40, 1, 40});
        GameObject& ramp = e.create("Ramp");
        ramp.setPosition({10, 0, 0});
        RampMesh m = rampMesh(4, 8, 2);
        ramp.add<MeshCollider>(m.vertices, m.indices);
        GameObject& step = e.create("Step");
        step.setPosition({-10, 0, 0});
        step.add<CompoundCollider>(
            std::vector<CompoundCollider::Box>{{{0, 0.5f, 0}, {4, 1, 4}, {}}, {{0, 1.5f, 0}, {2, 1, 2}, {}}});
        body(e, "OnRampTop", {10, 4, 7.5f});
        body(e, "OnStep", {-10, 4, 0});
    });
    steps(90);
    // The ramp is 2 m high at its far end and the box sits a little lower on the slope.
    const float rampY = engine.find("OnRampTop")->position().y;
    EXPECT_GT(rampY, 1.8f);
    EXPECT_LT(rampY, 3.0f);
    EXPECT_NEAR(engine.find("OnStep")->position().y, 2.5f, 0.1f);
}

TEST_F(ColliderTest, MeshWithBadIndicesWarnsNamingTheObjectAndKeepsGoodTriangles) {
    build([](Engine& e) {
        GameObject& o = e.create("Broken Piece");
        o.add<MeshCollider>(std::vector<Vec3>{{-5, 0, -5}, {5, 0, -5}, {0, 0, 5}},
                            std::vector<std::uint32_t>{0, 2, 1, 0, 7, 1, 2});
        body(e, "Box", {0, 2, 0});
    });
    bool warned = false;
    for (const auto& line : engine.debugLog().lines())
        warned = warned || (line.find("Broken Piece") != std::string::npos &&
                            line.find("1 triangle") != std::string::npos);
    EXPECT_TRUE(warned);
    steps(60);
    EXPECT_GT(engine.find("Box")->position().y, 0.0f);
}

TEST_F(ColliderTest, ChangingShapeOfBodyColliderTakesEffect) {
    build([](Engine& e) {
        floor(e);
        body(e, "Box", {0, 0.5f, 0});
    });
    steps(30);
    EXPECT_NEAR(engine.find("Box")->position().y, 0.5f, 0.05f);
    engine.find("Box")->get<BoxCollider>()->setSize({1, 3, 1});
    steps(60);
    EXPECT_NEAR(engine.find("Box")->position().y, 1.5f, 0.05f);
}

// A flat floor of 2 m squares, each two triangles: a body sliding over it crosses dozens of
// triangle edges.
RampMesh tiledFloor(int tiles, float tile) {
    RampMesh m;
    const int n = tiles + 1;
    const float half = static_cast<float>(tiles) * tile * 0.5f;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            m.vertices.push_back(
                {static_cast<float>(x) * tile - half, 0, static_cast<float>(z) * tile - half});
    for (int z = 0; z < tiles; ++z)
        for (int x = 0; x < tiles; ++x) {
            const auto i = static_cast<std::uint32_t>(z * n + x);
            const auto w = static_cast<std::uint32_t>(n);
            m.indices.insert(m.indices.end(), {i, i + w, i + w + 1, i, i + w + 1, i + 1});
        }
    return m;
}

TEST_F(ColliderTest, BoxSlidingOverAMeshIsNotKickedAtTheEdgesBetweenItsTriangles) {
    build([](Engine& e) {
        GameObject& fl = e.create("Tiles");
        auto m = tiledFloor(40, 2.0f);
        fl.add<MeshCollider>(m.vertices, m.indices).setFriction(0.0f);
        GameObject& b = body(e, "Sled", {-30, 0.26f, -30}, 100.0f, {1.0f, 0.5f, 2.0f});
        b.get<BoxCollider>()->setFriction(0.0f);
    });
    auto* sled = engine.find("Sled")->get<RigidBody>();
    steps(10);
    // Diagonally across the tiles, so it meets edges of every direction.
    sled->setVelocity({14, 0, 14});
    float worstSpin = 0, worstBounce = 0, worstSide = 0;
    for (int i = 0; i < 150; ++i) {
        steps(1);
        const Vec3 v = sled->velocity();
        worstSpin = std::max(worstSpin, sled->angularVelocity().length());
        worstBounce = std::max(worstBounce, std::fabs(v.y));
        worstSide = std::max(worstSide, std::fabs(v.x - v.z));
    }
    EXPECT_GT(engine.find("Sled")->position().x, 0.0f) << "slid across";
    // Unmended, the contacts at the edges throw it about (several rad/s, metres per second
    // up and sideways); mended, what is left is the box settling on its corners.
    EXPECT_LT(worstSpin, 1.0f);
    EXPECT_LT(worstBounce, 0.5f);
    EXPECT_LT(worstSide, 0.5f) << "kept its line";
}

// A static collider is brought to its object only in the step after the object moved; the
// others are not visited, so a standing course costs nothing per step however large it is.
TEST_F(ColliderTest, StaticCollidersAreFollowedOnlyWhenTheirObjectMoved) {
    build([](Engine& e) {
        for (int i = 0; i < 50; ++i) {
            GameObject& o = e.create("Post" + std::to_string(i));
            o.setPosition({static_cast<float>(i) * 4.0f, 0, 0});
            o.add<BoxCollider>(Vec3{1, 1, 1});
        }
    });
    steps(10);
    EXPECT_EQ(world->staticsFollowed(), 0);

    GameObject* post = engine.find("Post3");
    post->setPosition({12, 0, 20});
    post->setPosition({12, 0, 30}); // twice before a step: followed once
    steps(1);
    EXPECT_EQ(world->staticsFollowed(), 1);
    auto at = [&](float z) { return world->raycast({12, 5, z}, {12, -5, z}); };
    ASSERT_TRUE(at(30).has_value()) << "the collider stands where its object was moved";
    EXPECT_EQ(at(30)->object, post);
    EXPECT_FALSE(at(0).has_value()) << "and left its old place";

    post->setLocalPosition({12, 0, 30}); // the same place: not a move
    post->setLocalRotation(post->localRotation());
    steps(5);
    EXPECT_EQ(world->staticsFollowed(), 1);

    post->setRotation(Quat::euler(0, 45, 0));
    steps(1);
    EXPECT_EQ(world->staticsFollowed(), 2);

    // Moved and then hidden before the step: it leaves the world and is not followed.
    post->setPosition({12, 0, 40});
    post->setActive(false);
    steps(1);
    EXPECT_EQ(world->staticsFollowed(), 2);
    EXPECT_EQ(world->activeStaticCount(), 49u);
    post->setActive(true);
    steps(1);
    ASSERT_TRUE(at(40).has_value()) << "shown again where its object now stands";
    EXPECT_EQ(world->activeStaticCount(), 50u);
}

// Hiding and showing pieces in any order keeps the world's list whole (each piece once).
TEST_F(ColliderTest, StaticsLeaveAndJoinTheWorldInAnyOrder) {
    build([](Engine& e) {
        for (int i = 0; i < 8; ++i)
            e.create("Piece" + std::to_string(i)).add<BoxCollider>(Vec3{1, 1, 1});
    });
    std::vector<GameObject*> pieces;
    for (int i = 0; i < 8; ++i)
        pieces.push_back(engine.find("Piece" + std::to_string(i)));
    for (int i : {0, 7, 3, 4})
        pieces[static_cast<std::size_t>(i)]->setActive(false);
    EXPECT_EQ(world->activeStaticCount(), 4u);
    for (int i : {7, 0})
        pieces[static_cast<std::size_t>(i)]->setActive(true);
    EXPECT_EQ(world->activeStaticCount(), 6u);
    pieces[3]->setActive(true);
    pieces[3]->setActive(true);
    EXPECT_EQ(world->activeStaticCount(), 7u);
    for (GameObject* o : pieces)
        o->setActive(false);
    EXPECT_EQ(world->activeStaticCount(), 0u);
}

} // namespace
} // namespace ht
