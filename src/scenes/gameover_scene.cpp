// The results screen ("Game Over"): the outcome panel, the payment of a first clear, one video
// offer or the rating popup, and the way back.
//
// Buttons (object name -> handler):
//   HomeButton               GameOverScript::Home       ("carselection")
//   RestartButton            Restart                    ("GamePlay", same level)
//   ContinueButton           continuegame  (level-complete panel)
//   FailedBackButton         back_button   (level-failed panel)
//   TimeUpBackButton         back_button   (time-up panel)
//   DoubleRewardButton       doublereward;   CloseDoubleRewardButton  closewatchavideo_doublereward
//   SkipLevelButton          skipmissionwatchvedio;  CloseSkipLevelButton  closewatchavideo_skiplevel
//   Star0Button..Star4Button Stars_rate::stars_fill(0..4)
//   OkThanksButton           Okthanks_;   RateContinueButton  Continue
//   RateLaterButton          Okthanks_    (appears 3 s after the popup opens)
//   ReplayButton             RaceResults::replay (the run just driven, played back in the level)
//   SettingsButton           settings;  SettingsCloseButton  backsettings
//   MusicSlider, SoundSlider soundsystemdisplay's sliders
// The two offer panels' close buttons appear 2 s after their panel is shown.
#include "menus/button_names.h"
#include "menus/menu_scene_parts.h"
#include "menus/menu_widgets.h"
#include "menus/stars_rate.h"
#include "platform/render/render.h"
#include "results/game_over_script.h"
#include "results/medal_results.h"
#include "results/race_results.h"
#include "scenes/scenes.h"

namespace ht {

namespace {

using namespace ui;
namespace names = buttons::results;

// Upright, the panels stack down the screen 1.6 times larger, their buttons a thumb's size.
constexpr float kUpright = 1.6f;

// The outcome panel's own button, at its foot.
GameObject& outcomeButton(Engine& e, std::string_view name, GameObject& panel, std::string caption,
                          std::function<void()> onClick, Colour colour) {
    GameObject& b = button(e, std::string(name), &panel, {{0.5f, 1.0f}, {0, -60}, {260, 84}},
                           std::move(caption), std::move(onClick), colour);
    inPortrait(b, {0.5f, 1.0f}, {0, -70}, thumbScale({260, 84}, kUpright));
    return b;
}

GameObject& outcomePanel(Engine& e, GameObject* parent, std::string name, std::string heading, Colour colour,
                         std::string line) {
    // Centred; RaceResults moves it aside while a video offer stands beside it.
    GameObject& p = panel(e, std::move(name), parent, centred(0, -20, 660, 450));
    text(e, p.name() + "Heading", &p, {{0.5f, 0.0f}, {0, 55}, {600, 70}}, std::move(heading), 56, colour);
    text(e, p.name() + "Line", &p, {{0.5f, 0.0f}, {0, 108}, {600, 40}}, std::move(line), 26,
         palette::kTextDim);
    p.setActive(false);
    inPortrait(p, {0.5f, 0.5f}, {0, -520}, kUpright, {660, 520});
    return p;
}

// The rows that tell the race: place, time, best time with its "new best" badge, coins.
void raceRows(Engine& e, GameObject* parent, RaceResults& tell) {
    GameObject& rows = widget(e, "RaceRows", parent, centred(0, 10, 560, 190));
    // RaceResults puts the rows into the outcome panel shown, which grows already.
    inPortrait(rows, {0.5f, 0.5f}, {0, 0}, 1.0f);
    const char* labels[4] = {"PLACE", "TIME", "BEST", "COINS"};
    Text* values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const float y = -72 + 48.0f * static_cast<float>(i);
        GameObject& l = text(e, std::string("RaceRow") + labels[i], &rows, centred(-150, y, 220, 40),
                             labels[i], 26, palette::kTextDim);
        l.get<Text>()->align = Text::Align::Left;
        GameObject& v = text(e, std::string("RaceValue") + labels[i], &rows, centred(60, y, 220, 40), "-", 32,
                             i == 3 ? palette::kGold : palette::kText);
        v.get<Text>()->align = Text::Align::Left;
        values[i] = v.get<Text>();
    }
    GameObject& badge = panel(e, "NewBestBadge", &rows, centred(205, -72 + 48, 150, 38), palette::kButton);
    text(e, "NewBestText", &badge, centred(0, 0, 150, 38), "NEW BEST", 24);
    badge.setActive(false);
    rows.setActive(false);
    tell.stats = &rows;
    tell.place = values[0];
    tell.time = values[1];
    tell.best = values[2];
    tell.coins = values[3];
    tell.newBest = &badge;
}

// The medal disc for the outcome panel's corner and the medal and stunt lines under the panel.
void medalRows(Engine& e, GameObject* parent, MedalResults& medals) {
    GameObject& badge = picture(e, "MedalBadge", parent, {{0.0f, 0.0f}, {22, 22}, {100, 100}}, "round_button",
                                palette::kButtonGrey);
    GameObject& badgeText =
        text(e, "MedalBadgeText", &badge, centred(0, 0, 100, 40), "", 26, Colour{0.12f, 0.12f, 0.15f, 1});
    badge.setActive(false);
    // Large enough to read on a phone held upright.
    GameObject& lines = widget(e, "MedalLines", parent, {{0.5f, 1.0f}, {0, 30}, {900, 56}});
    GameObject& medalLine = text(e, "MedalLine", &lines, centred(0, -14, 900, 28), "", 26, palette::kText);
    GameObject& stuntLine = text(e, "StuntLine", &lines, centred(0, 14, 900, 28), "", 26, palette::kGold);
    lines.setActive(false);
    medals.badge = &badge;
    medals.badgeDisc = badge.get<Image>();
    medals.badgeText = badgeText.get<Text>();
    medals.lines = &lines;
    medals.medalLine = medalLine.get<Text>();
    medals.stuntLine = stuntLine.get<Text>();
}

// A video offer: a picture, a line, the watch button and a close button that appears later.
GameObject& offerPanel(Engine& e, GameObject* parent, std::string name, std::string line,
                       std::string_view watch, std::function<void()> onWatch, std::string_view close,
                       std::function<void()> onClose) {
    GameObject& p =
        panel(e, std::move(name), parent, centred(RaceResults::kOfferX, 40, 330, 300), palette::kPanel);
    picture(e, p.name() + "Picture", &p, {{0.5f, 0.0f}, {0, 75}, {110, 90}}, "video", palette::kButtonBlue);
    text(e, p.name() + "Line", &p, {{0.5f, 0.0f}, {0, 150}, {300, 60}}, std::move(line), 24);
    GameObject& watchButton = button(e, std::string(watch), &p, {{0.5f, 1.0f}, {0, -55}, {250, 84}}, "WATCH",
                                     std::move(onWatch), palette::kButtonGreen);
    GameObject& closeButton = button(e, std::string(close), &p, {{1.0f, 0.0f}, {-40, 40}, {84, 84}}, "X",
                                     std::move(onClose), palette::kButtonRed, "round_button");
    // Upright: under the outcome panel, as wide as it.
    inPortrait(p, {0.5f, 0.5f}, {0, 230}, kUpright, {600, 340});
    inPortrait(watchButton, {0.5f, 1.0f}, {0, -68}, thumbScale({250, 84}, kUpright));
    inPortrait(closeButton, {1.0f, 0.0f}, {-70, 70}, thumbScale({84, 84}, kUpright));
    auto& later = p.add<closeenable>();
    later.close_button = &closeButton;
    later.secs = 2;
    p.setActive(false);
    return p;
}

} // namespace

void buildGameOverScene(Engine& e) {
    GameObject& cam = e.create("MenuCamera");
    cam.add<Camera>().clearColour = {0.08f, 0.09f, 0.14f, 1};

    GameObject& root = menu::canvas(e);
    menu::backdrop(e, &root, "backdrop_results", {0.10f, 0.11f, 0.18f, 1});
    GameObject& coinLabel = menu::coinLabel(e, &root);

    GameObject& controller = e.create("GameOverController");
    auto& over = controller.add<GameOverScript>();
    auto& rate = controller.add<Stars_rate>();
    auto& tell = controller.add<RaceResults>();
    auto& medals = controller.add<MedalResults>();

    GameObject& complete = outcomePanel(e, &root, "LevelCompletePanel", "LEVEL COMPLETE",
                                        palette::kButtonGreen, "You reached the finish first");
    outcomeButton(
        e, names::Continue, complete, "CONTINUE", [&over] { over.continuegame(); }, palette::kButtonGreen);
    GameObject& failed = outcomePanel(e, &root, "LevelFailedPanel", "LEVEL FAILED", palette::kButtonRed,
                                      "An opponent reached the finish first");
    outcomeButton(
        e, names::FailedBack, failed, "BACK", [&over] { over.back_button(); }, palette::kButtonGrey);
    GameObject& timeUp = outcomePanel(e, &root, "TimeUpPanel", "TIME UP", palette::kButton,
                                      "The countdown ran out before the finish");
    outcomeButton(
        e, names::TimeUpBack, timeUp, "BACK", [&over] { over.back_button(); }, palette::kButtonGrey);

    GameObject& bar = widget(e, "BottomBar", &root, {{0.5f, 1.0f}, {0, -55}, {760, 80}});
    GameObject& home = button(
        e, std::string(names::Home), &bar, centred(-250, 0, 220, 84), "HOME", [&over] { over.Home(); },
        palette::kButtonBlue);
    GameObject& replay = button(
        e, std::string(names::Replay), &bar, centred(0, 0, 220, 84), "REPLAY", [&tell] { tell.replay(); },
        palette::kButtonGreen);
    replay.setActive(false);
    GameObject& restart = button(
        e, std::string(names::Restart), &bar, centred(250, 0, 220, 84), "RESTART",
        [&over] { over.Restart(); }, palette::kButton);
    // Upright: two rows of thumb-sized buttons, HOME and REPLAY under the thumb, RESTART a row
    // above, a clear gap from them.
    inPortrait(bar, {0.5f, 1.0f}, {0, -330}, 1.0f, {1200, 500});
    inPortrait(home, {0.5f, 0.5f}, {-305, 150}, thumbScale({200, 70}), {200, 70});
    inPortrait(replay, {0.5f, 0.5f}, {305, 150}, thumbScale({200, 70}), {200, 70});
    inPortrait(restart, {0.5f, 0.5f}, {305, -150}, thumbScale({200, 70}), {200, 70});

    GameObject& doubleOffer = offerPanel(
        e, &root, "DoubleRewardOffer", "WATCH A VIDEO FOR 5000 MORE COINS", names::DoubleReward,
        [&over] { over.doublereward(); }, names::CloseDoubleReward,
        [&over] { over.closewatchavideo_doublereward(); });
    GameObject& skipOffer = offerPanel(
        e, &root, "SkipLevelOffer", "WATCH A VIDEO TO OPEN THE NEXT LEVEL", names::SkipLevel,
        [&over] { over.skipmissionwatchvedio(); }, names::CloseSkipLevel,
        [&over] { over.closewatchavideo_skiplevel(); });

    // Rating popup: a shade over the whole screen (it also keeps taps off the screen behind)
    // holding the popup's panel.
    GameObject& popup = picture(e, "RatePopup", &root, fill(), "shade", palette::kShade);
    popup.get<RectTransform>()->modal = true;
    GameObject& ratePanel = panel(e, "RatePopupPanel", &popup, centred(0, 0, 640, 360));
    inPortrait(ratePanel, {0.5f, 0.5f}, {0, 0}, kUpright, {700, 470});
    text(e, "RatePopupTitle", &ratePanel, {{0.5f, 0.0f}, {0, 60}, {560, 50}}, "ENJOYING THE GAME?", 38,
         palette::kGold);
    text(e, "RatePopupLine", &ratePanel, {{0.5f, 0.0f}, {0, 105}, {560, 30}}, "Tap the stars to rate it", 24,
         palette::kTextDim);
    for (int k = 0; k < 5; ++k) {
        GameObject& back = button(
            e, names::star(k), &ratePanel, centred((static_cast<float>(k) - 2.0f) * 95.0f, 10, 80, 80), "",
            [&rate, k] { rate.stars_fill(k); }, palette::kButtonGrey, "star_empty");
        // The lit star is a child picture whose image is switched on and off.
        GameObject& lit = picture(e, "StarLit" + std::to_string(k), &back, fill(), "star", palette::kGold);
        lit.get<RectTransform>()->size = {80, 80};
        inPortrait(back, {0.5f, 0.5f}, {(static_cast<float>(k) - 2.0f) * 130.0f, 10},
                   thumbScale({80, 80}, kUpright));
        lit.get<Image>()->setEnabled(false);
        rate.allstars.push_back(&lit);
    }
    GameObject& okthanks = button(
        e, std::string(names::RateOkThanks), &ratePanel, {{0.5f, 1.0f}, {0, -55}, {260, 84}}, "OK, THANKS",
        [&rate] { rate.Okthanks_(); }, palette::kButtonGrey);
    GameObject& cont = button(
        e, std::string(names::RateContinue), &ratePanel, {{0.5f, 1.0f}, {0, -55}, {260, 84}}, "RATE NOW",
        [&rate] { rate.Continue(); }, palette::kButtonGreen);
    okthanks.setActive(false);
    cont.setActive(false);
    for (GameObject* b : {&okthanks, &cont})
        inPortrait(*b, {0.5f, 1.0f}, {0, -75}, thumbScale({260, 84}, kUpright));
    GameObject& later = button(
        e, std::string(names::RateLater), &ratePanel, {{1.0f, 0.0f}, {-40, 40}, {84, 84}}, "X",
        [&rate] { rate.Okthanks_(); }, palette::kButtonRed, "round_button");
    inPortrait(later, {1.0f, 0.0f}, {-70, 70}, thumbScale({84, 84}, kUpright));
    auto& laterCloser = popup.add<closeenable>();
    laterCloser.close_button = &later;
    laterCloser.secs = 3;
    popup.setActive(false);

    menu::Settings set = menu::settings(
        e, &root, controller, [&over] { over.settings(); }, [&over] { over.backsettings(); });
    menu::audio(e);
    menu::portraitCorners(set, coinLabel);

    over.TimeUpUI = &timeUp;
    over.Level_CompleteUI = &complete;
    over.Level_FailedUI = &failed;
    over.SettingsUI = set.panel;
    over.watchavideo_doublereward = &doubleOffer;
    over.watchavideo_skiplevel = &skipOffer;

    raceRows(e, &root, tell);
    medalRows(e, &root, medals);
    tell.replayButton = &replay;
    tell.coinTotal = coinLabel.get<Text>();
    tell.panels = {&timeUp, &complete, &failed};
    tell.offers = {&doubleOffer, &skipOffer};

    rate.okthanks = &okthanks;
    rate._continue = &cont;
    rate.Ratepop = &popup;
}

} // namespace ht
