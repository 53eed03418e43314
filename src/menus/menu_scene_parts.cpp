#include "menus/menu_scene_parts.h"

#include "menus/button_names.h"
#include "menus/menu_widgets.h"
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
    inPortrait(*set.button, {0.0f, 0.0f}, {70, 65}, kGrow);
    if (GameObject* box = coins.parent()) inPortrait(*box, {1.0f, 0.0f}, {-200, 65}, kGrow);
    inPortrait(*set.panel, {0.5f, 0.5f}, {0, 0}, kGrow);
}

GameObject& loadingOverlay(Engine& e, GameObject* parent) {
    GameObject& o = panel(e, "Loading", parent, fill(), palette::kBackdrop);
    text(e, "LoadingText", &o, centred(0, 0, 600, 80), "LOADING...", 52, palette::kGold);
    picture(e, "LoadingSpinner", &o, centred(0, 90, 64, 64), "spinner", palette::kButton);
    o.setActive(false);
    return o;
}

Settings settings(Engine& e, GameObject* parent, GameObject& controller, std::function<void()> open,
                  std::function<void()> close) {
    Settings s;
    s.button = &button(e, std::string(buttons::Settings), parent, {{0.0f, 0.0f}, {50, 40}, {64, 64}}, "",
                       std::move(open), palette::kButtonGrey, "gear");

    // Where the door can hand the save out as a file and take one back (the browser), the panel
    // grows a SAVE FILE row at its foot, below the rows the screens add of their own.
    SaveFileService* files = e.service<SaveFileService>();
    GameObject& p = panel(e, "SettingsUI", parent, centred(0, 0, 560, files ? 480 : 360));
    text(e, "SettingsTitle", &p, {{0.5f, 0.0f}, {0, 40}, {400, 50}}, "SETTINGS", 38, palette::kGold);
    text(e, "MusicText", &p, centred(-170, -40, 160, 40), "MUSIC", 28);
    text(e, "SoundText", &p, centred(-170, 50, 160, 40), "SOUND", 28);
    Slider& music = slider(e, std::string(buttons::MusicSlider), &p, centred(70, -40, 300, 28));
    Slider& sound = slider(e, std::string(buttons::SoundSlider), &p, centred(70, 50, 300, 28));
    button(e, std::string(buttons::SettingsClose), &p, {{1.0f, 0.0f}, {-30, 30}, {48, 48}}, "X",
           std::move(close), palette::kButtonRed, "round_button");
    if (files) {
        text(e, "SaveFileText", &p, centred(-170, 195, 200, 40), "SAVE FILE", 28);
        button(e, std::string(buttons::ExportSave), &p, centred(40, 195, 150, 52), "EXPORT",
               [files] { files->exportFile(); });
        button(e, std::string(buttons::ImportSave), &p, centred(200, 195, 150, 52), "IMPORT",
               [files] { files->importFile(); });
    }

    auto& display = controller.add<soundsystemdisplay>();
    display.Musicslider = &music;
    display.soundslider = &sound;
    music.onValueChanged = [&display](float) { display.onmusicsliderchange(); };
    sound.onValueChanged = [&display](float) { display.onsoundsliderchange(); };
    p.setActive(false);
    s.panel = &p;
    return s;
}

void audio(Engine& e, std::string effectName, std::string effectClip) {
    GameObject& bgm = e.create(std::string(soundSystem::kMusicObject));
    auto& music = bgm.add<AudioSource>();
    music.clip = AudioClip{"menu_music", 32.0f};
    music.loop = true;
    music.playOnShow = true;

    GameObject& fx = e.create(std::move(effectName));
    auto& effect = fx.add<AudioSource>();
    effect.clip = AudioClip{std::move(effectClip), 0.2f};

    e.create("SoundSystem").add<soundSystem>();
}

} // namespace ht::menu
