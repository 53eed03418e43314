// Whole roads through the four menu scenes, pressing buttons by name as the headless door does.
#include <gtest/gtest.h>

#include "menus/button_names.h"
#include "platform/audio/audio.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/driving_buttons.h"
#include "scenes/menu_scenes_fixture.h"
#include "state/scene_names.h"

namespace ht {
namespace {

namespace garage = buttons::garage;
namespace mode = buttons::mode;
namespace levels = buttons::levels;
namespace results = buttons::results;

// Drives the menu scenes by pressing named buttons on a test game with its own save store, then
// checks the scene, the visible objects and the stored values. Each test seeds the store before
// opening a scene, because the menus take their choices, unlocks and volumes from there and hand
// them on the same way. Time moves only through the frames and seconds calls, so each delayed
// effect needs a wait before its check. The advert tests also finish the shown video by hand
// before they look for the reward.
constexpr float kParade = 24 * 0.2f + 0.1f; // the opening parade of 24 cars

// The garage ready to browse: the daily calendar closed and the opening parade over.
void openGarage(test::Game& g) {
    // The asserts here return from this helper only, not from the test that calls it. Callers
    // therefore wrap it in ASSERT_NO_FATAL_FAILURE, or they would carry on in a garage that never
    // opened.
    g.startAt(scenes::CarSelection);
    ASSERT_TRUE(g.press(garage::DailyBack));
    // The wait is 24 * 0.2 + 0.1 = 4.9 s, the last tenth being a margin. Without it the browsing
    // arrows still refuse a press.
    g.seconds(kParade);
}

TEST(MenuFlow, TheGarageLeavesForTheModeScreenThreeSecondsAfterPlay) {
    test::Game g;
    g.startAt(scenes::CarSelection);
    ASSERT_TRUE(g.press(garage::Play));
    EXPECT_EQ(g.getInt("SelectedCar"), 0);
    EXPECT_TRUE(g.visible("Loading"));
    // The two frame counts bracket the delay: after 178 frames the garage must still be there, and
    // after 180 the mode screen must have replaced it. A change of a few frames in the delay fails
    // one check or the other.
    g.frames(178);
    EXPECT_EQ(g.scene(), scenes::CarSelection);
    g.frames(2);
    EXPECT_EQ(g.scene(), scenes::TryRoom);
}

TEST(MenuFlow, GarageModeAndLevelChoicesReachTheLevelScene) {
    test::Game g;
    // The sum is exact, so the zero balance checked after the purchase proves that the full price
    // was taken once.
    g.store.setInt("TotalCoins", 3500); // the price of car 1
    // The digit in the key is the mode, here 1 for stunts, and levels count from 0. A stored 7
    // therefore opens levels 0 to 7, and 7 is the one preselected later.
    g.store.setInt("HighestLevel1", 7);
    g.startAt(scenes::CarSelection);
    EXPECT_FALSE(g.press(garage::NextCar)) << "the browsing arrows wait for the parade";
    g.seconds(kParade);
    ASSERT_TRUE(g.press(garage::NextCar));
    g.frames(1);
    EXPECT_FALSE(g.visible(garage::Play)) << "car 1 is locked";
    ASSERT_TRUE(g.press(garage::BuyCar));
    g.frames(1);
    EXPECT_EQ(g.getInt("Car1"), 1);
    EXPECT_EQ(g.getInt("TotalCoins"), 0);
    ASSERT_TRUE(g.press(garage::Play));
    // Slightly more than the 3 s loading wait, so the scene change has surely happened.
    g.seconds(3.05f);
    ASSERT_EQ(g.scene(), scenes::TryRoom);

    ASSERT_TRUE(g.press(mode::Stunts));
    EXPECT_EQ(g.getInt("GameMode"), 1);
    g.seconds(3.05f);
    ASSERT_EQ(g.scene(), scenes::LevelSelection);
    EXPECT_EQ(g.getInt("LevelSelected"), 7) << "the newest unlocked level is preselected";

    g.seconds(0.5f);
    // The press on a locked level succeeds as a press, so only the stored selection tells that it
    // was refused.
    ASSERT_TRUE(g.press(levels::level(9)));
    EXPECT_EQ(g.getInt("LevelSelected"), 7) << "a locked level is not selected";
    ASSERT_TRUE(g.press(levels::PreviousPage));
    g.seconds(0.5f);
    ASSERT_TRUE(g.press(levels::level(3)));
    EXPECT_EQ(g.getInt("LevelSelected"), 3);
    ASSERT_TRUE(g.press(levels::Play));
    g.frames(1);
    EXPECT_EQ(g.scene(), scenes::GamePlay);
    // The three choices were made on three different screens, and the level scene must find them
    // all still in the store.
    EXPECT_EQ(g.getInt("SelectedCar"), 1);
    EXPECT_EQ(g.getInt("GameMode"), 1);
    EXPECT_EQ(g.getInt("LevelSelected"), 3);
}

TEST(MenuFlow, QuickModeButtonsAndBackButtons) {
    test::Game g;
    g.startAt(scenes::TryRoom);
    ASSERT_TRUE(g.press(mode::QuickStunts));
    // One frame is enough here, while the ordinary mode buttons wait about 3 s before they load
    // the level screen.
    g.frames(1);
    EXPECT_EQ(g.scene(), scenes::LevelSelection);
    EXPECT_EQ(g.getInt("GameMode"), 1);
    ASSERT_TRUE(g.press(levels::Back));
    g.frames(1);
    EXPECT_EQ(g.scene(), scenes::TryRoom);
    // The mode is still 1 from the stunts button, so the 0 checked below proves that this button
    // writes its own mode even though 0 is also the default.
    ASSERT_TRUE(g.press(mode::QuickRamps));
    g.frames(1);
    EXPECT_EQ(g.getInt("GameMode"), 0);
    ASSERT_TRUE(g.press(levels::Back));
    g.frames(1);
    ASSERT_TRUE(g.press(mode::Back));
    g.frames(1);
    EXPECT_EQ(g.scene(), scenes::CarSelection);
}

TEST(MenuFlow, TheLevelScreenShowsItsPageAndMarks) {
    test::Game g;
    g.store.setInt("GameMode", 0);
    // One stored number decides all the marks: levels below 7 are cleared, 7 is new and those
    // above it are locked. The checks on 6, 7 and 8 cover both edges.
    g.store.setInt("HighestLevel0", 7);
    g.startAt(scenes::LevelSelection);
    g.frames(30);
    GameObject* strip = g.object("LevelStrip");
    ASSERT_TRUE(strip);
    EXPECT_FLOAT_EQ(strip->localPosition().x, -2100.0f) << "page 1 holds level 7";
    auto sprite = [&](int k) { return g.object(levels::level(k))->get<Image>()->sprite.name; };
    EXPECT_EQ(sprite(6), "level_cleared");
    EXPECT_EQ(sprite(7), "level_new");
    EXPECT_EQ(sprite(8), "level_locked");
    EXPECT_TRUE(g.visible("ClearedText6"));
    EXPECT_TRUE(g.visible("NewText7"));
    EXPECT_TRUE(g.visible("LockedText19"));
    EXPECT_FALSE(g.visible("LockedText7"));

    // The frame shows the level that PLAY starts: the newest on entry, then the one tapped.
    EXPECT_TRUE(g.visible("LevelChosen7"));
    ASSERT_TRUE(g.press(levels::level(6)));
    g.frames(1);
    EXPECT_TRUE(g.visible("LevelChosen6"));
    EXPECT_FALSE(g.visible("LevelChosen7"));
    ASSERT_TRUE(g.press(levels::level(9)));
    g.frames(1);
    EXPECT_TRUE(g.visible("LevelChosen6")) << "a locked level is not chosen";
    EXPECT_FALSE(g.visible("LevelChosen9"));

    // Pages count from 0 and the strip moves 2100 to the left for each. From page 1 the presses
    // lead to pages 2 and 3, and the third has nowhere to go, so the strip rests at -6300.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(g.press(levels::NextPage));
    g.frames(80);
    EXPECT_FLOAT_EQ(strip->localPosition().x, -3 * 2100.0f) << "page 3 is the last";
}

TEST(MenuFlow, AModeClearedToTheEndKeepsItsLastLevelSelectable) {
    test::Game g;
    g.store.setInt("GameMode", 1);
    // Clearing the last level, index 19, leaves the stored highest at 20, which is no level. The
    // selection must be held to 19, or PLAY would start a level that does not exist.
    g.store.setInt("HighestLevel1", 20);
    g.startAt(scenes::LevelSelection);
    EXPECT_EQ(g.object("Title")->get<Text>()->text, "STUNTS: SELECT A LEVEL") << "the title names the mode";
    EXPECT_EQ(g.getInt("LevelSelected"), 19);
    g.frames(80);
    EXPECT_FLOAT_EQ(g.object("LevelStrip")->localPosition().x, -3 * 2100.0f);
    ASSERT_TRUE(g.press(levels::NextPage));
    g.frames(30);
    EXPECT_FLOAT_EQ(g.object("LevelStrip")->localPosition().x, -3 * 2100.0f);
    // Presses go by button name, so level 12 can be chosen while the strip still shows the last
    // page.
    ASSERT_TRUE(g.press(levels::level(12)));
    EXPECT_EQ(g.getInt("LevelSelected"), 12);
}

TEST(MenuFlow, TheResultsScreenPaysAFirstClearAndLeadsBackToTheGarage) {
    test::Game g;
    // Status 1 is a completed level, while the tests below use 0 for a failed one and 2 for time
    // up. Mode and level are not stored, so they default to 0, the first ramps level.
    g.store.setInt("GameStatus", 1);
    g.startAt(scenes::GameOver);
    EXPECT_EQ(g.getInt("TotalCoins"), 7000);
    EXPECT_EQ(g.getInt("HighestLevel0"), 1);
    EXPECT_TRUE(g.visible("LevelCompletePanel"));
    EXPECT_FALSE(g.visible("LevelFailedPanel"));
    ASSERT_TRUE(g.press(results::Restart));
    g.frames(1);
    EXPECT_EQ(g.scene(), scenes::GamePlay);
    // The results are opened again directly, without driving the level. By now the highest level
    // is already 1, so this is no longer a first clear.
    g.e->loadScene(scenes::GameOver);
    g.frames(2);
    EXPECT_EQ(g.getInt("TotalCoins"), 7000) << "a replay pays nothing";
    ASSERT_TRUE(g.press(results::Home));
    g.frames(1);
    EXPECT_EQ(g.scene(), scenes::CarSelection);
}

TEST(MenuFlow, TheThirdLevelAsksForARatingWhoseStarsLeadToTheStorePage) {
    test::Game g;
    g.store.setInt("GameStatus", 0);
    // Levels count from 0, so 2 is the third level. The status above is a failure, which shows
    // that the rating popup does not depend on winning.
    g.store.setInt("LevelSelected", 2);
    g.startAt(scenes::GameOver);
    EXPECT_TRUE(g.visible("LevelFailedPanel"));
    EXPECT_TRUE(g.visible("RatePopup"));
    EXPECT_FALSE(g.visible(results::RateLater)) << "its close button appears later";
    g.seconds(3.1f);
    EXPECT_TRUE(g.visible(results::RateLater));
    ASSERT_TRUE(g.press(results::star(1)));
    EXPECT_TRUE(g.visible(results::RateOkThanks));
    ASSERT_TRUE(g.press(results::star(3)));
    // A star is lit by enabling its image, so being visible is not enough to tell a lit star from
    // an unlit one. Choosing star 3 after star 1 lights the third and leaves the fourth dark.
    EXPECT_TRUE(g.visible("StarLit3") && g.object("StarLit3")->get<Image>()->enabled());
    EXPECT_FALSE(g.object("StarLit4")->get<Image>()->enabled());
    ASSERT_TRUE(g.press(results::RateContinue));
    EXPECT_FALSE(g.visible("RatePopup"));
    // Exactly one address in all: choosing a star twice on the way must not open the page twice.
    EXPECT_EQ(device(*g.e).openedAddresses().size(), 1u);
}

TEST(MenuFlow, TheResultsScreenAsksForAnInterstitialEachTimeItOpens) {
    test::Game g(AdsMode::Primary);
    g.startAt(scenes::TryRoom);
    g.seconds(2.0f); // the network has loaded its first adverts
    g.store.setInt("GameStatus", 2);
    // The advert loaded in the mode screen has to survive this scene change, since the results
    // screen asks for it within the next three frames.
    g.e->loadScene(scenes::GameOver);
    g.frames(3);
    auto shown = g.host->ads().shown();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->format, AdFormat::Interstitial);
    EXPECT_TRUE(g.visible("TimeUpPanel"));
}

TEST(MenuFlow, TheDailyRewardInTheGarageWithItsDoubleRewardVideo) {
    test::Game g(AdsMode::Primary);
    g.startAt(scenes::CarSelection);
    EXPECT_TRUE(g.visible("DailyRewardPanel")) << "the very first start opens the calendar";
    EXPECT_TRUE(g.visible("CoinsOnlyPicture"));
    g.seconds(2.0f);
    ASSERT_TRUE(g.press(garage::Claim));
    EXPECT_EQ(g.getInt("TotalCoins"), 1000);
    EXPECT_EQ(g.getInt("Day_"), 1);
    EXPECT_FALSE(g.visible("DailyRewardPanel"));
    EXPECT_TRUE(g.visible("DailyRewardSuccess"));
    EXPECT_EQ(g.object("DailyRewardClaimedText")->get<Text>()->text, "+1000 COINS")
        << "the panel says what was paid";
    EXPECT_FALSE(g.visible(garage::CloseReward));
    // The close button appears about two seconds after the panel, so it is checked hidden first
    // and visible only after this wait.
    g.seconds(2.1f);
    EXPECT_TRUE(g.visible(garage::CloseReward));

    ASSERT_TRUE(g.press(garage::DoubleDaily));
    g.frames(2);
    ASSERT_TRUE(g.host->ads().shown()) << "a rewarded video is on screen";
    // Ends the video as if it had been watched through. The doubled reward arrives in the frames
    // that follow: another 1000 on top of the first.
    g.host->ads().finishShown();
    g.frames(3);
    EXPECT_EQ(g.getInt("TotalCoins"), 2000);
    EXPECT_FALSE(g.visible("DailyRewardSuccess"));

    // The next day the calendar offers the car step.
    g.e->loadScene(scenes::TryRoom);
    g.frames(1);
    // The day changes while the garage is closed, so the calendar has to work out its new step
    // when the scene loads again.
    device(*g.e).advanceDays(1);
    g.e->loadScene(scenes::CarSelection);
    g.frames(2);
    EXPECT_TRUE(g.visible("DailyRewardPanel"));
    EXPECT_TRUE(g.visible("CoinsAndCarPicture"));
    ASSERT_TRUE(g.press(garage::Claim));
    EXPECT_EQ(g.object("DailyRewardClaimedText")->get<Text>()->text, "+2000 COINS AND A CAR");
    // The 2000 held after the doubled first day plus the 2000 of this step.
    EXPECT_EQ(g.getInt("TotalCoins"), 4000);
    EXPECT_EQ(g.getInt("Car22"), 1);
}

// Whatever the player presses on the open calendar, "claimed" shows only after a claim, and
// the success panel it opens can always be closed.
TEST(MenuFlow, NoCalendarButtonButClaimOpensTheClaimedPanel) {
    // Names are kept rather than button pointers, because the buttons die with the game at the end
    // of the block below.
    std::vector<std::string> onCalendar;
    {
        test::Game g;
        g.startAt(scenes::CarSelection);
        // Walks up from each button through its parents, so buttons nested at any depth inside the
        // calendar are found and a newly added one is covered without changing the test.
        for (Button* b : g.e->findComponents<Button>(false))
            for (GameObject* up = &b->gameObject(); up; up = up->parent())
                if (up->name() == "DailyRewardPanel") {
                    onCalendar.push_back(b->gameObject().name());
                    break;
                }
    }
    // With an empty list the loop below would pass without pressing anything, for example after
    // the panel was renamed.
    ASSERT_FALSE(onCalendar.empty());
    for (const std::string& name : onCalendar) {
        // A new game for each button, since one press may claim the reward or close the calendar
        // and so spoil the next try.
        test::Game g;
        g.startAt(scenes::CarSelection);
        ASSERT_TRUE(g.press(name)) << name;
        g.frames(2);
        // A button that does not open the panel passes as it is. One that does must have paid the
        // first day's 1000 and must offer the close button after its delay.
        if (g.visible("DailyRewardSuccess")) {
            EXPECT_EQ(g.getInt("TotalCoins"), 1000) << name << " shows \"claimed\" with nothing paid";
            g.seconds(2.1f);
            EXPECT_TRUE(g.visible(garage::CloseReward)) << name << " leaves a panel that cannot be closed";
        }
    }
}

// A press on BUY always answers: a refused purchase says why for a moment; a paid one does not.
TEST(MenuFlow, BuyingWithoutTheCoinsSaysSoAndChangesNothing) {
    test::Game g;
    ASSERT_NO_FATAL_FAILURE(openGarage(g));
    ASSERT_TRUE(g.press(garage::NextCar));
    g.frames(1);
    EXPECT_FALSE(g.visible("NotEnoughCoins"));
    ASSERT_TRUE(g.press(garage::BuyCar));
    g.frames(1);
    EXPECT_TRUE(g.visible("NotEnoughCoins"));
    EXPECT_EQ(g.getInt("Car1"), 0);
    g.seconds(1.5f);
    // The second refusal comes 1.5 s after the first. When the note is checked 1.5 s later, 3 s
    // have passed since the first refusal, so only a restarted timer can still show it; 0.6 s
    // more, 2.1 s after the second, ends it.
    ASSERT_TRUE(g.press(garage::BuyCarCoins)) << "a second refusal keeps the note up afresh";
    g.seconds(1.5f);
    EXPECT_TRUE(g.visible("NotEnoughCoins"));
    g.seconds(0.6f);
    EXPECT_FALSE(g.visible("NotEnoughCoins"));

    ASSERT_TRUE(g.press(garage::Drivers));
    ASSERT_TRUE(g.press(garage::driver(1)));
    g.frames(1);
    ASSERT_TRUE(g.press(garage::BuyDriver));
    g.frames(1);
    EXPECT_TRUE(g.visible("NotEnoughCoins")) << "the driver panel says so as well";
    // Lets the driver panel's note run out, so that the last check speaks only of the paid
    // purchase.
    g.seconds(2.1f);

    // The coins are stored while the garage is open, so the next press must read the balance
    // afresh.
    g.store.setInt("TotalCoins", 100000);
    ASSERT_TRUE(g.press(garage::BuyDriver));
    g.frames(1);
    EXPECT_EQ(g.getInt("Char1"), 1);
    EXPECT_FALSE(g.visible("NotEnoughCoins"));
}

// The driver panel is a panel of the garage: leaving it shows the cars at once, no loading.
TEST(MenuFlow, TheDriverPanelGoesBackToTheCarsAtOnce) {
    for (std::string_view way : {garage::DriversBack, garage::DriverOk}) {
        test::Game g;
        ASSERT_NO_FATAL_FAILURE(openGarage(g));
        ASSERT_TRUE(g.press(garage::Drivers));
        g.frames(1);
        ASSERT_TRUE(g.visible("DriverPanel"));
        ASSERT_TRUE(g.press(way)) << way;
        g.frames(1);
        EXPECT_TRUE(g.visible("CarPanel")) << way;
        EXPECT_FALSE(g.visible("DriverPanel")) << way;
        EXPECT_FALSE(g.visible("Loading")) << way << " shows no loading screen";
    }
}

TEST(MenuFlow, FiveCarVideosInTheGarageUnlockTheCarOnDisplay) {
    test::Game g(AdsMode::Primary);
    ASSERT_NO_FATAL_FAILURE(openGarage(g));
    ASSERT_TRUE(g.press(garage::NextCar));
    g.frames(1);
    // The label can be held across the whole loop because the garage scene is never reloaded in
    // this test.
    Text* label = g.object("CarVideosLabel")->get<Text>();
    EXPECT_EQ(label->text, "0/5");
    for (int v = 1; v <= 5; ++v) {
        g.seconds(1.0f); // the network reloads its video
        ASSERT_TRUE(g.press(garage::WatchCarVideo)) << v;
        g.frames(2);
        ASSERT_TRUE(g.host->ads().shown()) << v;
        g.host->ads().finishShown();
        g.frames(3);
        // The fifth video unlocks the car, so the label is checked only up to 4/5 and the result
        // is read from the store below.
        if (v < 5) {
            EXPECT_EQ(label->text, std::to_string(v) + "/5");
        }
    }
    EXPECT_EQ(g.getInt("Car1"), 1);
    // The stored count falls while the label climbs: a single video leaves 4, as the next test
    // checks, and it stands at 1 once the fifth has unlocked the car.
    EXPECT_EQ(g.getInt("Watchavideo1"), 1);
    EXPECT_TRUE(g.visible(garage::Play));
    EXPECT_FALSE(g.visible(garage::WatchCarVideo));
}

TEST(MenuFlow, AGarageVideoStillCountsWhenItFinishesAfterTheGarageWasLeft) {
    test::Game g(AdsMode::Backup);
    g.startAt(scenes::CarSelection);
    g.seconds(kParade);
    ASSERT_TRUE(g.press(garage::NextCar));
    g.seconds(1.0f);
    ASSERT_TRUE(g.press(garage::WatchCarVideo));
    g.e->loadScene(scenes::TryRoom);
    g.frames(1);
    // The garage script's static pointer is empty once its scene is left, so the reward that
    // arrives later has to be stored without it.
    EXPECT_FALSE(CarSelectionScript::css) << "the garage is gone";
    // The backup adverts may take a while to appear, so this waits frame by frame. The limit of
    // 300 makes a video that never comes fail the assert below instead of hanging the test.
    for (int i = 0; i < 300 && !g.host->ads().shown(); ++i)
        g.frames(1);
    ASSERT_TRUE(g.host->ads().shown());
    g.host->ads().finishShown();
    g.frames(3);
    EXPECT_EQ(g.getInt("Watchavideo1"), 4);
}

TEST(MenuFlow, MenuVolumesFollowTheSlidersByObjectName) {
    test::Game g;
    // Marks the first start as done. Without it the first menu would set both volumes to 1, as the
    // fresh install test shows, and overwrite the two values below.
    g.store.setInt("FT", 1);
    g.store.setFloat("gamemusic", 0.25f);
    g.store.setFloat("gamesound", 0.5f);
    for (auto scene : {scenes::CarSelection, scenes::TryRoom, scenes::LevelSelection, scenes::GameOver}) {
        g.e->loadScene(scene);
        g.frames(2);
        // The object's name decides which setting a source follows: BGM takes the music volume,
        // and the other sources found in the scene take the sound volume.
        auto* music = g.object("BGM")->get<AudioSource>();
        EXPECT_FLOAT_EQ(music->volume, 0.25f) << scene;
        EXPECT_TRUE(music->isPlaying()) << scene;
        for (AudioSource* s : g.e->findComponents<AudioSource>())
            if (&s->gameObject() != &music->gameObject()) {
                EXPECT_FLOAT_EQ(s->volume, 0.5f) << s->gameObject().name();
            }
        // In the menus the settings act on the sources themselves. The master volume must stay at
        // 1, or the sound setting would be applied twice.
        EXPECT_FLOAT_EQ(g.e->service<AudioListener>()->masterVolume, 1.0f);
    }
    ASSERT_TRUE(g.press(buttons::Settings));
    EXPECT_FLOAT_EQ(g.object(buttons::MusicSlider)->get<Slider>()->value(), 0.25f);
    g.object(buttons::MusicSlider)->get<Slider>()->setValue(0.75f);
    // Moving the slider writes the store at once, while the playing source follows on the next
    // frame.
    EXPECT_FLOAT_EQ(g.store.getFloat("gamemusic"), 0.75f);
    g.frames(1);
    EXPECT_FLOAT_EQ(g.object("BGM")->get<AudioSource>()->volume, 0.75f);
}

TEST(MenuFlow, InALevelTheSoundSettingIsTheMasterVolumeAndTheMusicSettingDoesNothing) {
    test::Game g;
    g.store.setInt("FT", 1);
    g.store.setFloat("gamemusic", 0.25f);
    g.store.setFloat("gamesound", 0.5f);
    g.startAt(scenes::GamePlay);
    g.frames(2);
    EXPECT_FLOAT_EQ(g.e->service<AudioListener>()->masterVolume, 0.5f);
    std::vector<float> before;
    for (AudioSource* s : g.e->findComponents<AudioSource>(false))
        before.push_back(s->volume);
    g.store.setFloat("gamemusic", 0.9f);
    g.store.setFloat("gamesound", 0.0f);
    g.frames(1);
    EXPECT_FLOAT_EQ(g.e->service<AudioListener>()->masterVolume, 0.0f)
        << "a sound setting of 0 mutes the level";
    // The volumes are gathered in the same order as before and compared as whole lists, so a
    // source that appeared or vanished in between would fail the test too.
    std::vector<float> after;
    for (AudioSource* s : g.e->findComponents<AudioSource>(false))
        after.push_back(s->volume);
    EXPECT_EQ(before, after) << "the level's sources keep their own volumes";
    // The sound setting is still 0 here, so a master volume of 1 shows that leaving the level
    // undoes its mute.
    g.e->loadScene(scenes::GameOver);
    g.frames(2);
    EXPECT_FLOAT_EQ(g.e->service<AudioListener>()->masterVolume, 1.0f) << "back in the menus";
}

TEST(MenuFlow, AFreshInstallGetsFullVolumesFromTheFirstMenu) {
    test::Game g;
    // The mode screen is opened first on purpose: the defaults must not depend on the garage
    // having been visited.
    g.startAt(scenes::TryRoom);
    g.frames(1);
    EXPECT_EQ(g.getInt("FT"), 1);
    EXPECT_FLOAT_EQ(g.store.getFloat("gamemusic"), 1.0f);
    EXPECT_FLOAT_EQ(g.object("BGM")->get<AudioSource>()->volume, 1.0f);
}

// One popup at a time: the settings never open over the daily reward, which keeps its own
// buttons working; once it is closed they open as usual.
TEST(MenuFlow, TheSettingsNeverOpenOverTheDailyReward) {
    test::Game g;
    g.startAt(scenes::CarSelection);
    ASSERT_TRUE(g.visible("DailyRewardPanel"));
    (void)g.press(buttons::Settings);
    // The press result is ignored because a refused press and one without effect are equally good;
    // what counts is that the settings stay closed.
    g.frames(1);
    EXPECT_FALSE(g.visible("SettingsUI"));
    ASSERT_TRUE(g.press(garage::Claim));
    // Longer than the close button's delay of about two seconds, so the panel can be closed
    // further down.
    g.seconds(2.5f);
    EXPECT_TRUE(g.visible("DailyRewardSuccess"));
    (void)g.press(buttons::Settings);
    g.frames(1);
    EXPECT_FALSE(g.visible("SettingsUI")) << "nor over the claimed reward";
    ASSERT_TRUE(g.press(garage::CloseReward));
    ASSERT_TRUE(g.press(buttons::Settings));
    g.frames(1);
    EXPECT_TRUE(g.visible("SettingsUI"));
}

// The settings' steering sensitivity reaches the level's driving buttons.
TEST(MenuFlow, TheStoredSteeringSensitivityReachesTheRace) {
    // The stored number is a percentage: 50 gives 0.5 and 150 gives 1.5. The 400 must be held to
    // 1.5 as well.
    const std::pair<int, float> cases[] = {{0, 1.0f}, {50, 0.5f}, {150, 1.5f}, {400, 1.5f}};
    for (auto [stored, factor] : cases) {
        test::Game g;
        // The 0 case writes nothing, so it tests a save without the key, which must give the
        // normal factor of 1.
        if (stored) g.store.setInt("SteeringSensitivity", stored);
        g.startAt(scenes::GamePlay);
        const auto buttons = g.e->findComponents<DrivingButtons>(false);
        ASSERT_FALSE(buttons.empty());
        EXPECT_FLOAT_EQ(buttons.front()->steerSensitivity, factor) << stored;
    }
}

} // namespace
} // namespace ht
