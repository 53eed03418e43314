/*
 * Runs the garage screen frame by frame in a small menu world and checks what it stores and what
 * it shows. A test builds the world, sets up the store, and lets one frame run so that the script
 * starts; it then calls the button handlers directly and reads back store keys, labels and visible
 * objects. The selected car and driver are static, so they outlive a garage and are reset when the
 * next is built. Two tests swap in an SQLite file and kill the game at successive steps, to show
 * that a purchase and the first start's defaults are stored whole or not at all.
 */
#include "menus/car_selection_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "ads/primary_ads_script.h"
#include "menus/menu_fixture.h"
#include "menus/menu_widgets.h"
#include "platform/fx/tween.h"
#include "platform/store/sqlite_store.h"
#include "state/keys.h"
#include "state/scene_names.h"
#include "support/crash_rounds.h"

namespace ht {
namespace {

using test::shown;

// A garage with `n` cars and seven drivers, every object field set, plus the video labels.
struct Garage : test::MenuWorld {
    CarSelectionScript* g = nullptr;
    watchvideodisplay* labels = nullptr;
    Material material;
    // Sized once and not resized afterwards, because the script keeps pointers to the elements.
    std::vector<Texture> skins = std::vector<Texture>(7);

    explicit Garage(int n = 24) {
        // These statics would otherwise carry the last test's selection into this one.
        CarSelectionScript::selectcarno = 0;
        CarSelectionScript::selectcharno = 0;
        GameObject& host = object("Garage");
        g = &host.add<CarSelectionScript>();
        labels = &host.add<watchvideodisplay>();
        labels->watchedvideos = &text("CarVideos");
        labels->watchedCharvideos = &text("DriverVideos");
        g->cars = objects("Car", n);
        for (int i = 0; i < n; ++i) {
            // The first value is the acceleration, which differs between neighbouring cars: 0.3
            // for car 3, and 0.2 for car 2 and again for car 12. The last is the top speed, full
            // for all of them.
            g->cardetails.push_back({0.1f * static_cast<float>(i % 10), 0.5f, 0.25f, 1.0f});
            // Car 0 is free and car 3 costs 3000; the buying tests count on these numbers.
            g->All_car_Prices.push_back(i == 0 ? 0 : 1000 * i);
        }
        for (int k = 0; k < 7; ++k) {
            // Half the price of the car with the same index, so a purchase that read the wrong
            // list would show up in the balance.
            g->All_char_Prices.push_back(k * 500);
            skins[static_cast<std::size_t>(k)].name = "skin" + std::to_string(k);
            g->CharacterTextures.push_back(&skins[static_cast<std::size_t>(k)]);
        }
        g->chardispmat = &material;
        g->accel = &object("Accel").add<Image>();
        g->dam = &object("Damage").add<Image>();
        g->handl = &object("Handling").add<Image>();
        g->tspeed = &object("TopSpeed").add<Image>();
        // Empty bars let the tests measure how far a glide has come from zero.
        for (Image* bar : {g->accel, g->dam, g->handl, g->tspeed})
            bar->fillAmount = 0;
        // Pairs the address of each object field with the name of the object made for it, so one
        // loop fills them all.
        for (auto [field, name] : std::initializer_list<std::pair<GameObject**, const char*>>{
                 {&g->watchavideobutton, "WatchCar"},
                 {&g->lockcar, "LockCar"},
                 {&g->carpricebtn, "CarPrice"},
                 {&g->Playbtn, "Play"},
                 {&g->buybtn, "Buy"},
                 {&g->touchtoplay, "TouchToPlay"},
                 {&g->touchtobuy, "TouchToBuy"},
                 {&g->loading, "Loading"},
                 {&g->firsthand, "FirstHand"},
                 {&g->otherhand, "OtherHand"},
                 {&g->watchcharvideobutton, "WatchChar"},
                 {&g->lockchar, "LockChar"},
                 {&g->charpricebtn, "CharPrice"},
                 {&g->charPlaybtn, "CharPlay"},
                 {&g->BuyCarbtn, "BuyCar2"},
                 {&g->characterselectioUI, "CharPanel"},
                 {&g->carselectionUI, "CarPanel"},
                 {&g->carsgroup, "Cars"},
                 {&g->character, "Driver"},
                 {&g->SettingsUI, "Settings"},
                 {&g->UI_select, "Select"},
                 {&g->play_btnchar, "Pulse"}})
            *field = &object(name);
        // Both start hidden, so a test that finds one shown knows that the script turned it on.
        g->loading->setActive(false);
        g->UI_select->setActive(false);
        g->price_txt = &text("PriceText");
        g->charprice_txt = &text("CharPriceText");
    }
    // Gives each car 13 frames where the parade needs 12 (0.2 s), plus two to spare. With 24 cars
    // that makes 314 frames.
    void finishParade() { frames(static_cast<int>(g->cars.size()) * 13 + 2); }
};

// The counters are checked at both borders: cars 0 to 40 start at 5 and drivers 0 to 6 at 2, while
// index 41 and index 7 read 0 because nothing was written there.
TEST(Garage, FirstStartOwnsCarAndDriverZeroAndWritesTheVideoCounters) {
    Garage w;
    w.frames(1);
    EXPECT_EQ(w.getInt("Car0"), 1);
    EXPECT_EQ(w.getInt("Char0"), 1);
    EXPECT_EQ(w.getInt("FirstTime"), 1);
    EXPECT_EQ(w.getInt("Watchavideo0"), 5);
    EXPECT_EQ(w.getInt("Watchavideo40"), 5);
    EXPECT_EQ(w.getInt("Watchavideo41"), 0);
    EXPECT_EQ(w.getInt("WatchaCharvideo6"), 2);
    EXPECT_EQ(w.getInt("WatchaCharvideo7"), 0);
    EXPECT_EQ(CarSelectionScript::css.get(), w.g);
    EXPECT_TRUE(shown(w.g->Playbtn));
    EXPECT_FALSE(shown(w.g->lockcar));
    EXPECT_TRUE(shown(w.g->carselectionUI));
    EXPECT_FALSE(shown(w.g->characterselectioUI));
    EXPECT_EQ(w.material.mainTexture, &w.skins[0]);
}

TEST(Garage, LaterStartsLeaveTheVideoCountersAlone) {
    Garage w;
    // Has to be stored before the first frame, when the script decides whether this is a first
    // start.
    w.store.setInt("FirstTime", 1);
    w.store.setInt("Watchavideo3", 2);
    w.frames(1);
    EXPECT_EQ(w.getInt("Watchavideo3"), 2);
    EXPECT_EQ(w.getInt("Watchavideo4"), 0);
}

TEST(Garage, BuyingNeedsABalanceAtLeastThePrice) {
    struct Case {
        int balance;
        bool bought;
        int balanceAfter;
    };
    // A balance equal to the price is enough and leaves 0, one coin less is refused and left
    // untouched, and a larger one pays exactly 3000.
    for (Case c : {Case{3000, true, 0}, Case{2999, false, 2999}, Case{10000, true, 7000}}) {
        Garage w;
        w.frames(1);
        CarSelectionScript::selectcarno = 3; // costs 3000
        w.store.setInt("TotalCoins", c.balance);
        w.g->buy_Car();
        EXPECT_EQ(w.getInt("Car3") == 1, c.bought) << c.balance;
        EXPECT_EQ(w.getInt("TotalCoins"), c.balanceAfter) << c.balance;
        EXPECT_EQ(w.engine.debugLog().count("you don't have enough coins"), c.bought ? 0u : 1u) << c.balance;
    }
}

// A purchase is one commit: a game killed at any write or sync of it keeps either the coins or
// the car, never the car's price without the car.
TEST(Garage, AGameKilledDuringAPurchaseKeepsTheCoinsOrTheCar) {
    const auto dir = std::filesystem::path(HT_BINARY_DIR) / "garage_test" / "purchase";
    const auto path = dir / "save.db";
    // Wipes the folder so that a round can't see what an earlier one left. "FirstTime" is set so
    // that the garage's first frame doesn't write its defaults into the save.
    auto prepare = [&] {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        auto store = SqliteStore::open(path).store;
        StoreBatch batch(*store);
        store->setInt("TotalCoins", 8000);
        store->setInt("FirstTime", 1);
        store->setInt("Car0", 1);
        store->setInt("Char0", 1);
    };
    auto action = [&](long step) {
        // Declared before the garage so that it is destroyed after it: the engine is handed a bare
        // pointer to this store.
        auto store = SqliteStore::open(path).store;
        Garage w;
        w.engine.provide<ProgressStore>(store.get());
        w.frames(1);
        CarSelectionScript::selectcarno = 3; // costs 3000
        // Armed after the opening and the first frame, so the steps counted are those of the
        // purchase.
        test::crash_vfs::arm(step);
        w.g->buy_Car();
    };
    int before = 0, after = 0;
    auto check = [&](const test::CrashRound& round) {
        // Opens the file afresh and reads what survived on disk. Two results pass: 8000 coins
        // without the car, or 5000 with it, since 8000 - 3000 = 5000. Coins gone without the car,
        // or a car that cost nothing, fails.
        auto store = SqliteStore::open(path).store;
        const std::pair<int, int> state{store->getInt("TotalCoins"), store->getInt("Car3")};
        if (state == std::pair{8000, 0}) {
            ++before;
        } else if (state == std::pair{5000, 1}) {
            ++after;
        } else {
            ADD_FAILURE() << "killed at step " << round.step << ": " << state.first << " coins, Car3 "
                          << state.second;
        }
    };
    test::crashAtEveryStep(prepare, action, check);
    // Both counts must be above zero. Otherwise the kills might all have fallen on one side of the
    // commit and proved nothing about the other.
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
}

// The first start's defaults are one commit: a game killed at any write or sync of it keeps
// none of them or all of them, never "FirstTime" without its video counters (which would be
// missing for good, since a set "FirstTime" is never written again).
TEST(Garage, AGameKilledDuringTheFirstStartKeepsNoneOrAllOfTheDefaults) {
    // From an empty save, and from no file at all (the save's making is killed too).
    for (const bool fromNothing : {false, true}) {
        SCOPED_TRACE(fromNothing ? "no save file yet" : "an empty save");
        const auto dir = std::filesystem::path(HT_BINARY_DIR) / "garage_test" / "first_start";
        const auto path = dir / "save.db";
        auto prepare = [&] {
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            // Opened and closed at once, which leaves a save file without entries.
            if (!fromNothing) (void)SqliteStore::open(path); // as the door opens it before the garage
        };
        auto action = [&](long step) {
            // Where the kill is armed sets what it covers. Before the opening, it includes the
            // making of the file; after it, below, the steps of the garage's first frame come
            // first.
            if (fromNothing) test::crash_vfs::arm(step);
            auto store = SqliteStore::open(path).store;
            Garage w;
            w.engine.provide<ProgressStore>(store.get());
            if (!fromNothing) test::crash_vfs::arm(step);
            w.frames(1);
        };
        int none = 0, all = 0;
        auto check = [&](const test::CrashRound& round) {
            auto opened = SqliteStore::open(path);
            // The message is built only when the expectation fails, so the report is read only if
            // there is one.
            EXPECT_FALSE(opened.report) << "killed at step " << round.step << ": " << *opened.report;
            auto store = std::move(opened.store);
            const auto entries = store->entries();
            // No entries means the kill came before the commit. Anything else must be the full
            // set, which is checked below.
            if (entries.empty()) {
                ++none;
                return;
            }
            bool whole = store->getInt("FirstTime") == 1 && store->getInt("FT") == 1 &&
                         store->getInt("Car0") == 1 && store->getInt("Char0") == 1 &&
                         store->getFloat("gamemusic") == 1.0f && store->getFloat("gamesound") == 1.0f;
            for (int i = 0; i < watchvideodisplay::kCarCounters; ++i)
                whole = whole && store->getInt("Watchavideo" + std::to_string(i)) == 5;
            for (int k = 0; k < watchvideodisplay::kCharCounters; ++k)
                whole = whole && store->getInt("WatchaCharvideo" + std::to_string(k)) == 2;
            EXPECT_TRUE(whole) << "killed at step " << round.step << ": " << entries.size() << " entries";
            // The checks above look at known keys and would miss an extra one; the count catches
            // it. With 41 car counters and 7 driver counters the full set is 6 + 41 + 7 = 54
            // entries.
            EXPECT_EQ(entries.size(), static_cast<std::size_t>(6 + watchvideodisplay::kCarCounters +
                                                               watchvideodisplay::kCharCounters));
            ++all;
        };
        test::crashAtEveryStep(prepare, action, check);
        EXPECT_GT(none, 0);
        EXPECT_GT(all, 0);
    }
}

// Edited counters near the integer limits show a count from 0 to all, not a wrapped number.
TEST(Garage, VideoLabelsOfEditedCountersStayWithinTheirRange) {
    // The store holds the videos still to watch, and the label shows those already watched: 2 left
    // gives 3/5. For -3 the difference would be 8 and is held at 5. At the integer limits a plain
    // subtraction would overflow or go below zero.
    for (const auto& [stored, label] : {std::pair{INT32_MIN, "5/5"}, std::pair{INT32_MAX, "0/5"},
                                        std::pair{-3, "5/5"}, std::pair{2, "3/5"}}) {
        Garage w;
        // Marks a later start, so the edited counters below aren't overwritten with the defaults.
        w.store.setInt("FirstTime", 1);
        w.store.setInt("Watchavideo0", stored);
        w.store.setInt("WatchaCharvideo0", stored);
        w.frames(2);
        EXPECT_EQ(w.labels->watchedvideos->text, label) << stored;
        EXPECT_EQ(w.labels->watchedCharvideos->text.substr(w.labels->watchedCharvideos->text.size() - 2),
                  "/2");
    }
}

TEST(Garage, BuyingADriverUsesTheDriverPrice) {
    Garage w;
    w.frames(1);
    // Driver 4 costs 4 * 500 = 2000 while car 4 costs 4000, so success at exactly 2000 shows which
    // price list was used. A locked driver can be selected, which is what lets it be bought.
    w.g->selectedcharacter(4); // 2000
    w.store.setInt("TotalCoins", 1999);
    w.g->buy_Char();
    EXPECT_NE(w.getInt("Char4"), 1);
    w.store.setInt("TotalCoins", 2000);
    w.g->buy_Char();
    EXPECT_EQ(w.getInt("Char4"), 1);
    EXPECT_EQ(w.getInt("TotalCoins"), 0);
}

TEST(Garage, FiveVideosUnlockACarAndTheLabelCountsThem) {
    Garage w;
    w.frames(1);
    w.g->NextCar();
    w.frames(1);
    EXPECT_EQ(w.labels->watchedvideos->text, "0/5");
    for (int v = 1; v <= 4; ++v) {
        w.g->watchedvideo();
        EXPECT_EQ(w.getInt("Watchavideo1"), 5 - v);
    }
    w.frames(1);
    EXPECT_EQ(w.labels->watchedvideos->text, "4/5");
    EXPECT_NE(w.getInt("Car1"), 1);
    w.g->watchedvideo();
    EXPECT_EQ(w.getInt("Car1"), 1);
    // The fifth video unlocks the car and leaves the counter at 1 instead of taking it to 0, so
    // the label below still reads 4/5.
    EXPECT_EQ(w.getInt("Watchavideo1"), 1);
    w.frames(1);
    EXPECT_EQ(w.labels->watchedvideos->text, "4/5");
}

TEST(Garage, TwoVideosUnlockADriver) {
    Garage w;
    w.frames(1);
    w.g->selectedcharacter(2);
    w.frames(1);
    EXPECT_EQ(w.labels->watchedCharvideos->text, "0/2");
    w.g->watchedCharvideo();
    // The counter runs down from 2, so one video leaves 1 and the next unlocks the driver.
    EXPECT_EQ(w.getInt("WatchaCharvideo2"), 1);
    EXPECT_NE(w.getInt("Char2"), 1);
    w.frames(1);
    EXPECT_EQ(w.labels->watchedCharvideos->text, "1/2");
    w.g->watchedCharvideo();
    EXPECT_EQ(w.getInt("Char2"), 1);
}

TEST(Garage, ACarWithoutAStartingCounterUnlocksOnItsFirstVideo) {
    Garage w(45);
    w.frames(1);
    // Car 42 lies beyond the last counter, 40, so its missing counter reads as 0. The label takes
    // that for 5 of 5 watched, yet the car stays locked until one video is credited.
    CarSelectionScript::selectcarno = 42;
    w.frames(1);
    EXPECT_EQ(w.labels->watchedvideos->text, "5/5");
    w.g->watchedvideo();
    EXPECT_EQ(w.getInt("Car42"), 1);
}

TEST(Garage, VideosStillCountAfterTheGarageIsGone) {
    Garage w;
    w.frames(1);
    CarSelectionScript::selectcarno = 5;
    // The frame after this lets the removal take effect, and then css no longer points to a
    // garage. The credit still finds its car because the selected index is static and the store is
    // passed in: car 5 goes from 5 to 4.
    w.engine.destroy(w.g->gameObject());
    w.frames(1);
    EXPECT_FALSE(CarSelectionScript::css);
    CarSelectionScript::creditCarVideo(w.store);
    EXPECT_EQ(w.getInt("Watchavideo5"), 4);
}

TEST(Garage, BrowsingStopsAtBothEndsAndStoresNothing) {
    Garage w(3);
    w.frames(1);
    w.g->PreviousCar();
    EXPECT_EQ(CarSelectionScript::selectcarno, 0);
    // Five steps through three cars end at index 2, the last one, without wrapping round to 0.
    for (int i = 0; i < 5; ++i)
        w.g->NextCar();
    EXPECT_EQ(CarSelectionScript::selectcarno, 2);
    w.g->PreviousCar();
    EXPECT_EQ(CarSelectionScript::selectcarno, 1);
    // Browsing moves the static index alone; the stored choice changes when the player presses
    // play.
    EXPECT_EQ(w.getInt("SelectedCar"), 0);
    w.frames(1);
    EXPECT_FALSE(shown(w.g->firsthand));
    EXPECT_TRUE(shown(w.g->otherhand));
}

// The daily reward pops up over the garage on a first start: the hint and the hand that lead to
// PLAY wait under no popup, during the opening parade as after it, and come back when it goes.
TEST(Garage, TheHintsAndHandsHideWhileAPopupIsUp) {
    Garage w(3);
    GameObject& daily = w.object("DailyReward");
    GameObject& settings = w.object("SettingsPopup", false);
    w.g->popups = {&daily, &settings};
    w.frames(1);
    // The first pass takes a few frames while the parade still runs. Its last lines put the daily
    // popup back and let the parade end, so the second pass repeats the same checks from the same
    // state.
    for (const char* when : {"during the parade", "after it"}) {
        EXPECT_FALSE(shown(w.g->touchtoplay)) << when;
        EXPECT_FALSE(shown(w.g->firsthand)) << when;
        daily.setActive(false);
        w.frames(1);
        EXPECT_TRUE(shown(w.g->touchtoplay)) << when;
        EXPECT_TRUE(shown(w.g->firsthand)) << when;
        settings.setActive(true);
        w.frames(1);
        EXPECT_FALSE(shown(w.g->touchtoplay)) << when;
        settings.setActive(false);
        daily.setActive(true);
        w.finishParade();
    }
    // A locked car on display: the buying hint follows the same rule.
    w.g->NextCar();
    w.frames(1);
    EXPECT_FALSE(shown(w.g->touchtobuy));
    EXPECT_FALSE(shown(w.g->otherhand));
    daily.setActive(false);
    w.frames(1);
    EXPECT_TRUE(shown(w.g->touchtobuy));
    EXPECT_TRUE(shown(w.g->otherhand));
    EXPECT_FALSE(shown(w.g->touchtoplay));
}

TEST(Garage, TheParadeShowsEveryCarThenHandsOverToTheSelection) {
    Garage w(4);
    w.frames(1);
    std::vector<int> seen;
    // Gives the lowest index among the visible cars, or -1 if none is visible.
    auto onDisplay = [&] {
        for (int i = 0; i < 4; ++i)
            if (shown(w.g->cars[static_cast<std::size_t>(i)])) return i;
        return -1;
    };
    seen.push_back(onDisplay());
    for (int step = 0; step < 3; ++step) {
        w.frames(12); // 0.2 s
        seen.push_back(onDisplay());
    }
    // The fourth car appears after three waits, and the parade is over with it: the selection
    // takes over in that same frame instead of waiting another 0.2 s.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(w.g->displayselect);
    EXPECT_TRUE(shown(w.g->UI_select));
    w.g->NextCar();
    w.frames(1);
    EXPECT_EQ(onDisplay(), 1);
}

TEST(Garage, WithOneCarTheParadeEndsAtOnce) {
    Garage w(1);
    w.frames(1);
    EXPECT_TRUE(w.g->displayselect);
    EXPECT_TRUE(shown(w.g->UI_select));
    EXPECT_TRUE(shown(w.g->cars[0]));
}

// Counts the hide callbacks of its object.
struct HideCounter : Script {
    int hidden = 0;
    void onHidden() override { ++hidden; }
};

TEST(Garage, TheCarOnDisplayIsNotHiddenByTheRedrawEachFrame) {
    Garage w(3);
    // The counter is added after the parade, which hides cars itself and would spoil the count.
    w.finishParade();
    w.g->PreviousCar();
    w.g->PreviousCar();
    auto& first = w.g->cars[0]->add<HideCounter>();
    w.frames(30);
    EXPECT_TRUE(shown(w.g->cars[0]));
    EXPECT_EQ(first.hidden, 0) << "the selection is redrawn every frame without touching the car it shows";
    w.g->NextCar();
    w.frames(1);
    EXPECT_EQ(first.hidden, 1) << "browsing on hides it once";
    EXPECT_TRUE(shown(w.g->cars[1]));
}

TEST(Garage, BrowsingDuringTheParadeMovesBarsAndPriceButNotTheModel) {
    Garage w(24);
    w.frames(1);
    w.g->NextCar();
    w.g->NextCar();
    // A glide takes 0.1 s, so this one frame completes it. Car 2 stands at 0.2 acceleration and
    // costs 2000, though the parade hasn't reached its model yet.
    w.frames(1, 0.1f); // a long frame: the bars land on the values
    EXPECT_FLOAT_EQ(w.g->accel->fillAmount, 0.2f);
    EXPECT_FLOAT_EQ(w.g->tspeed->fillAmount, 1.0f);
    EXPECT_EQ(w.g->price_txt->text, "2000");
    EXPECT_FALSE(w.g->displayselect);
    EXPECT_FALSE(shown(w.g->cars[2]));
    w.finishParade();
    EXPECT_TRUE(shown(w.g->cars[2]));
    EXPECT_TRUE(shown(w.g->lockcar));
    EXPECT_TRUE(shown(w.g->buybtn));
    EXPECT_FALSE(shown(w.g->Playbtn));
}

TEST(Garage, StatBarsGlideWithFrameTimeAndFreezeAtTimeScaleZero) {
    Garage w(4);
    w.frames(1);
    CarSelectionScript::selectcarno = 3; // acceleration 0.3
    // At time scale 0 ten frames add no game time and the bar stays empty. Afterwards 0.05 s is
    // half of the glide, so the bar stands at half of 0.3.
    w.engine.setTimeScale(0);
    w.frames(10);
    EXPECT_FLOAT_EQ(w.g->accel->fillAmount, 0.0f);
    w.engine.setTimeScale(1);
    w.frames(1, 0.05f); // half way
    EXPECT_NEAR(w.g->accel->fillAmount, 0.15f, 1e-5f);
}

TEST(Garage, ALockedDriverIsShownButNotChosen) {
    Garage w;
    w.frames(1);
    w.g->characterselection();
    w.g->selectedcharacter(3);
    w.finishParade();
    // The locked driver's skin is on the model as a preview, but the stored choice stays 0. An
    // owned driver, such as 5 below, is stored as soon as it is selected.
    EXPECT_EQ(w.material.mainTexture, &w.skins[3]);
    EXPECT_TRUE(shown(w.g->lockchar));
    EXPECT_FALSE(shown(w.g->charPlaybtn));
    EXPECT_EQ(w.getInt("SelectedChar"), 0);
    w.store.setInt("Char5", 1);
    w.g->selectedcharacter(5);
    EXPECT_EQ(w.getInt("SelectedChar"), 5);
    // Previews the locked driver again. Going to the cars and back drops the preview and returns
    // to the stored driver, 5.
    w.g->selectedcharacter(3);
    w.g->carselection();
    w.g->characterselection();
    EXPECT_EQ(CarSelectionScript::selectcharno, 5);
    EXPECT_TRUE(shown(w.g->character));
    EXPECT_FALSE(shown(w.g->carsgroup));
}

TEST(Garage, VideoRequestsWriteTheirRewardCodeEvenWithoutTheAdvertObject) {
    Garage w;
    w.frames(1);
    // The code tells the advert side which reward to pay out. It is a static string, so it can be
    // written with no advert object in the scene.
    w.g->watchavideomethod();
    EXPECT_EQ(PrimaryAdsScript::fromvideo, "getcar");
    w.g->watchacharvideomethod();
    EXPECT_EQ(PrimaryAdsScript::fromvideo, "getchar");
    w.g->watchdoubledailyvideomethod();
    EXPECT_EQ(PrimaryAdsScript::fromvideo, "dailydoublereward");
}

TEST(Garage, PlayStoresTheCarAndLeavesThreeSecondsLater) {
    Garage w;
    bool tryRoom = false;
    // Loading the scene does nothing but raise the flag, so the flag shows when the garage was
    // left.
    w.engine.registerScene(std::string(scenes::TryRoom), [&](Engine&) { tryRoom = true; });
    w.frames(1);
    w.g->NextCar();
    w.g->OriginalPlayGame();
    EXPECT_EQ(w.getInt("SelectedCar"), 1);
    EXPECT_TRUE(shown(w.g->loading));
    // At 60 frames a second 179 frames fall just short of 3 s, and the two after them go past it.
    // The margin keeps rounding in the summed frame times from deciding the result.
    w.frames(179);
    EXPECT_FALSE(tryRoom);
    w.frames(2);
    EXPECT_TRUE(tryRoom);
}

TEST(Garage, PlayGameAndBackShowTheOverlayForThreeSeconds) {
    // Both buttons share one rule, so the same checks run through a pointer to each handler, with
    // a new garage for each.
    for (auto handler : {&CarSelectionScript::PlayGame, &CarSelectionScript::backcarmenu}) {
        Garage w;
        w.frames(1);
        (w.g->*handler)();
        EXPECT_TRUE(shown(w.g->loading));
        w.frames(179);
        EXPECT_TRUE(shown(w.g->loading));
        w.frames(2);
        EXPECT_FALSE(shown(w.g->loading));
        EXPECT_EQ(w.getInt("SelectedCar"), 0);
    }
}

TEST(Garage, ThePlayButtonPulsesEveryEightSeconds) {
    Garage w;
    w.frames(1);
    EXPECT_EQ(tweenCount(*w.g->play_btnchar), 1u);
    w.frames(60);
    EXPECT_EQ(tweenCount(*w.g->play_btnchar), 0u);
    // The pulse has to end at the original size, or the button would drift a little with each one.
    EXPECT_EQ(w.g->play_btnchar->localScale(), Vec3::one());
    // 1 + 60 + 425 = 486 frames have now run. The first pulse began in frame 1, so the next is due
    // 480 frames later, around frame 481, and is still running here.
    w.frames(60 * 7 + 5); // just past 8 s after the first pulse
    EXPECT_EQ(tweenCount(*w.g->play_btnchar), 1u);
}

} // namespace
} // namespace ht
