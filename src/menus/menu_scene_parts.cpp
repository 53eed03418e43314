/*
 * Builds the widgets the menu screens share and hands back references or pointers, which the
 * caller uses to show, hide or move them. The landscape layout is set as the widgets are made; the
 * portrait functions then add a second placement to the same objects. They find the panel's rows
 * by object name, so settings() has to run first and a renamed row must be renamed in both places.
 */
#include "menus/menu_scene_parts.h"

#include "menus/button_names.h"
#include "menus/menu_widgets.h"
#include "menus/settings_rows.h"
#include "platform/audio/audio.h"
#include "platform/store/save_file_service.h"

namespace ht::menu {

using namespace ui;

GameObject& canvas(Engine& e, std::string name) {
    return widget(e, std::move(name), nullptr, fill());
}

GameObject& backdrop(Engine& e, GameObject* parent, std::string sprite, Colour colour) {
    return picture(e, "Backdrop", parent, fill(), std::move(sprite), colour);
}

GameObject& title(Engine& e, GameObject* parent, std::string content) {
    return text(e, "Title", parent, {{0.5f, 0.0f}, {0, 45}, {700, 60}}, std::move(content), 44,
                palette::kGold);
}

// Returns the text, not the box around it: portraitCorners reaches the box through coins.parent(),
// so the label has to stay a direct child of it.
GameObject& coinLabel(Engine& e, GameObject* parent) {
    GameObject& box =
        picture(e, "CoinBox", parent, {{1.0f, 0.0f}, {-140, 40}, {230, 52}}, "coin_box", palette::kPanel);
    picture(e, "CoinIcon", &box, {{0.0f, 0.5f}, {28, 0}, {38, 38}}, "coin", palette::kGold);
    GameObject& coins =
        text(e, "CoinsLabel", &box, {{0.5f, 0.5f}, {20, 0}, {170, 44}}, "0", 30, palette::kGold);
    coins.add<TotalcoinsScript>();
    return coins;
}

void portraitCorners(const Settings& set, GameObject& coins) {
    constexpr float kGrow = 1.6f;
    inPortrait(*set.button, {0.0f, 0.0f}, {115, 110}, thumbScale({84, 84}));
    if (GameObject* box = coins.parent()) inPortrait(*box, {1.0f, 0.0f}, {-200, 110}, kGrow);
    portraitSettings(set);
}

// Lays the rows out again by name. set.panel must not be null, while a row the panel does not have
// is skipped.
void portraitSettings(const Settings& set) {
    // Taller and 1.6 times larger, in two columns of rows, each caption over a thumb-sized
    // control.
    constexpr float kGrow = 1.6f;
    GameObject& p = *set.panel;
    inPortrait(p, {0.5f, 0.5f}, {0, 0}, kGrow, {760, 1200});
    auto place = [&p](std::string_view name, Vec2 offset, float scale, Vec2 size = {}) {
        if (GameObject* o = p.findChild(name)) inPortrait(*o, {0.5f, 0.0f}, offset, scale, size);
    };
    place("SettingsTitle", {-60, 75}, 1);
    if (GameObject* close = p.findChild(buttons::SettingsClose))
        inPortrait(*close, {1.0f, 0.0f}, {-70, 70}, thumbScale({48, 48}, kGrow));
    struct Row {
        const char* caption;
        const char* control;
        bool slider;
    };
    const Row columns[2][4] = {{{"MusicText", "MusicSlider", true},
                                {"SoundText", "SoundSlider", true},
                                {"SteeringText", "SteeringSlider", true},
                                {"GhostText", "GhostToggleButton", false}},
                               {{"WindowModeText", "WindowModeButton", false},
                                {"RenderScaleText", "RenderScaleButton", false},
                                {"SmoothingText", "SmoothingButton", false},
                                {"ShadowsText", "ShadowsButton", false}}};
    // The keys' row goes under the right column.
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 4; ++r) {
            const Row& row = columns[c][r];
            // The columns are centred on the quarters of the 760 wide panel, 190 either side of
            // its middle. Captions step down by 200 with the control 90 below: row 0 has them at
            // 200 and 290, row 3 at 800 and 890.
            const float x = c == 0 ? -190.0f : 190.0f, y = 200 + 200.0f * static_cast<float>(r);
            place(row.caption, {x, y}, 1);
            place(row.control, {x, y + 90}, 1, row.slider ? Vec2{320, 70} : Vec2{330, 120});
        }
    // Level with the steering caption, which is row 2 (200 + 2 * 200 = 600), and to the right of
    // it.
    place("SteeringValue", {-40, 600}, 1);
    // Continues the spacing as a fifth row: 200 + 4 * 200 = 1000, with the button 90 lower.
    place("KeysText", {190, 1000}, 1);
    place("KeysButton", {190, 1090}, 1, {330, 120});
}

GameObject& loadingOverlay(Engine& e, GameObject* parent) {
    GameObject& o = panel(e, "Loading", parent, fill(), palette::kBackdrop);
    text(e, "LoadingText", &o, centred(0, 0, 600, 80), "LOADING...", 52, palette::kGold);
    picture(e, "LoadingSpinner", &o, centred(0, 90, 64, 64), "spinner", palette::kButton);
    // Starts hidden; the screen that owns it turns it on through the returned reference.
    o.setActive(false);
    return o;
}

// Makes the button and the panel, then ties the sliders to the stored volumes through a
// soundsystemdisplay. What opening and closing do is left to the caller: both callbacks are only
// handed on to the buttons.
Settings settings(Engine& e, GameObject* parent, GameObject& controller, std::function<void()> open,
                  std::function<void()> close) {
    Settings s;
    s.button = &button(e, std::string(buttons::Settings), parent, {{0.0f, 0.0f}, {52, 46}, {84, 84}}, "",
                       std::move(open), palette::kButtonGrey, "gear");

    // Two columns: the sound and the driving at the left, the window and the picture at the right.
    GameObject& p = panel(e, "SettingsUI", parent, centred(0, 10, 1060, 520));
    p.get<RectTransform>()->modal = true;
    text(e, "SettingsTitle", &p, {{0.5f, 0.0f}, {0, 45}, {400, 50}}, "SETTINGS", 38, palette::kGold);
    text(e, "MusicText", &p, centred(-400, -150, 200, 40), "MUSIC", 26);
    text(e, "SoundText", &p, centred(-400, -70, 200, 40), "SOUND", 26);
    Slider& music = slider(e, std::string(buttons::MusicSlider), &p, centred(-160, -150, 240, 28));
    Slider& sound = slider(e, std::string(buttons::SoundSlider), &p, centred(-160, -70, 240, 28));
    button(e, std::string(buttons::SettingsClose), &p, {{1.0f, 0.0f}, {-30, 30}, {48, 48}}, "X",
           std::move(close), palette::kButtonRed, "round_button");
    // Where the door can hand the save out as a file and take one back (the browser): a SAVE
    // FILE row at the foot of the left column.
    if (SaveFileService* files = e.service<SaveFileService>()) {
        // The two handlers keep the plain service pointer, so the service has to outlive these
        // buttons.
        text(e, "SaveFileText", &p, centred(-400, 170, 200, 40), "SAVE FILE", 26);
        button(e, std::string(buttons::ExportSave), &p, centred(-225, 170, 140, 60), "EXPORT",
               [files] { files->exportFile(); });
        button(e, std::string(buttons::ImportSave), &p, centred(-75, 170, 140, 60), "IMPORT",
               [files] { files->importFile(); });
    }

    // The slider handlers hold a reference to this component, so it must live as long as the
    // sliders can change. It gets its slider pointers here, before its onStart puts the stored
    // values into them.
    auto& display = controller.add<soundsystemdisplay>();
    display.Musicslider = &music;
    display.soundslider = &sound;
    music.onValueChanged = [&display](float) { display.onmusicsliderchange(); };
    sound.onValueChanged = [&display](float) { display.onsoundsliderchange(); };
    p.setActive(false);
    s.panel = &p;
    // Comes last because it is handed s, whose button and panel are both set by now.
    addPcSettings(e, s, controller);
    return s;
}

void audio(Engine& e, std::string effectName, std::string effectClip) {
    // The name matters: soundSystem::soundassign gives the music volume to the source on the
    // object called kMusicObject and the effects volume to the others.
    GameObject& bgm = e.create(std::string(soundSystem::kMusicObject));
    auto& music = bgm.add<AudioSource>();
    music.clip = AudioClip{"menu_music", 32.0f};
    music.loop = true;
    music.playOnShow = true;

    GameObject& fx = e.create(std::move(effectName));
    auto& effect = fx.add<AudioSource>();
    effect.clip = AudioClip{std::move(effectClip), 0.2f};

    // Without this object the stored volumes would not reach the two sources above.
    e.create("SoundSystem").add<soundSystem>();
}

} // namespace ht::menu
