#include "gameplay/race_standings.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace ht
