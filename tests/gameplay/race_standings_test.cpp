#include "gameplay/race_standings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "gameplay/level_file.h"
#include "gameplay/loop_course.h"
#include "gameplay/tags.h"
#include "platform/anim/animator.h"
#include "platform/store/memory_store.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/ai_driver.h"

namespace ht {
namespace {

TEST(Standings, PlaceFromSharesOfTheWayLeft) {
    struct Case {
        float a, b, p;
        const char* expected; // nullptr: the label keeps its text
    } cases[] = {
        {0.6f, 0.7f, 0.4f, "1st"},   {0.3f, 0.7f, 0.4f, "2nd"},   {0.7f, 0.3f, 0.4f, "2nd"},
        {0.2f, 0.3f, 0.4f, "3rd"},   {0.4f, 0.7f, 0.4f, nullptr}, {0.2f, 0.4f, 0.4f, nullptr},
        {0.4f, 0.4f, 0.4f, nullptr},
    };
    for (const auto& c : cases) {
        const char* got = positiondisplay::place(c.a, c.b, c.p);
        if (c.expected)
            EXPECT_STREQ(got, c.expected) << c.a << " " << c.b << " " << c.p;
        else
            EXPECT_EQ(got, nullptr) << c.a << " " << c.b << " " << c.p;
    }
}

TEST(Standings, ShareOfTheStartingDistance) {
    struct Case {
        float d, start, expected;
    } cases[] = {
        {50, 200, 0.25f}, {200, 200, 1.0f}, {0, 200, 0.0f}, {300, 200, 1.5f}, // farther than at the start
        {10, 0, 0.0f}, // started on the finish: nothing left to cover, never a division by zero
        {0, 0, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(AiCarUIdisplay::share(c.d, c.start), c.expected) << c.d << "/" << c.start;
}

class StandingsScene : public ::testing::Test {
protected:
    MemoryStore store;
    Engine engine;
    AnimationSystem anims;
    GameObject* finish = nullptr;
    GameObject* marker = nullptr;
    AiCarUIdisplay* player = nullptr;
    GameObject* ai1 = nullptr;
    GameObject* ai2 = nullptr;
    positiondisplay* pd = nullptr;
    Text* label = nullptr;

    void SetUp() override {
        engine.provide<ProgressStore>(&store);
        engine.provide<AnimationSystem>(&anims);
        engine.addSystem(anims);
        engine.registerScene("race", [this](Engine& e) {
            finish = &e.create("Finish");
            finish->setTag(std::string(tags::FinishPlace));
            finish->setPosition({0, 0, 200});
            marker = &e.create("Marker");
            marker->add<Animator>().addState("carmove", 1.0f);
            GameObject& p = e.create("Player");
            player = &p.add<AiCarUIdisplay>();
            player->carUI = marker;
            ai1 = &e.create("Ai1");
            ai1->setTag(std::string(tags::AIPlayer1));
            ai1->add<AiCarUIdisplay>();
            ai2 = &e.create("Ai2");
            ai2->setTag(std::string(tags::AIPlayer2));
            ai2->add<AiCarUIdisplay>();
            GameObject& pdo = e.create("PD");
            pdo.setTag(std::string(tags::PD));
            pd = &pdo.add<positiondisplay>();
            label = &pdo.add<Text>();
            pd->pos_text = label;
            pd->playercar = player;
        });
        engine.loadSceneNow("race");
        engine.frame(1 / 60.0f); // every tracker measures its start distance (200)
        pd->startRace();         // GO: the label compares shares of the way
    }
    // Puts a car at the given share of its 200 units to the finish.
    static void at(GameObject& car, float share) { car.setPosition({0, 0, 200 - 200 * share}); }
};

TEST_F(StandingsScene, TrackerScrubsItsMarkerToTheShareLeft) {
    EXPECT_FLOAT_EQ(player->mydistance, 200);
    at(player->gameObject(), 0.25f);
    engine.frame(1 / 60.0f);
    EXPECT_FLOAT_EQ(player->carUIvalue, 0.25f);
    auto* anim = marker->get<Animator>();
    EXPECT_EQ(anim->currentState(), "carmove");
    EXPECT_TRUE(anim->scrubbed());
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 0.25f);
}

TEST_F(StandingsScene, LabelFollowsThePlayersPlaceAndKeepsItOnATie) {
    at(player->gameObject(), 0.4f);
    at(*ai1, 0.6f);
    at(*ai2, 0.7f);
    engine.frame(1 / 60.0f);
    EXPECT_EQ(label->text, "1st");
    at(*ai1, 0.3f);
    engine.frame(1 / 60.0f);
    EXPECT_EQ(label->text, "2nd");
    at(*ai2, 0.4f); // level with the player
    engine.frame(1 / 60.0f);
    EXPECT_EQ(label->text, "2nd");
    at(*ai2, 0.2f);
    engine.frame(1 / 60.0f);
    EXPECT_EQ(label->text, "3rd");
}

// On the grid every car has all of its way left; the shares differ only by how the cars settle
// (here: a finish off to the side, so the cars' shares disagree with where they stand). The
// label shows the grid as the player sees it along the heading, and keeps it at GO.
TEST_F(StandingsScene, BeforeGoTheLabelShowsTheGridOrder) {
    struct Case {
        float playerZ, ai1Z, ai2Z;
        const char* grid;
    } cases[] = {
        {0, -8, -16, "1st"},
        {-8, 0, -16, "2nd"},
        {-16, -8, 0, "3rd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grid);
        engine.loadSceneNow("race");
        // The finish lies far out to the side of the grid, a little behind it: a straight-line
        // share puts the front of the grid last.
        finish->setPosition({300, 0, -40});
        player->gameObject().setPosition({0, 0.5f, c.playerZ});
        ai1->setPosition({0, 0.5f, c.ai1Z});
        ai2->setPosition({0, 0.5f, c.ai2Z});
        engine.frame(1 / 60.0f); // the trackers measure their way
        for (GameObject* car : {&player->gameObject(), ai1, ai2}) {
            // Settling onto the road: each car sinks and shifts a little, differently.
            car->setPosition(car->position() + Vec3{car == ai1 ? -0.02f : 0.01f, -0.5f, 0});
            engine.frame(1 / 60.0f);
            EXPECT_EQ(label->text, c.grid);
        }
        pd->startRace();
        EXPECT_FLOAT_EQ(player->carUIvalue, 1.0f);
        EXPECT_FLOAT_EQ(player->mydistance, distance(player->gameObject().position(), finish->position()));
        engine.frame(1 / 60.0f);
        EXPECT_EQ(label->text, c.grid) << "every car has its whole way left at GO";
        // Once they move, the shares of the way decide.
        player->gameObject().setPosition(player->gameObject().position() + Vec3{10, 0, 0});
        engine.frame(1 / 60.0f);
        EXPECT_EQ(label->text, "1st");
    }
}

TEST_F(StandingsScene, HiddenOpponentKeepsItsShareDestroyedOneMakesItFirst) {
    at(player->gameObject(), 0.4f);
    at(*ai1, 0.2f);
    at(*ai2, 0.3f);
    engine.frame(1 / 60.0f);
    EXPECT_EQ(label->text, "3rd");
    ai1->setActive(false);
    engine.frame(1 / 60.0f);
    EXPECT_EQ(label->text, "3rd");
    engine.destroy(*ai2);
    engine.frame(1 / 60.0f);
    engine.frame(1 / 60.0f);
    EXPECT_EQ(label->text, "1st");
}

TEST_F(StandingsScene, NoFinishLeavesTrackersWhereTheyAre) {
    at(player->gameObject(), 0.5f);
    engine.frame(1 / 60.0f);
    finish->setActive(false);
    at(player->gameObject(), 0.1f);
    engine.frame(1 / 60.0f);
    EXPECT_FLOAT_EQ(player->carUIvalue, 0.5f);
    EXPECT_FLOAT_EQ(marker->get<Animator>()->normalizedTime(), 0.5f);
}

TEST(Standings, OpponentListSwitchesDriversAndSkipsEmptyEntries) {
    Engine engine;
    AICarsEnable* list = nullptr;
    AIDriver *d1 = nullptr, *d2 = nullptr;
    engine.registerScene("s", [&](Engine& e) {
        GameObject& a = e.create("a");
        d1 = &a.add<AIDriver>();
        d1->setEnabled(false);
        GameObject& b = e.create("b");
        d2 = &b.add<AIDriver>();
        d2->setEnabled(false);
        list = &e.create("GoUI").add<AICarsEnable>();
        list->AICars = {&a, nullptr, &b, &e.create("no driver")};
    });
    engine.loadSceneNow("s");
    list->CarsEnable();
    EXPECT_TRUE(d1->enabled());
    EXPECT_TRUE(d2->enabled());
    list->CarsDisable();
    EXPECT_FALSE(d1->enabled());
    EXPECT_FALSE(d2->enabled());
}

TEST(Standings, LapLabelShowsTheScenesCounts) {
    Engine engine;
    Text* t = nullptr;
    engine.registerScene("s", [&](Engine& e) {
        GameObject& l = e.create("Laps");
        t = &l.add<Text>();
        auto& rm = e.create("RaceManager").add<RaceManager>();
        rm.Totallaps = &l;
        rm.CurrentLap = 1;
        rm.TotalNoOfLaps = 3;
    });
    engine.loadSceneNow("s");
    engine.frame(1 / 60.0f);
    EXPECT_EQ(t->text, "1/3");
}

// ---- measured along the racing line

using test::loopCourse;

// The loop's road at `a` radians round it (0 the entry, pi the top, 2 pi the exit), a little
// above it where a car's middle rides.
Vec3 onLoop(float a) {
    constexpr float r = 9, ride = 0.5f;
    return {10 * a / (2 * kPi), r - (r - ride) * std::cos(a), 100 + (r - ride) * std::sin(a)};
}

// How far back the place of a car driven once round the loop ever goes.
float worstStepBack(const CourseWay& way) {
    CourseWay::Place place = way.nearest({0, 0.5f, 90});
    float best = place.along, worst = 0;
    for (int i = 0; i <= 200; ++i) {
        place = way.follow(onLoop(2 * kPi * static_cast<float>(i) / 200), place);
        worst = std::max(worst, best - place.along);
        best = std::max(best, place.along);
    }
    return worst;
}

TEST(CourseWay, MovesOnThroughALoopThatFoldsTheLineOverItself) {
    EXPECT_GT(worstStepBack(CourseWay(loopCourse().path)), 5.0f)
        << "on the file's line alone a car on the way down is taken for one on the way up";
    const CourseWay way(drivenLine(loopCourse()));
    EXPECT_LT(worstStepBack(way), 0.3f);
    // Out of the loop, driving on, then put back at a checkpoint far behind.
    CourseWay::Place place = way.nearest({0, 0.5f, 95});
    for (int i = 0; i <= 100; ++i)
        place = way.follow(onLoop(2 * kPi * static_cast<float>(i) / 100), place);
    const float loopEnd = place.along;
    EXPECT_NEAR(loopEnd, 100 + 2 * kPi * 9, 3.0f) << "round the loop's road";
    place = way.follow({10, 0.5f, 110}, place);
    EXPECT_NEAR(place.along, loopEnd + 10, 0.1f);
    place = way.follow({0, 0.5f, 40}, place);
    EXPECT_NEAR(place.along, 40, 0.01f);
    EXPECT_EQ(place.segment, 0u);
}

TEST(CourseWay, RunsOnStraightBeforeTheStartAndAfterTheEnd) {
    const CourseWay way(drivenLine(loopCourse()));
    EXPECT_NEAR(way.nearest({-2, 0, -40}).along, -40, 0.01f) << "the grid behind the first point";
    EXPECT_NEAR(way.nearest({10, 0, 230}).along, way.length() + 30, 0.01f) << "the run-out";
    EXPECT_NEAR(way.nearest({10, 0, 230}).off, 0, 0.01f);
    const CourseWay none({{1, 2, 3}});
    EXPECT_TRUE(none.empty());
    EXPECT_FLOAT_EQ(none.nearest({5, 5, 5}).along, 0);
}

class StandingsOnALoop : public ::testing::Test {
protected:
    MemoryStore store;
    Engine engine;
    GameObject *player = nullptr, *ai1 = nullptr, *ai2 = nullptr;
    positiondisplay* pd = nullptr;
    Text* label = nullptr;

    void SetUp() override {
        engine.provide<ProgressStore>(&store);
        engine.registerScene("race", [this](Engine& e) {
            GameObject& finish = e.create("Finish");
            finish.setTag(std::string(tags::FinishPlace));
            finish.setPosition({10, 1, 200});
            const auto way = std::make_shared<const CourseWay>(drivenLine(loopCourse()));
            auto car = [&](const char* name, std::string_view tag, Vec3 at) {
                GameObject& c = e.create(name);
                c.setTag(std::string(tag));
                c.add<AiCarUIdisplay>().way = way;
                c.setPosition(at);
                return &c;
            };
            player = car("Player", tags::Player, {0, 0, 0});
            ai1 = car("Ai1", tags::AIPlayer1, {-2, 0, -18});
            ai2 = car("Ai2", tags::AIPlayer2, {2, 0, -40});
            GameObject& pdo = e.create("PD");
            pdo.setTag(std::string(tags::PD));
            pd = &pdo.add<positiondisplay>();
            label = &pdo.add<Text>();
            pd->pos_text = label;
            pd->playercar = player->get<AiCarUIdisplay>();
        });
        engine.loadSceneNow("race");
        engine.frame(1 / 60.0f);
        pd->startRace();
    }
    // Drives a car to `to` in steps of about a metre, a frame each, as a car on the road goes.
    void drive(GameObject& car, const std::vector<Vec3>& route) {
        for (Vec3 to : route) {
            const Vec3 from = car.position();
            const int n = std::max(1, static_cast<int>(distance(from, to)));
            for (int i = 1; i <= n; ++i) {
                car.setPosition(lerp(from, to, static_cast<float>(i) / static_cast<float>(n)));
                engine.frame(1 / 60.0f);
            }
        }
    }
    static std::vector<Vec3> intoLoop(float a) {
        std::vector<Vec3> r{{0, 0, 99}};
        for (float t = 0; t < a; t += 0.05f)
            r.push_back(onLoop(t));
        r.push_back(onLoop(a));
        return r;
    }
};

// The player is on the loop's way down, an opponent behind on its way up: nearer the finish
// in a straight line (and on the line's nearest point), but behind on the road.
TEST_F(StandingsOnALoop, PlayerOnTheWayDownLeadsAnOpponentOnTheWayUp) {
    drive(*ai2, {{2, 0, 50}});
    drive(*ai1, intoLoop(0.75f * kPi));
    drive(*player, intoLoop(1.25f * kPi));
    EXPECT_LT(distance(ai1->position(), {10, 1, 200}), distance(player->position(), {10, 1, 200}));
    EXPECT_EQ(label->text, "1st");
    drive(*ai1, intoLoop(1.6f * kPi)); // overtakes in the loop
    EXPECT_EQ(label->text, "2nd");
    drive(*player, {{0, 0.5f, 40}}); // fell and was put back at a checkpoint
    EXPECT_EQ(label->text, "3rd");
    const auto* tracker = player->get<AiCarUIdisplay>();
    EXPECT_NEAR(tracker->left, tracker->way->length() - 40, 0.5f);
}

// The opponents start 18 m and 40 m behind the player; shares of each car's own way would
// rank an opponent a few metres behind the player ahead of it.
TEST_F(StandingsOnALoop, CarsOnOneRoadAreRankedByWhoIsAhead) {
    drive(*player, {{0, 0, 30}});
    drive(*ai2, {{2, 0, 25}});
    drive(*ai1, {{-2, 0, 20}});
    EXPECT_EQ(label->text, "1st");
    auto* p = player->get<AiCarUIdisplay>();
    EXPECT_FLOAT_EQ(p->carUIvalue, p->left / p->mydistance);
}

} // namespace
} // namespace ht
