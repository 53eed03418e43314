// The window's real loop on the offscreen driver, whose swap does not wait for anything: the
// first-start garage, frame after frame without reading a picture back. The driver must not
// queue frames (and their memory) without bound, and the renderers must not make GL objects
// frame after frame.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>

#include "app/desktop_loop.h"
#include "desktop_fixture.h"
#include "menus/car_selection_script.h"
#include "menus/daily_reward.h"
#include "state/scene_names.h"

namespace ht {
namespace {

double residentMb() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

// GL names are small numbers handed out in order; every live object of each kind is found by
// asking about the first few thousand.
int liveGlObjects() {
    int n = 0;
    for (GLuint id = 1; id < 4096; ++id)
        n += (glIsBuffer(id) ? 1 : 0) + (glIsTexture(id) ? 1 : 0) + (glIsVertexArray(id) ? 1 : 0) +
             (glIsFramebuffer(id) ? 1 : 0) + (glIsRenderbuffer(id) ? 1 : 0) + (glIsProgram(id) ? 1 : 0) +
             (glIsShader(id) ? 1 : 0);
    return n;
}

class WindowLoopTest : public DesktopFixture {};

TEST_F(WindowLoopTest, FirstStartGarageKeepsMemoryAndGlObjectsFlat) {
    // A loaded machine (or a sanitizer build) runs frames long, and the automatic render scale
    // then makes its smaller targets once: a change of size, not a leak. The scale is held.
    setenv("HT_RENDER_SCALE", "1", 1);
    openDoor(640, 360);
    unsetenv("HT_RENDER_SCALE");
    if (!door) return;
    Engine& e = host->engine();
    host->start();
    WindowLoop loop(*door);
    auto dailyShown = [&] {
        auto all = e.findComponents<Daily_Reward1>();
        return e.sceneName() == scenes::CarSelection && !all.empty() && all.front()->Daily_Rewardscreen &&
               all.front()->Daily_Rewardscreen->activeInHierarchy();
    };
    while (!dailyShown() && e.time() < 20)
        ASSERT_TRUE(loop.step());
    ASSERT_TRUE(dailyShown()) << "the first start shows the daily reward in the garage";
    // The garage opens with a parade of every car, each uploaded as it first shows; the
    // garage at rest is what is measured.
    auto garage = e.findComponents<CarSelectionScript>();
    ASSERT_FALSE(garage.empty());
    door->setDrawing(false);
    while (!garage.front()->displayselect && e.time() < 40)
        door->frame(1.0f / 30.0f);
    door->setDrawing(true);
    ASSERT_TRUE(garage.front()->displayselect);
    for (int i = 0; i < 30; ++i)
        loop.step(); // the driver's first frames of each kind

    const double rss0 = residentMb();
    const int objects0 = liveGlObjects();
    std::vector<int> objects;
    for (int i = 0; i < 120; ++i) {
        ASSERT_TRUE(loop.step());
        ASSERT_LE(door->window().framesInFlight(), 1);
        if (i % 40 == 39) objects.push_back(liveGlObjects());
    }
    const double rss1 = residentMb();
    for (int n : objects)
        EXPECT_EQ(n, objects0) << "GL objects made frame after frame";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) // they keep freed memory on purpose
    // Frames piling up in the driver cost megabytes each.
    EXPECT_LT(rss1 - rss0, 40.0) << "resident memory grew from " << rss0 << " MB to " << rss1
                                 << " MB in 120 frames";
    EXPECT_LT(rss1, 250.0);
#else
    (void)rss0;
    (void)rss1;
#endif
    EXPECT_TRUE(dailyShown());
}

TEST_F(WindowLoopTest, TheWorkAheadIsDoneBehindTheTitleCardAndNeverShows) {
    openDoor(320, 180);
    if (!door) return;
    Engine& e = host->engine();
    host->start();
    WindowLoop loop(*door);
    int cards = 0, bad = 0;
    WindowLoop::Hooks hooks;
    hooks.beforeSwap = [&] {
        if (e.sceneName() != scenes::Startup) return;
        // The card's gradient, blue at the top and near black at the bottom, corner to corner:
        // nothing drawn behind it comes through.
        const Screenshot s = door->capture();
        ++cards;
        for (auto [x, y, r, g, b] : {std::array{3, 3, 40, 70, 140}, std::array{316, 3, 40, 70, 140},
                                     std::array{3, 176, 12, 14, 24}, std::array{316, 176, 12, 14, 24}}) {
            const auto px = s.at(x, y);
            if (std::abs(px[0] - r) > 6 || std::abs(px[1] - g) > 6 || std::abs(px[2] - b) > 6) ++bad;
        }
    };
    while (e.sceneName() != scenes::CarSelection && e.time() < 20)
        ASSERT_TRUE(loop.step(hooks));
    EXPECT_GT(cards, 3);
    EXPECT_EQ(bad, 0) << "something other than the title card showed during the start-up";
    EXPECT_FALSE(door->warmingUp()) << "the garage came before the work ahead was done";
    ASSERT_TRUE(loop.step());
    ASSERT_TRUE(loop.step());
    EXPECT_TRUE(door->sceneStats().hasCamera) << "the garage's own scene is drawn";
}

} // namespace
} // namespace ht
