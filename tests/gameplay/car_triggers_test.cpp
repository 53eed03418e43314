/*
 * Tests what happens to a car that enters, stays in or leaves a tagged volume of a course: falls,
 * checkpoints, the finish, boxes, speed zones and the parachute. Some tests let cars drive into
 * the volumes under physics; the others hand volumes to CarTriggers through Deliver, which fixes
 * the order of events. Each test builds its world with basics() for the level controller and the
 * spawn point, then adds its own volumes and cars. Steps run at 60 a second, so step counts stand
 * for times.
 */
#include "gameplay/car_triggers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gameplay/gameplay_script.h"
#include "gameplay/level_props.h"
#include "gameplay/tags.h"
#include "gameplay_world.h"
#include "platform/render/render.h"

namespace ht {
namespace {

// The trigger callbacks are protected hooks of Component; naming them through a class derived
// from Component lets the logic tests deliver an entry, a stay or an exit directly.
struct Deliver : Component {
    // Deliver does not redeclare the hook, so &Deliver::onTriggerEnter is a pointer to a member of
    // Component and can be applied to any component. A virtual hook called this way still reaches
    // the override in the component's own class. Declaring the hook in Deliver would change the
    // pointer's type and these calls would no longer compile.
    static void enter(Component& c, GameObject& v) { (c.*&Deliver::onTriggerEnter)(v); }
    static void stay(Component& c, GameObject& v) { (c.*&Deliver::onTriggerStay)(v); }
    static void exit(Component& c, GameObject& v) { (c.*&Deliver::onTriggerExit)(v); }
};

// The pointers are set by basics(), which has to run inside build() before a test reads them. A
// test that builds again gets new objects behind the same names.
class CourseTriggers : public test::LevelWorld {
protected:
    GamePlayScript* level = nullptr;
    GameObject* spawn = nullptr;
    GameObject* complete = nullptr;
    GameObject* failed = nullptr;

    // The objects every course row may reach: the level controller with its banners and the
    // spawn point.
    void basics(Engine& e, Vec3 spawnAt = {0, 1, 0}) {
        GameObject& so = e.create(std::string(names::StaticObject));
        level = &so.add<GamePlayScript>();
        complete = &e.create("_Levelcmpt");
        failed = &e.create("_Levelfailed");
        // Both banners start hidden, so a test that later finds one active knows the level
        // switched it on.
        complete->setActive(false);
        failed->setActive(false);
        level->_Levelcmpt = complete;
        level->_Levelfailed = failed;
        spawn = &e.create("SpawnPoint");
        spawn->setTag(std::string(tags::spawnpoint));
        spawn->setPosition(spawnAt);
    }
};

// ------------------------------------------------------------------ with real physics

TEST_F(CourseTriggers, FallenCarIsPutBackAtTheLastCheckpointFrozenThenReleasedAtRest) {
    GameObject* player = nullptr;
    GameObject* checkpointB = nullptr;
    build([&](Engine& e) {
        basics(e);
        road(e, {0, -0.5f, 30}, {14, 1, 80}); // ends at z = 70; the pit is beyond it
        volume(e, std::string(tags::SavePoint), {0, 2, 15});
        checkpointB = &volume(e, std::string(tags::SavePoint), {0, 2, 40});
        // The turn of 25 degrees lets the test tell whether the car takes the checkpoint's
        // rotation as well as its place.
        checkpointB->setRotation(Quat::euler(0, 25, 0));
        // The pit lies 17 to 23 m below the origin and reaches from z = -50 to 250, so the car
        // lands in it wherever it leaves the road's end.
        volume(e, std::string(tags::GameOver), {0, -20, 100}, {200, 6, 300});
        player = &car(e, std::string(tags::Player), {0, 1, 0}, 70, 300);
    });
    ASSERT_TRUE(stepUntil([&] { return engine.debugLog().contains("GAmeOver"); }, 60 * 20)) << "never fell";
    auto* body = player->get<RigidBody>();
    auto* vc = player->get<VehicleController>();
    // This has to happen before the release, or the car would drive away and the checks for rest
    // below would fail.
    player->get<AIDriver>()->setEnabled(false); // nobody drives once it is back

    // Put back at checkpoint B (the later one) with B's turn, frozen.
    EXPECT_LT(distance(player->position(), checkpointB->position()), 0.01f);
    EXPECT_LT(angleBetween(player->rotation(), checkpointB->rotation()), 0.5f);
    EXPECT_TRUE(body->isKinematic());
    EXPECT_FLOAT_EQ(body->drag(), CarTriggers::kFrozenDrag);
    EXPECT_FLOAT_EQ(vc->handbrakeInput, 1.0f);
    EXPECT_EQ(level->falldowncount, 1); // counted for the fall advert

    // 27 steps are 0.45 s, just short of the half second. The 6 steps after them make 0.55 s, so
    // the release must fall between the two checks.
    steps(27); // still held within the half second
    EXPECT_TRUE(body->isKinematic());
    EXPECT_LT(distance(player->position(), checkpointB->position()), 0.01f);

    steps(6); // released
    EXPECT_FALSE(body->isKinematic());
    EXPECT_FLOAT_EQ(body->drag(), CarTriggers::kNormalDrag);
    steps(60);
    EXPECT_LT(body->velocity().length(), 0.5f) << "released at rest, it stays there";
    // The height is left out of the drift: the checkpoint's centre is 2 m above the road, so the
    // car drops onto its wheels after the release.
    const Vec3 drift = player->position() - checkpointB->position();
    EXPECT_LT(std::hypot(drift.x, drift.z), 0.3f) << "it settles on its wheels where it was put";
}

TEST_F(CourseTriggers, OpponentFirstAtTheFinishFailsTheLevelAndThePlayerAfterChangesNothing) {
    GameObject* player = nullptr;
    GameObject* finish = nullptr;
    build([&](Engine& e) {
        basics(e);
        road(e, {0, -0.5f, 60}, {20, 1, 160});
        finish = &volume(e, std::string(tags::FinishPlace), {0, 2, 60}, {20, 6, 3});
        // This opponent has 50 m to the finish at a top speed of 90, against 60 m at 80 for the
        // player, so it wins clearly.
        car(e, std::string(tags::AIPlayer1), {-4, 1, 10}, 90, 200);
        car(e, std::string(tags::AIPlayer2), {4, 1, -30}, 60, 200);
        player = &car(e, std::string(tags::Player), {0, 1, 0}, 80, 200);
    });
    ASSERT_TRUE(stepUntil([&] { return level->levelDecided(); }, 60 * 20));
    const double decidedAt = engine.time();
    EXPECT_LT(player->position().z, finish->position().z) << "the opponent must get there first";
    EXPECT_EQ(store.getInt(keys::GameStatus), kOutcomeFailed);
    EXPECT_TRUE(failed->activeSelf());

    bool playerFinished = false;
    ASSERT_TRUE(stepUntil(
        [&] {
            // The scene name is tested first, so the player's position is read only while the
            // course scene is still the current one.
            if (engine.sceneName() == scenes::GameOver) return true;
            playerFinished = playerFinished || player->position().z > finish->position().z + 2;
            return false;
        },
        60 * 5));
    EXPECT_TRUE(playerFinished) << "the player crossed the finish during the pause";
    // The game over scene follows 3 s after the decision, give or take two steps.
    EXPECT_NEAR(engine.time() - decidedAt, 3.0, 2 * kDt);
    EXPECT_EQ(store.getInt(keys::GameStatus), kOutcomeFailed);
}

TEST_F(CourseTriggers, PlayerBreaksABoxAnOpponentDrivesThroughOne) {
    GameObject* playersBox = nullptr;
    GameObject* opponentsBox = nullptr;
    build([&](Engine& e) {
        basics(e);
        // The broken box is made from a template looked up by name. An empty object is enough
        // here, as the test checks only its place, its turn and how long it lives.
        e.registerTemplate(std::string(names::BoxBroken), [](Engine& en) -> GameObject& {
            return en.create(std::string(names::BoxBroken));
        });
        road(e, {0, -0.5f, 40}, {20, 1, 120});
        playersBox = &volume(e, std::string(tags::Box), {3, 0.6f, 25}, {1.2f, 1.2f, 1.2f});
        playersBox->setRotation(Quat::euler(0, 30, 0));
        opponentsBox = &volume(e, std::string(tags::Box), {-3, 0.6f, 25}, {1.2f, 1.2f, 1.2f});
        car(e, std::string(tags::Player), {3, 1, 0}, 60, 100);
        car(e, std::string(tags::AIPlayer1), {-3, 1, 0}, 60, 100);
    });
    ASSERT_TRUE(stepUntil([&] { return !playersBox->activeSelf(); }, 60 * 10))
        << "the player's box was not hit";
    GameObject* broken = engine.find(names::BoxBroken);
    ASSERT_NE(broken, nullptr);
    EXPECT_LT(distance(broken->position(), playersBox->position() + Vec3{0, 1, 0}), 0.01f);
    EXPECT_LT(angleBetween(broken->rotation(), playersBox->rotation()), 0.5f);
    // The weak reference can be asked whether the object still exists; the plain pointer must not
    // be used once the copy is destroyed.
    Weak<GameObject> copy = broken;

    steps(60); // both cars are past the boxes now
    EXPECT_TRUE(opponentsBox->activeSelf());
    // The player's box is inactive and no longer counted, so the one box found is the opponent's.
    EXPECT_EQ(engine.findAllWithTag(tags::Box).size(), 1u);
    // With the 60 steps above this makes 295, about 4.9 s, and the copy must still be there. Ten
    // more make 305, about 5.1 s, and it must be gone.
    steps(60 * 4 - 5);
    EXPECT_NE(copy.get(), nullptr);
    steps(10);
    EXPECT_EQ(copy.get(), nullptr) << "the broken copy is gone 5 s after the hit";
}

// ------------------------------------------------------------------ the entry table

TEST_F(CourseTriggers, SpeedZonesSteerOnlyTheirOpponentsAndBoostZonesOnlyAIPlayer) {
    // Every car starts with a top speed of 80. The values build on each other, because the zones
    // are entered one after another: AIPlayer1 goes from 80 to 30 and then to 50, while a car the
    // zones do not concern stays at 80.
    struct Case {
        const char* car;
        float afterSpeedDown, afterSpeedUp;
        float boost;
    } cases[] = {
        {"AIPlayer1", 30, 50, 0},
        {"AIPlayer2", 30, 55, 0},
        {"AIPlayer", 80, 80, 1}, // boost zones only
        {"Player", 80, 80, 0},
    };
    for (const auto& c : cases) {
        GameObject* carObj = nullptr;
        GameObject *down = nullptr, *up = nullptr, *nos = nullptr;
        build([&](Engine& e) {
            basics(e);
            down = &volume(e, std::string(tags::SpeedDown), {0, 0, 100});
            // The slow zone carries its speed in a SpeedScript. The fast zone is given none here,
            // and the same zone brings one opponent to 50 and the other to 55.
            down->add<SpeedScript>().speedValue = 30;
            up = &volume(e, std::string(tags::SpeedUp), {0, 0, 200});
            nos = &volume(e, std::string(tags::AINOS), {0, 0, 300});
            carObj = &car(e, c.car, {0, 1, 0}, 80);
        });
        auto& triggers = *carObj->get<CarTriggers>();
        auto* driver = carObj->get<AIDriver>();
        Deliver::enter(triggers, *down);
        EXPECT_FLOAT_EQ(driver->maxSpeed, c.afterSpeedDown) << c.car;
        Deliver::enter(triggers, *up);
        EXPECT_FLOAT_EQ(driver->maxSpeed, c.afterSpeedUp) << c.car;
        Deliver::enter(triggers, *nos);
        EXPECT_FLOAT_EQ(carObj->get<VehicleController>()->boostInput, c.boost) << c.car;
    }
}

TEST_F(CourseTriggers, CheckpointsMoveTheSpawnPointAndARivalComesBackAtItsOwn) {
    GameObject *player = nullptr, *opponent = nullptr, *a = nullptr, *b = nullptr, *pit = nullptr;
    build([&](Engine& e) {
        basics(e);
        a = &volume(e, std::string(tags::SavePoint), {0, 2, 50});
        a->setRotation(Quat::euler(0, 10, 0));
        b = &volume(e, std::string(tags::SavePoint), {5, 2, 90});
        b->setRotation(Quat::euler(0, -40, 0));
        pit = &volume(e, std::string(tags::GameOver), {0, -20, 0});
        player = &car(e, std::string(tags::Player), {0, 1, 0});
        opponent = &car(e, std::string(tags::AIPlayer1), {-4, 1, 0});
    });
    steps(1);
    auto& pt = *player->get<CarTriggers>();
    Deliver::enter(pt, *a);
    Deliver::enter(pt, *b);
    EXPECT_LT(distance(spawn->position(), b->position()), 1e-4f);
    Deliver::enter(pt, *a); // passing an earlier checkpoint again moves it back
    EXPECT_LT(distance(spawn->position(), a->position()), 1e-4f);
    EXPECT_LT(angleBetween(spawn->rotation(), a->rotation()), 0.5f);
    // The opponent's car remembers this checkpoint for itself, while the shared spawn point stays
    // at a. The fall below depends on that difference: the rival must return to b, not to the
    // spawn point.
    Deliver::enter(*opponent->get<CarTriggers>(), *b); // an opponent's checkpoint moves nothing
    EXPECT_LT(distance(spawn->position(), a->position()), 1e-4f);

    // A rival's fall puts it back at the last checkpoint it passed itself, frozen like the
    // player's car, but it is not the player's fall: no log line, no advert counting.
    Deliver::enter(*opponent->get<CarTriggers>(), *pit);
    EXPECT_TRUE(opponent->get<RigidBody>()->isKinematic());
    EXPECT_LT(distance(opponent->position(), b->position()), 1e-4f);
    EXPECT_LT(angleBetween(opponent->rotation(), b->rotation()), 0.5f);
    EXPECT_FALSE(engine.debugLog().contains("GAmeOver"));
    EXPECT_EQ(level->falldowncount, 0);

    // Without a live level controller a fall still puts the car back.
    engine.destroy(level->gameObject());
    steps(1);
    // The level pointer is not read from here on, as its object has been destroyed. The player
    // returns to a, the checkpoint it entered last, not to b, which lies farther along.
    Deliver::enter(pt, *pit);
    EXPECT_LT(distance(player->position(), a->position()), 1e-4f);
    EXPECT_TRUE(player->get<RigidBody>()->isKinematic());
}

// Two cars at one speed on one road, each with a pit in its own lane: the rival gets ahead
// while the player is put back, and the player gets ahead again when the rival falls (its
// checkpoint lies farther back). Both come back at rest after the half-second freeze.
TEST_F(CourseTriggers, ARivalCatchesUpAfterThePlayersFallAndIsCaughtAfterItsOwn) {
    GameObject *player = nullptr, *rival = nullptr;
    build([&](Engine& e) {
        basics(e);
        road(e, {0, -0.5f, 300}, {14, 1, 640});
        volume(e, std::string(tags::SavePoint), {0, 2, 100});
        volume(e, std::string(tags::SavePoint), {0, 2, 200});
        // Each pit is 2 m wide around its own lane, x from -4 to -2 here and from 2 to 4 for the
        // rival, so neither car meets the other's pit on its first run.
        volume(e, std::string(tags::GameOver), {-3, 1, 150}, {2, 3, 2}); // the player's lane
        volume(e, std::string(tags::GameOver), {3, 1, 330}, {2, 3, 2});  // the rival's
        player = &car(e, std::string(tags::Player), {-3, 1, 0}, 80, 600);
        rival = &car(e, std::string(tags::AIPlayer1), {3, 1, 0}, 80, 600);
    });
    auto& pt = *player->get<CarTriggers>();
    auto& rt = *rival->get<CarTriggers>();
    ASSERT_TRUE(stepUntil([&] { return pt.falls() == 1; }, 60 * 20)) << "the player never fell";
    // The player's pit is at z = 150 and the last checkpoint before it at 100, so the fall costs
    // about 50 m.
    EXPECT_NEAR(player->position().z, 100, 0.1f);
    EXPECT_GT(rival->position().z, player->position().z + 40) << "the rival got ahead meanwhile";
    ASSERT_TRUE(stepUntil([&] { return rt.falls() == 1; }, 60 * 30)) << "the rival never fell";
    // The rival falls at z = 330 and goes back to 200. Losing some 130 m is what lets the player
    // pass it.
    EXPECT_NEAR(rival->position().z, 200, 0.1f);
    EXPECT_TRUE(rival->get<RigidBody>()->isKinematic());
    // 33 steps are 0.55 s, just past the half-second freeze.
    steps(33);
    EXPECT_FALSE(rival->get<RigidBody>()->isKinematic());
    EXPECT_LT(rival->get<RigidBody>()->velocity().length(), 1.0f) << "released at rest";
    EXPECT_GT(player->position().z, rival->position().z + 30) << "the player caught it";
    EXPECT_EQ(level->falldowncount, 1) << "only the player's fall counts for the advert";
    // And it drives on from there (into its pit again: the test course has nothing else).
    EXPECT_TRUE(stepUntil([&] { return rt.falls() == 2; }, 60 * 15));
}

TEST_F(CourseTriggers, SpeedBreakerOpensTheParachuteWhileInsideAndClosesItOnLeaving) {
    GameObject *player = nullptr, *zone = nullptr, *para1 = nullptr, *para2 = nullptr;
    ParticleSystem* burst = nullptr;
    build([&](Engine& e) {
        basics(e);
        zone = &volume(e, std::string(tags::speedbraker), {0, 0, 100});
        player = &car(e, std::string(tags::Player), {0, 1, 0});
        GameObject& holder = e.create("Parachute", player);
        holder.setTag(std::string(tags::Parachute));
        auto& chute = holder.add<parachutescript>();
        para1 = &e.create("para1", &holder);
        para2 = &e.create("para2", &holder);
        para1->setActive(false);
        para2->setActive(false);
        chute.para1 = para1;
        chute.para2 = para2;
        GameObject& boom = e.create(std::string(names::MysticExplosionGreen));
        GameObject& part = boom;
        burst = &part.add<ParticleSystem>();
        // The explosion lists its own object as the one that holds the particles, so opening the
        // parachute has to reach the burst through this list.
        boom.add<mystaticexplosion>().particles = {&part};
    });
    steps(1);
    auto& t = *player->get<CarTriggers>();
    auto* body = player->get<RigidBody>();
    Deliver::enter(t, *zone);
    EXPECT_TRUE(para1->activeSelf());
    EXPECT_TRUE(para2->activeSelf());
    EXPECT_FLOAT_EQ(body->drag(), CarTriggers::kParachuteDrag);
    EXPECT_EQ(burst->playCount(), 1);
    Deliver::stay(t, *zone);
    // Checked before the exit is delivered, because the line written on leaving contains this word
    // too.
    EXPECT_TRUE(engine.debugLog().contains("parachute"));
    Deliver::exit(t, *zone);
    EXPECT_TRUE(engine.debugLog().contains("no parachute"));
    EXPECT_FALSE(para1->activeSelf());
    EXPECT_FALSE(para2->activeSelf());
    EXPECT_FLOAT_EQ(body->drag(), CarTriggers::kNormalDrag);

    // No green explosion in the scene: the parachute still opens.
    engine.destroy(*engine.find(names::MysticExplosionGreen));
    steps(1);
    // Only the parachute and the drag are checked this time; burst belonged to the destroyed
    // explosion and must not be read any more.
    Deliver::enter(t, *zone);
    EXPECT_TRUE(para1->activeSelf());
    EXPECT_FLOAT_EQ(body->drag(), CarTriggers::kParachuteDrag);
}

} // namespace
} // namespace ht
