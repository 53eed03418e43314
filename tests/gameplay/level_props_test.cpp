/*
 * Tests of small level scripts: a burst that pushes rigid bodies, an explosion that plays its
 * parts, a texture flip book and a sky that cycles its hue. Except for the pure colour function,
 * each test builds a scene in a lambda, keeps raw pointers to what it made there, then advances
 * the world or calls the script and reads the result back from the components. Inputs that must
 * have no effect sit beside those that must, so a script that does too much fails as well.
 */
#include "gameplay/level_props.h"

#include <gtest/gtest.h>

#include "gameplay_world.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"

namespace ht {
namespace {

class LevelProps : public test::LevelWorld {
protected:
    // Gravity is off so that nothing but the burst can give the body speed; the tests can then
    // read any velocity as the burst's push.
    static GameObject& floatingBody(Engine& e, const std::string& name, Vec3 at) {
        GameObject& o = e.create(name);
        o.setPosition(at);
        o.add<RigidBody>(5.0f).setUseGravity(false);
        o.add<BoxCollider>(Vec3{0.5f, 0.5f, 0.5f});
        return o;
    }
};

TEST_F(LevelProps, BurstPushesBodiesInReachOncePerOwnColliderAndNothingElse) {
    GameObject *near = nullptr, *outside = nullptr, *childOnly = nullptr;
    build([&](Engine& e) {
        near = &floatingBody(e, "near", {2, 0, 0});
        outside = &floatingBody(e, "outside", {5.6f, 0, 0}); // its box reaches 5.35: just out of reach
        // A body whose own collider is out of reach; only a collider on its child is in reach.
        childOnly = &floatingBody(e, "childOnly", {0, 0, 9});
        GameObject& child = e.create("child", childOnly);
        // Local -7 under a parent at z = 9 puts this box at world z = 2, well inside the radius of
        // 5, while the parent's own box comes no nearer than 8.75.
        child.setLocalPosition({0, 0, -7});
        child.add<BoxCollider>(Vec3{0.5f, 0.5f, 0.5f});
        GameObject& burst = e.create("burst");
        auto& b = burst.add<ChildCount>();
        b.radius = 5;
        b.power = 400;
    });
    steps(2);
    const Vec3 v = near->get<RigidBody>()->velocity();
    EXPECT_GT(v.x, 0.1f) << "pushed away from the centre";
    EXPECT_GT(v.y, 0.0f) << "and lifted (upward modifier)";
    EXPECT_LT(outside->get<RigidBody>()->velocity().length(), 1e-4f);
    EXPECT_LT(childOnly->get<RigidBody>()->velocity().length(), 1e-4f);
}

TEST_F(LevelProps, GreenExplosionPlaysEveryTimeAndAnEmptyListIsSkipped) {
    mystaticexplosion* boom = nullptr;
    mystaticexplosion* empty = nullptr;
    std::vector<GameObject*> parts;
    build([&](Engine& e) {
        GameObject& o = e.create("MysticExplosionGreen");
        boom = &o.add<mystaticexplosion>();
        for (int i = 0; i < 3; ++i) {
            GameObject& p = e.create("part" + std::to_string(i), &o);
            p.add<ParticleSystem>().loop = false;
            // Only the first part has a sound, so the other two also check that a part without an
            // AudioSource still plays its particles.
            if (i == 0) p.add<AudioSource>();
            parts.push_back(&p);
        }
        boom->particles = parts;
        // The null goes into the script's list, which becomes part0, null, part1, part2; `parts`
        // keeps the three real objects, so the loop below can dereference each one.
        boom->particles.insert(boom->particles.begin() + 1, nullptr); // an empty slot
        empty = &e.create("empty").add<mystaticexplosion>();
    });
    boom->greenexplosion();
    boom->greenexplosion(); // no guard against repeats
    EXPECT_EQ(parts[0]->get<AudioSource>()->playCount(), 2);
    for (GameObject* p : parts)
        EXPECT_EQ(p->get<ParticleSystem>()->playCount(), 2) << p->name();
    empty->greenexplosion(); // nothing to play, nothing indexed
}

TEST_F(LevelProps, TextureFlipBookCyclesTenASecondAndAnEmptyListNeverStarts) {
    Texture t0{"t0"}, t1{"t1"}, t2{"t2"};
    struct Case {
        std::vector<const Texture*> textures;
        std::vector<const Texture*> shown; // after start, then after each 0.1 s
    } cases[] = {
        {{&t0, &t1, &t2}, {&t0, &t1, &t2, &t0, &t1}},
        {{&t1}, {&t1, &t1, &t1}}, // a single texture is set again each time
        {{}, {&t2, &t2, &t2}},    // nothing to show: the material keeps what it had
    };
    for (const auto& c : cases) {
        // The material starts on t2, which neither non-empty case expects first, so a flip book
        // that failed to set its texture at the start would show up.
        Material mat{"flip", {1, 1, 1, 1}, &t2};
        TextureChange* flip = nullptr;
        build([&](Engine& e) {
            GameObject& o = e.create("sign");
            o.add<MeshLook>().material = &mat;
            flip = &o.add<TextureChange>();
            flip->mainobject = &o;
            flip->myTextures = c.textures;
        });
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            // One step lets the script start; after that six steps make 0.1 s, one texture change.
            // With three textures, i = 3 is the third change and wraps round to t0.
            steps(i == 0 ? 1 : 6);
            EXPECT_EQ(mat.mainTexture, c.shown[i]) << c.textures.size() << " textures, step " << i;
        }
        if (c.textures.size() == 1) {
            // With one texture the index must wrap to 0 after each change, or the next change
            // would read past the end of the list.
            EXPECT_EQ(flip->nextIndex(), 0);
        }
    }
}

TEST(SkyColour, HueRunsWithTimeAndSpeed) {
    struct Case {
        float seconds, speed;
        Colour expected;
    } cases[] = {
        {12.0f, 0.0f, {0.8f, 0.16f, 0.16f, 1}}, // speed 0: hue 0 for ever
        {0.0f, 0.15f, {0.8f, 0.16f, 0.16f, 1}},
        {1 / 0.15f * 0.5f, 0.15f, {0.16f, 0.8f, 0.8f, 1}}, // half a cycle: the opposite hue
        {1 / 0.15f, 0.15f, {0.8f, 0.16f, 0.16f, 1}},       // one whole cycle
        {1.0f / 3.0f, 1.0f, {0.16f, 0.8f, 0.16f, 1}},
    };
    for (const auto& c : cases) {
        // The hue is the fraction of a cycle given by seconds times speed: a third of a second at
        // speed 1 is hue 1/3, green. The expected channels fit a saturation and value of 0.8,
        // whose lowest channel is 0.8 * (1 - 0.8) = 0.16.
        const Colour got = ModifySkyAtRuntime::skyColour(c.seconds, c.speed);
        EXPECT_NEAR(got.r, c.expected.r, 1e-3f) << c.seconds << " s at " << c.speed;
        EXPECT_NEAR(got.g, c.expected.g, 1e-3f) << c.seconds << " s at " << c.speed;
        EXPECT_NEAR(got.b, c.expected.b, 1e-3f) << c.seconds << " s at " << c.speed;
        EXPECT_FLOAT_EQ(got.a, 1.0f);
    }
}

TEST_F(LevelProps, SkyScriptSetsTheFirstMiddleAndUpperKeysAndRedraws) {
    SkyController sky;
    sky.profile = defaultSkyProfile();
    // A second, black key makes front and back differ, so the test can tell a change to the first
    // key from a change to the whole group.
    sky.profile.group("SkyUpperColorKey")->push_back({{0, 0, 0, 1}, 0.9f});
    const Colour lowerBefore = sky.profile.group("SkyLowerColorKey")->front().colour;
    engine.provide<SkyController>(&sky);
    // Speed 0 holds the hue at 0, so the expected red does not depend on how much time the steps
    // take.
    build([&](Engine& e) { e.create("sky").add<ModifySkyAtRuntime>().speed = 0; });
    steps(3);
    EXPECT_EQ(sky.redrawCount(), 3);
    for (const char* key : {"SkyMiddleColorKey", "SkyUpperColorKey"}) {
        const Colour c = sky.profile.group(key)->front().colour;
        EXPECT_NEAR(c.r, 0.8f, 1e-4f) << key;
        EXPECT_NEAR(c.g, 0.16f, 1e-4f) << key;
    }
    EXPECT_FLOAT_EQ(sky.profile.group("SkyUpperColorKey")->back().colour.r, 0.0f); // only the first key
    EXPECT_FLOAT_EQ(sky.profile.group("SkyLowerColorKey")->front().colour.r, lowerBefore.r);
    // Read from the controller rather than from the profile, to check that the new colour has
    // reached it too.
    EXPECT_NEAR(sky.middle().r, 0.8f, 1e-4f);
}

} // namespace
} // namespace ht
