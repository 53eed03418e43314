// Stunts mode end to end: the points the race scores are the ones its results show and its
// record keeps, and the replay of the run scores the same points again from the recording.
#include <gtest/gtest.h>

#include "gameplay/replay_director.h"
#include "gameplay/run_recorder.h"
#include "gameplay/stunt_hud.h"
#include "menu_scenes_fixture.h"
#include "menus/button_names.h"
#include "platform/ui/widgets.h"
#include "scenes/game_host.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {
namespace {

TEST(StuntReplay, TheRaceAndItsReplayScoreTheSameStunts) {
    MemoryStore store;
    MemoryRecordStore records;
    HostOptions o;
    o.ads = AdsMode::None;
    o.adsSettings = test::quickAds();
    o.autopilot = true;
    o.records = &records;
    GameHost host(store, o);
    Engine& e = host.engine();
    store.setInt(keys::GameMode, kModeStunts);
    store.setInt(keys::LevelSelected, 8); // a loop and a jump on the way
    auto until = [&](auto done, float seconds) {
        for (int f = 0; f < static_cast<int>(seconds * 60) && !done(); ++f)
            e.frame(Engine::kFixedDeltaTime);
        return done();
    };
    auto inScene = [&](std::string_view name) { return e.sceneName() == name && !e.sceneLoadPending(); };
    auto text = [&](std::string_view name) -> std::string {
        for (GameObject* obj : e.allObjects())
            if (obj->name() == name && !obj->destroyed())
                if (const Text* t = obj->get<Text>()) return t->text;
        return "<none>";
    };

    host.startAt(scenes::GamePlay);
    std::string hudTotal;
    ASSERT_TRUE(until(
        [&] {
            if (!e.findComponents<StuntHud>().empty()) hudTotal = text("StuntTotal");
            return inScene(scenes::GameOver);
        },
        200));
    e.frame(Engine::kFixedDeltaTime);
    ASSERT_TRUE(host.runs().last);
    const FinishedRun& run = *host.runs().last;
    ASSERT_TRUE(run.stunts);
    EXPECT_GE(run.stuntScore, StuntTracker::kLoopPoints) << "the loop at least";
    EXPECT_EQ(hudTotal, "STUNTS " + std::to_string(run.stuntScore)) << "the HUD showed every point";
    ASSERT_TRUE(run.finishSteps);
    const auto best = records.best(kModeStunts, 8, run.levelHash);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->stuntBest, run.stuntScore);
    EXPECT_NE(text("StuntLine").find("STUNTS " + std::to_string(run.stuntScore)), std::string::npos)
        << text("StuntLine");

    Button* replay = findButton(e, buttons::results::Replay);
    ASSERT_TRUE(replay && replay->click());
    ASSERT_TRUE(until([&] { return !e.findComponents<ReplayDirector>().empty(); }, 2));
    ReplayDirector* director = e.findComponents<ReplayDirector>().front();
    director->setRate(2.0f); // the speed does not change what scores
    ASSERT_TRUE(until([&] { return director->atEnd(); }, 120));
    EXPECT_EQ(director->stunts().total(), run.stuntScore);
}

} // namespace
} // namespace ht
