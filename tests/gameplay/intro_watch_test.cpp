// The intro's transcript in the real GamePlay scene: each shot, the countdown objects in turn
// and the start of the race with the opponents driving, or the skip straight to the countdown.
#include "gameplay/intro_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/store/memory_store.h"
#include "platform/ui/widgets.h"
#include "scenes/game_host.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {
namespace {

class IntroWatchTest : public ::testing::Test {
protected:
    MemoryStore store;
    // Declared after store because members are built in order and the host is given the store. The
    // default options are used.
    GameHost host{store};
    Engine& e = host.engine();
    IntroWatch watch;
    std::vector<std::string> steps;

    IntroWatchTest() {
        store.setInt(keys::GameMode, 0);
        store.setInt(keys::LevelSelected, 0);
        host.startAt(scenes::GamePlay);
    }
    // Turns seconds into whole frames, with 0.5 added to round to the nearest: 0.5 s gives 30
    // frames and 14 s gives 840. The watch is asked after every single frame, so a state that
    // lasts only briefly is still noted in its turn.
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) {
            e.frame(Engine::kFixedDeltaTime);
            watch.afterFrame([this](const std::string& s) { steps.push_back(s); });
        }
    }
};

TEST_F(IntroWatchTest, NamesEveryShotTheCountdownAndTheStartOfTheRaceOnce) {
    run(14.0f);
    const std::vector<std::string> want = {
        "intro shot \"Cam1\"",  "intro shot \"Cam2\"",
        "intro shot \"Cam3\"",  "countdown \"Count3\"",
        "countdown \"Count2\"", "countdown \"Count1\"",
        "countdown \"GoUI\"",   "race started: driving controls shown, 2 opponents driving",
    };
    // The whole list is compared, so a step reported twice over the 840 frames fails as surely as
    // one left out.
    EXPECT_EQ(steps, want);
}

TEST_F(IntroWatchTest, ASkipGoesFromTheFirstShotStraightToTheCountdown) {
    run(0.5f);
    Button* skip = findButton(e, "skip_button");
    ASSERT_NE(skip, nullptr);
    skip->click();
    run(5.0f);
    // Stops the test here if there are too few steps, before the indexing below reads past the
    // end.
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[0], "intro shot \"Cam1\"");
    EXPECT_EQ(steps[1], "intro skipped");
    EXPECT_EQ(steps[2], "countdown \"Count3\"");
    EXPECT_EQ(steps.back(), "race started: driving controls shown, 2 opponents driving");
}

} // namespace
} // namespace ht
