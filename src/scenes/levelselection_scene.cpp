// The level screen ("LevelSelection"): the chosen mode's 20 levels on four pages of five.
//
// Buttons (object name -> handler):
//   Level0Button..Level19Button  LevelSelectionScript::SelectLevel(0..19)
//   NextPageButton       Next
//   PreviousPageButton   previous
//   PlayButton           play_button   ("GamePlay" at once)
//   BackButton           backbutton    ("Try Room" at once)
//   SettingsButton       settings;  SettingsCloseButton  backsettings
//   MusicSlider, SoundSlider  soundsystemdisplay's sliders
#include <cstdint>
#include <optional>

#include "menus/button_names.h"
#include "menus/level_best_times.h"
#include "menus/level_selection_script.h"
#include "menus/menu_scene_parts.h"
#include "menus/my_courses.h"
#include "platform/render/render.h"
#include "scenes/scenes.h"
#include "state/keys.h"
#include "state/mode_names.h"
#include "state/mode_progress.h"

namespace ht {

namespace {

// Frames the level that PLAY will start (the one last tapped, or the newest on entry), so a
// tap on a level always shows what it did. The choice is read again only when the store changes.
class LevelChosenMark : public Script {
public:
    std::vector<GameObject*> frames; // one per level button, by level index

private:
    std::optional<std::uint64_t> seen_; // the store's change count last shown

    void onUpdate() override {
        const ProgressStore& s = store(engine());
        if (seen_ && *seen_ == s.changeCount()) return;
        seen_ = s.changeCount();
        const int k = s.getInt(keys::LevelSelected);
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i]->setActive(static_cast<int>(i) == k);
    }
};

} // namespace

void buildLevelSelectionScene(Engine& e) {
    using namespace ui;
    using LS = LevelSelectionScript;
    constexpr int kLevels = LS::kPages * LS::kLevelsPerPage;
    constexpr float kButtonSpacing = 205;

    GameObject& cam = e.create("MenuCamera");
    cam.add<Camera>().clearColour = {0.10f, 0.12f, 0.18f, 1};

    GameObject& root = menu::canvas(e);
    menu::backdrop(e, &root, "backdrop_levels", {0.11f, 0.14f, 0.22f, 1});
    // The title names the mode the levels belong to.
    const ProgressStore* saved = e.service<ProgressStore>();
    const int mode = saved ? playedMode(*saved) : kModeRamps;
    GameObject& title = menu::title(e, &root, std::string(modeTitle(mode)) + ": SELECT A LEVEL");
    GameObject& coins = menu::coinLabel(e, &root);

    GameObject& controller = e.create("LevelController");
    auto& ls = controller.add<LevelSelectionScript>();
    auto& bestTimes = controller.add<LevelBestTimes>();
    auto& chosen = controller.add<LevelChosenMark>();

    GameObject& levelPanel = panel(e, "LevelPanel", &root, centred(0, 0, 1120, 360));
    // The strip holds the pages side by side, one page width apart; sliding its local x brings
    // a page into the panel.
    GameObject& strip = widget(e, "LevelStrip", &levelPanel, centred(0, 0, 1100, 300));
    strip.setLocalPosition({0, 0, 0});
    for (int k = 0; k < kLevels; ++k) {
        const int page = k / LS::kLevelsPerPage;
        const int col = k % LS::kLevelsPerPage;
        const float x =
            static_cast<float>(page * LS::kPageWidth) + (static_cast<float>(col) - 2.0f) * kButtonSpacing;
        GameObject& b = button(
            e, buttons::levels::level(k), &strip, centred(x, 0, 180, 200), "",
            [&ls, k] { ls.SelectLevel(k); }, palette::kButtonGrey, "level_locked");
        text(e, "LevelNumber" + std::to_string(k), &b, centred(0, -25, 160, 70), std::to_string(k + 1), 56);
        ls.Levels.push_back(&b);
        ls.locked_text.push_back(&text(e, "LockedText" + std::to_string(k), &b, centred(0, 55, 160, 34),
                                       "LOCKED", 24, palette::kTextDim));
        ls.New_text.push_back(
            &text(e, "NewText" + std::to_string(k), &b, centred(0, 55, 160, 34), "NEW", 26, palette::kGold));
        ls.cleared_text.push_back(&text(e, "ClearedText" + std::to_string(k), &b, centred(0, 55, 160, 34),
                                        "CLEARED", 24, palette::kText));
        bestTimes.labels.push_back(
            text(e, "BestTime" + std::to_string(k), &b, centred(0, 84, 176, 28), "", 24, palette::kText)
                .get<Text>());
        // The medal won on the level, a disc in the button's top corner.
        GameObject& medal = picture(e, "LevelMedal" + std::to_string(k), &b,
                                    {{0.0f, 0.0f}, {26, 26}, {44, 44}}, "round_button", palette::kGold);
        bestTimes.medalTexts.push_back(text(e, "LevelMedalText" + std::to_string(k), &medal,
                                            centred(0, 0, 44, 40), "", 26, Colour{0.12f, 0.12f, 0.15f, 1})
                                           .get<Text>());
        medal.setActive(false);
        bestTimes.medals.push_back(&medal);
        GameObject& mark =
            picture(e, "LevelChosen" + std::to_string(k), &b, fill(), "roster_frame", palette::kGold);
        mark.get<RectTransform>()->size = {192, 212};
        mark.setActive(false);
        chosen.frames.push_back(&mark);
    }
    GameObject& previous = button(
        e, std::string(buttons::levels::PreviousPage), &root, {{0.5f, 0.5f}, {-600, 0}, {64, 110}}, "<",
        [&ls] { ls.previous(); }, palette::kButtonBlue, "arrow_left");
    GameObject& next = button(
        e, std::string(buttons::levels::NextPage), &root, {{0.5f, 0.5f}, {600, 0}, {64, 110}}, ">",
        [&ls] { ls.Next(); }, palette::kButtonBlue, "arrow_right");
    GameObject& play = button(
        e, std::string(buttons::levels::Play), &root, {{0.5f, 1.0f}, {0, -70}, {260, 84}}, "PLAY",
        [&ls] { ls.play_button(); }, palette::kButtonGreen);
    GameObject& back = button(
        e, std::string(buttons::levels::Back), &root, {{0.0f, 1.0f}, {110, -50}, {170, 70}}, "BACK",
        [&ls] { ls.backbutton(); }, palette::kButtonGrey);

    addMyCourses(e, root, controller);
    menu::Settings set = menu::settings(
        e, &root, controller, [&ls] { ls.settings(); }, [&ls] { ls.backsettings(); });
    GameObject& loading = menu::loadingOverlay(e, &root);
    menu::audio(e);

    // On a window taller than wide: the level panel across the width, the page arrows under
    // it and larger buttons along the bottom.
    inPortrait(title, {0.5f, 0.0f}, {0, 250}, 1.3f); // under the settings and coin row
    menu::portraitCorners(set, coins);
    inPortrait(levelPanel, {0.5f, 0.5f}, {0, -120}, 1.1f);
    inPortrait(previous, {0.5f, 0.5f}, {-260, 260}, thumbScale({80, 80}), {80, 80});
    inPortrait(next, {0.5f, 0.5f}, {260, 260}, thumbScale({80, 80}), {80, 80});
    inPortrait(play, {0.5f, 1.0f}, {0, -380}, thumbScale({260, 84}));
    inPortrait(back, {0.0f, 1.0f}, {260, -135}, thumbScale({170, 70}));

    ls.LevelObject = &strip;
    ls.SettingsUI = set.panel;
    ls.Loading = &loading;
    ls.Locked = Sprite{"level_locked", palette::kButtonGrey};
    ls.cleared = Sprite{"level_cleared", palette::kButtonGreen};
    ls.selected = Sprite{"level_new", palette::kButton};
    ls.End_pos = 0; // the strip's x with page 0 in view
    ls.play_btn = &play;
    ls.Levelsobject_UI = &levelPanel;
}

} // namespace ht
