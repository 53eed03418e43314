// The whole road of one level in the desktop door on the offscreen driver: garage, mode
// selection, level selection, the level (intro, countdown, driving), the advert and the
// results. Every screen is saved as PNG under the build folder and checked: it is drawn, the
// named buttons show their colours where they are laid out, and each screen differs from the
// one before. Buttons are pressed with the pointer, through the same hit test as a player's
// clicks; the car is driven with the keyboard.
#include <SDL_events.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "desktop_fixture.h"
#include "gameplay/timer_script.h"
#include "menus/button_names.h"
#include "platform/ads/ad_service.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {
namespace {

class GameScreens : public DesktopFixture {
protected:
    bool waitScene(std::string_view name, float seconds = 8) {
        return runUntil([&] { return host->engine().sceneName() == name; }, seconds);
    }
    // A few drawn frames, then the picture, saved.
    Screenshot shoot(const std::string& file) {
        Screenshot s;
        for (int i = 0; i < 3; ++i)
            s = drawFrame();
        save(s, file);
        return s;
    }
    // Clicks the named button with the pointer at its centre; fails the test when the scene has
    // no such active button or something covers it.
    ::testing::AssertionResult click(std::string_view name) {
        Button* b = findButton(host->engine(), name);
        if (!b || !b->isActiveAndEnabled())
            return ::testing::AssertionFailure() << "scene \"" << host->engine().sceneName()
                                                 << "\" shows no active button named \"" << name << "\"";
        auto at = door->widgetCentre(name);
        if (!at)
            return ::testing::AssertionFailure() << "button \"" << name << "\" has no rectangle to click";
        // The count outlives this call: a button the click hid keeps the counting handler.
        auto clicks = std::make_shared<int>(0);
        auto handler = b->onClick;
        b->onClick = [clicks, handler] {
            ++*clicks;
            if (handler) handler();
        };
        door->pointerDown(at->x, at->y);
        door->pointerUp(at->x, at->y);
        if (Button* still = findButton(host->engine(), name)) still->onClick = handler;
        if (*clicks != 1)
            return ::testing::AssertionFailure()
                   << "a click at the centre of \"" << name << "\" did not reach it (something covers it)";
        return ::testing::AssertionSuccess();
    }
    // The named widget's image colour shows inside its rectangle (below its caption).
    ::testing::AssertionResult showsWidget(const Screenshot& shot, std::string_view name) {
        GameObject* o = host->engine().find(name);
        if (!o) return ::testing::AssertionFailure() << "no active object \"" << name << "\"";
        Image* img = o->get<Image>();
        if (!img) return ::testing::AssertionFailure() << "\"" << name << "\" has no image";
        (void)door->widgetCentre(name); // lays the widgets out
        for (const WidgetBox& b : door->widgetBoxes()) {
            if (b.object != o) continue;
            Vec2 p = door->canvas().toPixels(b.toCanvas.apply({b.size.x * 0.5f, b.size.y * 0.86f}));
            auto px = shot.at(static_cast<int>(p.x), static_cast<int>(p.y));
            const Colour want = img->colour;
            int d = std::abs(px[0] - static_cast<int>(want.r * 255)) +
                    std::abs(px[1] - static_cast<int>(want.g * 255)) +
                    std::abs(px[2] - static_cast<int>(want.b * 255));
            if (img->colour.a < 0.95f || d < 90) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure()
                   << "\"" << name << "\" at pixel (" << p.x << ", " << p.y << ") shows (" << int(px[0])
                   << ", " << int(px[1]) << ", " << int(px[2]) << "), its image colour is (" << want.r * 255
                   << ", " << want.g * 255 << ", " << want.b * 255 << ")";
        }
        return ::testing::AssertionFailure() << "\"" << name << "\" is not laid out (hidden?)";
    }
    static ::testing::AssertionResult drawn(const Screenshot& s) {
        // Not one flat colour: at least a few distinct colours over a coarse grid.
        std::vector<std::uint32_t> seen;
        for (int y = 0; y < s.height; y += 24)
            for (int x = 0; x < s.width; x += 24) {
                auto p = s.at(x, y);
                std::uint32_t c = (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4);
                if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
            }
        if (seen.size() >= 6) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the screen is nearly blank (" << seen.size() << " colours)";
    }
    void expectDiffers(const Screenshot& a, const Screenshot& b, const char* what) {
        EXPECT_GT(differingPixels(a, b), a.width * a.height / 20) << what;
    }
};

TEST_F(GameScreens, GarageToResultsEveryScreenDrawn) {
    openDoor(960, 540);
    if (!door) return;
    Engine& e = host->engine();
    host->start();
    ASSERT_TRUE(waitScene(scenes::CarSelection, 3)) << "the start-up scene never led to the garage";

    // The daily reward may greet a fresh save; claim and close it so the garage is free.
    runUntil([] { return false; }, 0.3f);
    if (Button* c = findButton(e, buttons::garage::Claim); c && c->isActiveAndEnabled()) {
        EXPECT_TRUE(click(buttons::garage::Claim));
        // The close button of the claimed panel shows up after a moment.
        Button* x = nullptr;
        EXPECT_TRUE(runUntil(
            [&] { return (x = findButton(e, buttons::garage::CloseReward)) && x->isActiveAndEnabled(); }, 4))
            << "the claimed reward's close button never appeared";
        if (x) {
            EXPECT_TRUE(click(buttons::garage::CloseReward));
        }
    }
    Screenshot garage = shoot("1_garage.png");
    EXPECT_TRUE(drawn(garage));
    EXPECT_TRUE(door->sceneStats().meshes > 0) << "the garage shows the car on display";
    EXPECT_TRUE(showsWidget(garage, buttons::garage::Play));
    ASSERT_TRUE(click(buttons::garage::Play));
    Screenshot loading = shoot("2_garage_loading.png");
    expectDiffers(garage, loading, "the loading overlay covers the garage");

    ASSERT_TRUE(waitScene(scenes::TryRoom)) << "the garage's play button did not lead to \"Try Room\"";
    Screenshot mode = shoot("3_mode.png");
    EXPECT_TRUE(drawn(mode));
    EXPECT_TRUE(showsWidget(mode, buttons::mode::Ramps));
    expectDiffers(loading, mode, "mode selection after the garage");
    ASSERT_TRUE(click(buttons::mode::Ramps));

    ASSERT_TRUE(waitScene(scenes::LevelSelection)) << "the Ramps button did not lead to \"LevelSelection\"";
    Screenshot levels = shoot("4_levels.png");
    EXPECT_TRUE(drawn(levels));
    EXPECT_TRUE(showsWidget(levels, buttons::levels::Play));
    expectDiffers(mode, levels, "level selection after mode selection");
    ASSERT_TRUE(click(buttons::levels::Play));

    ASSERT_TRUE(waitScene(scenes::GamePlay, 2)) << "the play button did not lead to \"GamePlay\"";
    Screenshot intro = shoot("5_level_intro.png");
    EXPECT_TRUE(drawn(intro));
    EXPECT_GT(door->sceneStats().meshes, 10) << "the level's pieces are drawn";
    expectDiffers(levels, intro, "the level after level selection");

    // The countdown ends with the driving controls shown.
    GameObject* controls = e.find("Accelerator");
    ASSERT_TRUE(runUntil([&] { return (controls = e.find("Accelerator")) != nullptr; }, 40))
        << "the driving controls never appeared (intro and countdown did not finish)";
    // On a desktop without a touch screen the on-screen pedals wait for a finger; a touch on
    // the road brings them, and a key puts them away again (their buttons still work).
    EXPECT_FALSE(showsWidget(shoot("6_level_no_touch.png"), "Accelerator")) << "no finger yet";
    door->pointerDown(640, 300, 7);
    door->pointerUp(640, 300, 7);
    door->frame(1.0f / 30.0f);
    Screenshot go = shoot("6_level_countdown_end.png");
    EXPECT_TRUE(showsWidget(go, "Accelerator")) << "shown after a touch";
    expectDiffers(intro, go, "the race view after the intro");

    // Drive with the keyboard: the up arrow holds the on-screen accelerator.
    door->keyEvent(SDL_SCANCODE_UP, true);
    EXPECT_TRUE(findButton(e, "Accelerator")->held()) << "the up arrow presses the accelerator";
    runUntil([] { return false; }, 2.0f);
    GameObject* player = e.findWithTag("Player");
    ASSERT_TRUE(player);
    auto* car = player->get<VehicleController>();
    ASSERT_TRUE(car);
    EXPECT_GT(car->speed(), 10.0f) << "the car drives off under the keyboard's gas";
    Screenshot driving = shoot("7_level_driving.png");
    EXPECT_TRUE(drawn(driving));
    EXPECT_FALSE(showsWidget(driving, "Accelerator")) << "driving by keys puts the pedals away";
    expectDiffers(go, driving, "the view follows the car");

    // Shift boosts: the rocket flames burn and the view blurs while it lasts.
    door->keyEvent(SDL_SCANCODE_LSHIFT, true);
    Screenshot boost;
    for (int i = 0; i < 20; ++i)
        boost = drawFrame();
    EXPECT_GT(car->boostInput, 0.0f) << "Shift holds the boost";
    EXPECT_TRUE(door->sceneStats().blurred) << "the boost switches the motion blur on";
    EXPECT_GT(door->sceneStats().particles, 0) << "the rocket flames";
    save(boost, "7b_level_boost.png");
    door->keyEvent(SDL_SCANCODE_LSHIFT, false);
    door->keyEvent(SDL_SCANCODE_UP, false);
    EXPECT_FALSE(findButton(e, "Accelerator")->held());

    // Let the countdown run out: results open at once, with an interstitial on top.
    if (auto timers = e.findComponents<Timer_Script>(); !timers.empty()) {
        timers.front()->Minutes = 0;
        timers.front()->Sec_ = 1;
    }
    ASSERT_TRUE(waitScene(scenes::GameOver, 120)) << "the level never led to \"Game Over\"";
    runUntil([&] { return door->advertShowing(); }, 3);
    Screenshot results;
    if (door->advertShowing()) {
        Screenshot ad = shoot("8_advert.png");
        EXPECT_TRUE(drawn(ad));
        // Close it once the network offers the button.
        AdService& ads = *e.service<AdService>();
        runUntil([&] { return ads.shown() && ads.shown()->skippable; }, 10);
        auto [a, b] = AdOverlay::closeButtonRect(door->canvas().size);
        Vec2 at = door->canvas().toPixels((a + b) * 0.5f);
        door->pointerDown(at.x, at.y);
        door->pointerUp(at.x, at.y);
        EXPECT_FALSE(door->advertShowing()) << "the close button closes the advert";
        results = shoot("9_results.png");
        expectDiffers(ad, results, "the results after the advert");
    } else {
        results = shoot("9_results.png");
        expectDiffers(driving, results, "the results after the level");
    }
    EXPECT_TRUE(drawn(results));
    EXPECT_EQ(store->getInt(keys::GameStatus), kOutcomeTimeUp);
    EXPECT_TRUE(showsWidget(results, buttons::results::TimeUpBack));
    ASSERT_TRUE(click(buttons::results::TimeUpBack));
    EXPECT_TRUE(waitScene(scenes::CarSelection, 2)) << "the results' back button leads to the garage";
}

// A level won with the autopilot at the wheel: the results show the complete panel.
class WonLevel : public GameScreens {
protected:
    WonLevel() { hostOptions.autopilot = true; }
    // Opens the window on the first Ramps level; false when there is no GL context here.
    bool openFirstLevel() {
        openDoor(960, 540);
        if (!door) return false;
        store->setInt(keys::GameMode, kModeRamps);
        store->setInt(keys::LevelSelected, 0);
        host->startAt(scenes::GamePlay);
        return waitScene(scenes::GamePlay, 3);
    }
};

TEST_F(WonLevel, TheCompletePanelIsDrawn) {
    const bool opened = openFirstLevel();
    if (!door) return;
    ASSERT_TRUE(opened);
    Engine& e = host->engine();
    // Adverts are closed (or watched out) as they come, as a player in a hurry would.
    AdService& ads = *e.service<AdService>();
    auto past = [&] {
        if (auto shown = ads.shown(); shown && shown->skippable) ads.closeShown();
        return e.sceneName() == scenes::GameOver && !ads.shown();
    };
    ASSERT_TRUE(runUntil(past, 240)) << "the autopilot did not bring the level to its results";
    // The results may call an interstitial a moment later.
    runUntil([&] { return past() && false; }, 8);
    ASSERT_TRUE(runUntil(past, 10)) << "an advert stayed on the results";
    Screenshot won = shoot("10_results_complete.png");
    EXPECT_EQ(store->getInt(keys::GameStatus), kOutcomeComplete);
    EXPECT_TRUE(drawn(won));
    EXPECT_TRUE(showsWidget(won, buttons::results::Continue));
}

// The pause in the window: looking away pauses the race, the panel's RESUME takes a click, and
// Escape pauses and resumes.
TEST_F(WonLevel, LosingFocusOrEscapePausesTheRace) {
    const bool opened = openFirstLevel();
    if (!door) return;
    ASSERT_TRUE(opened);
    Engine& e = host->engine();
    ASSERT_TRUE(runUntil([&] { return findButton(e, "PauseButton") != nullptr; }, 40));
    runUntil([] { return false; }, 1.0f);

    SDL_Event away{};
    away.type = SDL_WINDOWEVENT;
    away.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    door->handleEvent(away);
    EXPECT_EQ(e.timeScale(), 0.0f) << "the window lost its focus";
    Screenshot paused = shoot("11_paused.png");
    EXPECT_TRUE(showsWidget(paused, "ResumeButton"));
    const double frozen = e.time();
    (void)drawFrame();
    EXPECT_EQ(e.time(), frozen);
    ASSERT_TRUE(click("ResumeButton"));
    EXPECT_EQ(e.timeScale(), 1.0f);

    door->keyEvent(SDL_SCANCODE_ESCAPE, true);
    door->keyEvent(SDL_SCANCODE_ESCAPE, false);
    EXPECT_EQ(e.timeScale(), 0.0f) << "Escape pauses";
    door->keyEvent(SDL_SCANCODE_ESCAPE, true);
    door->keyEvent(SDL_SCANCODE_ESCAPE, false);
    EXPECT_EQ(e.timeScale(), 1.0f) << "and Escape resumes";
    EXPECT_EQ(e.sceneName(), scenes::GamePlay);
}

} // namespace
} // namespace ht
