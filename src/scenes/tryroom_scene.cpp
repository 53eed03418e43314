// The mode screen ("Try Room"): Ramps or Stunts.
//
// Buttons (object name -> handler):
//   RampsButton          modeSelectionScript::Ramps   ("LevelSelection" 3 s later)
//   StuntsButton         stunts                       ("LevelSelection" 3 s later)
//   QuickRampsButton     freeRoam                     ("LevelSelection" at once)
//   QuickStuntsButton    Tutorial                     ("LevelSelection" at once)
//   CreateButton         the level editor             ("Editor" at once)
//   BackButton           backbutton                   ("carselection" at once)
//   SettingsButton       settings;  SettingsCloseButton  backsettings
//   MusicSlider, SoundSlider  soundsystemdisplay's sliders
#include "gameplay/medals.h"
#include "menus/button_names.h"
#include "menus/level_best_times.h"
#include "menus/menu_scene_parts.h"
#include "menus/mode_selection_script.h"
#include "platform/render/render.h"
#include "scenes/scenes.h"
#include "state/mode_names.h"
#include "state/scene_names.h"

namespace ht {

namespace {

using namespace ui;

constexpr float kPortraitCard = 1.36f; // a mode card's scale on a window taller than wide

// A mode card: picture, name, a line of description, and its two buttons.
GameObject& modeCard(Engine& e, GameObject* parent, int mode, float x, Colour colour,
                     const std::string& blurb, std::string_view mainButton, std::function<void()> onMain,
                     std::string_view quickButton, std::function<void()> onQuick) {
    const std::string name = modeName(mode), title = modeTitle(mode);
    GameObject& card = panel(e, name + "Card", parent, centred(x, 10, 440, 470), palette::kPanel);
    picture(e, name + "Picture", &card, {{0.5f, 0.0f}, {0, 150}, {380, 210}},
            std::string("mode_") + modeWord(mode), colour);
    text(e, name + "Title", &card, {{0.5f, 0.0f}, {0, 283}, {380, 50}}, title, 40, palette::kGold);
    text(e, name + "Blurb", &card, {{0.5f, 0.0f}, {0, 322}, {400, 30}}, blurb, 20, palette::kTextDim);
    GameObject& play = button(e, std::string(mainButton), &card, {{0.5f, 1.0f}, {-55, -55}, {260, 76}},
                              "PLAY " + title, std::move(onMain), colour);
    GameObject& quick = button(e, std::string(quickButton), &card, {{0.5f, 1.0f}, {135, -55}, {90, 76}}, ">>",
                               std::move(onQuick), palette::kButtonGrey);
    // Upright, the card grows a row for two thumb-sized buttons under its blurb.
    const float grow = thumbScale({100, 100}, kPortraitCard);
    inPortrait(play, {0.5f, 1.0f}, {-75, -95}, grow, {190, 100});
    inPortrait(quick, {0.5f, 1.0f}, {150, -95}, grow, {100, 100});
    // The medals won in this mode.
    auto& medals = card.add<ModeMedals>();
    medals.mode = mode;
    const Medal kinds[3] = {Medal::Gold, Medal::Silver, Medal::Bronze};
    for (int i = 0; i < 3; ++i)
        medals.counts[static_cast<std::size_t>(i)] =
            text(e, name + "Medals" + std::to_string(i), &card,
                 {{0.5f, 0.0f}, {(static_cast<float>(i) - 1.0f) * 125.0f, 354}, {125, 28}}, "", 21,
                 medalColour(kinds[i]))
                .get<Text>();
    return card;
}

} // namespace

void buildTryRoomScene(Engine& e) {
    GameObject& cam = e.create("MenuCamera");
    cam.add<Camera>().clearColour = {0.10f, 0.12f, 0.18f, 1};

    GameObject& root = menu::canvas(e);
    menu::backdrop(e, &root, "backdrop_mode", {0.12f, 0.15f, 0.24f, 1});
    GameObject& title = menu::title(e, &root, "CHOOSE A MODE");
    GameObject& coins = menu::coinLabel(e, &root);

    GameObject& controller = e.create("ModeController");
    auto& mode = controller.add<modeSelectionScript>();

    GameObject& ramps = modeCard(
        e, &root, kModeRamps, -250, palette::kButton, "Big ramps, long jumps, hard landings",
        buttons::mode::Ramps, [&mode] { mode.Ramps(); }, buttons::mode::QuickRamps,
        [&mode] { mode.freeRoam(); });
    GameObject& stunts = modeCard(
        e, &root, kModeStunts, 250, palette::kButtonBlue, "Narrow tracks high above the ground",
        buttons::mode::Stunts, [&mode] { mode.stunts(); }, buttons::mode::QuickStunts,
        [&mode] { mode.Tutorial(); });
    GameObject& back = button(
        e, std::string(buttons::mode::Back), &root, {{0.0f, 1.0f}, {110, -50}, {170, 70}}, "BACK",
        [&mode] { mode.backbutton(); }, palette::kButtonGrey);
    // The level editor: a course of the player's own.
    GameObject& create = button(
        e, std::string(buttons::mode::Create), &root, {{1.0f, 1.0f}, {-130, -50}, {210, 70}}, "CREATE",
        [&e] { e.loadScene(scenes::Editor); }, palette::kButtonGreen);

    menu::Settings set = menu::settings(
        e, &root, controller, [&mode] { mode.settings(); }, [&mode] { mode.backsettings(); });
    GameObject& loading = menu::loadingOverlay(e, &root);
    menu::audio(e);

    // On a window taller than wide the two cards stand side by side, larger, thumb-sized
    // buttons along the bottom.
    inPortrait(title, {0.5f, 0.0f}, {0, 250}, 1.3f); // under the settings and coin row
    menu::portraitCorners(set, coins);
    inPortrait(ramps, {0.5f, 0.5f}, {-310, 0}, kPortraitCard, {440, 560});
    inPortrait(stunts, {0.5f, 0.5f}, {310, 0}, kPortraitCard, {440, 560});
    inPortrait(back, {0.0f, 1.0f}, {260, -135}, thumbScale({170, 70}));
    inPortrait(create, {1.0f, 1.0f}, {-300, -135}, thumbScale({210, 70}));

    mode.SettingsUI = set.panel;
    mode.LoadingUI = &loading;
}

} // namespace ht
