// The race's clock on the real GamePlay scene: the moving pieces keep race time (still until
// GO, then the same whether the intro was watched or skipped), and an advert that covers the
// screen during the race holds everything still until it closes.
#include "gameplay/race_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/gameplay_script.h"
#include "gameplay/level_file.h"
#include "gameplay/tags.h"
#include "gameplay/timer_script.h"
#include "gameplay_world.h"
#include "platform/render/render.h"
#include "platform/ui/widgets.h"
#include "support/shipped_content.h"

namespace ht {
namespace {

class RaceClockScene : public test::GameWorld {
protected:
    void start(int mode, int level, AdsMode ads = AdsMode::None) {
        store.setInt(keys::GameMode, mode);
        store.setInt(keys::LevelSelected, level);
        store.setInt(keys::SelectedCar, 0);
        HostOptions options;
        options.ads = ads;
        options.autopilot = true;
        host = std::make_unique<GameHost>(store, options);
        host->startAt(scenes::GamePlay);
        frames(1);
    }
    RaceClock* clock() { return RaceClock::of(engine()); }
    bool runUntilGo(int maxFrames) {
        for (int i = 0; i < maxFrames && !(clock() && clock()->running()); ++i)
            frames(1);
        return clock() && clock()->running();
    }
    // Every moving part of the shown course, in the scene's order.
    std::vector<Vec3> movingPoses() {
        std::vector<Vec3> out;
        for (MeshLook* look : engine().findComponents<MeshLook>()) {
            GameObject& o = look->gameObject();
            const std::string& n = o.name();
            if (n.size() > 6 && n.compare(n.size() - 6, 6, "Moving") == 0 && o.activeInHierarchy()) {
                const Quat q = o.localRotation();
                out.push_back(o.localPosition() + Vec3{q.x, q.y, q.z} * 10.0f);
            }
        }
        return out;
    }
    static int stepsLeft(const Timer_Script& t) {
        return static_cast<int>((t.Minutes * 60 + t.Sec_) * Timer_Script::kStepsPerSecond - t.Milli_);
    }
    Vec3 carAt(std::string_view tag) {
        GameObject* o = engine().findWithTag(tag);
        return o ? o->position() : Vec3{};
    }
};

// Ramps 13 has sliders on the course. The pieces stand still through the intro, and meet the
// race the same way, to the last millimetre, however long the intro took.
TEST_F(RaceClockScene, MovingPiecesMeetTheRaceTheSameWithTheIntroWatchedOrSkipped) {
    std::vector<std::vector<Vec3>> atGo, later;
    for (bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "intro skipped" : "intro watched");
        start(0, 13);
        const std::vector<Vec3> rest = movingPoses();
        ASSERT_FALSE(rest.empty());
        frames(90);
        if (skip) {
            Button* b = findButton(engine(), "skip_button");
            ASSERT_NE(b, nullptr);
            b->click();
        }
        ASSERT_TRUE(runUntilGo(60 * 60));
        EXPECT_EQ(movingPoses(), rest) << "moved before GO";
        atGo.push_back(movingPoses());
        frames(150);
        later.push_back(movingPoses());
        EXPECT_NE(later.back(), rest) << "the pieces stand still in the race";
    }
    EXPECT_EQ(atGo[0], atGo[1]);
    for (std::size_t i = 0; i < later[0].size(); ++i) {
        EXPECT_NEAR(later[0][i].x, later[1][i].x, 1e-4) << i;
        EXPECT_NEAR(later[0][i].y, later[1][i].y, 1e-4) << i;
        EXPECT_NEAR(later[0][i].z, later[1][i].z, 1e-4) << i;
    }
}

// The interstitial of a second fall covers the screen: the countdown, the race clock, the
// player's car, the rivals and the moving pieces stand still under it, and go on when it closes.
TEST_F(RaceClockScene, TheRaceStandsStillUnderAnAdvertAndItsTimerReadsTheSameAfterIt) {
    start(0, 13, AdsMode::Primary);
    Button* skip = findButton(engine(), "skip_button");
    ASSERT_NE(skip, nullptr);
    skip->click();
    ASSERT_TRUE(runUntilGo(60 * 20));
    frames(180); // the race under way; the interstitial has long loaded
    Timer_Script* timer = engine().findComponents<Timer_Script>().front();
    GamePlayScript* level = GamePlayScript::gps.get();
    ASSERT_NE(level, nullptr);
    level->AdDisplay();
    level->AdDisplay(); // the second fall's advert
    frames(1);
    ASSERT_TRUE(host->ads().shown().has_value()) << "no advert on screen";
    ASSERT_TRUE(clock()->heldForAdvert());
    const std::string shownTime = timer->Timerdisplay->text;
    const int shownSteps = stepsLeft(*timer);
    const double raceTime = clock()->seconds();
    const Vec3 player = carAt(tags::Player), rival = carAt(tags::AIPlayer1);
    const std::vector<Vec3> pieces = movingPoses();
    frames(240);
    EXPECT_EQ(timer->Timerdisplay->text, shownTime);
    EXPECT_EQ(clock()->seconds(), raceTime);
    EXPECT_LT(distance(carAt(tags::Player), player), 1e-3f);
    EXPECT_LT(distance(carAt(tags::AIPlayer1), rival), 1e-3f);
    EXPECT_EQ(movingPoses(), pieces);

    // Closed: everything runs on from where it stood.
    while (host->ads().shown() && !host->ads().closeShown())
        frames(1);
    if (host->ads().shown()) host->ads().finishShown();
    frames(2);
    EXPECT_FALSE(clock()->heldForAdvert());
    EXPECT_EQ(engine().timeScale(), 1.0f);
    EXPECT_LE(stepsLeft(*timer), shownSteps);
    EXPECT_GE(stepsLeft(*timer), shownSteps - 3)
        << "the countdown lost time under the advert: " << shownTime << " -> " << timer->Timerdisplay->text;
    frames(60);
    EXPECT_GT(clock()->seconds(), raceTime + 0.9);
    EXPECT_GT(distance(carAt(tags::Player), player), 5.0f);
}

} // namespace
} // namespace ht
