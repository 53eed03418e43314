/*
 * Checks small menu scripts: the coin label, the volume control, the volume sliders and two
 * delayed close buttons. The sound scripts meet through the store rather than by calling one
 * another: the sliders write gamemusic and gamesound, and the sound system picks them up while
 * frames run. A volume key that was never written reads as 0, which several expected values rest
 * on. Delays are counted in frames of a sixtieth of a second.
 */
#include "menus/menu_widgets.h"

#include <gtest/gtest.h>

#include "menus/menu_fixture.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {
namespace {

using test::shown;

TEST(CoinLabel, ShowsTheBalanceEveryFrame) {
    test::MenuWorld w;
    GameObject& o = w.object("Coins");
    Text& t = o.add<Text>();
    o.add<TotalcoinsScript>();
    w.frames(1);
    EXPECT_EQ(t.text, "0");
    w.store.setInt("TotalCoins", 14500);
    w.frames(1);
    EXPECT_EQ(t.text, "14500");
}

// A scene with music on "BGM", two effect sources (one hidden) and the sound system.
struct Audio : test::MenuWorld {
    AudioSource* music = nullptr;
    AudioSource* effect = nullptr;
    AudioSource* hiddenEffect = nullptr;
    // Builds the sources inside a named scene, since soundSystem behaves differently in menus and
    // levels, then runs a frame so that the volumes are applied. The pointers are filled by the
    // scene's callback, so they are null before this call.
    void enter(std::string_view scene) {
        engine.registerScene(std::string(scene), [this](Engine& e) {
            music = &e.create("BGM").add<AudioSource>();
            effect = &e.create("Engine").add<AudioSource>();
            GameObject& h = e.create("Hidden");
            hiddenEffect = &h.add<AudioSource>();
            h.setActive(false);
            e.create("SoundSystem").add<soundSystem>();
        });
        engine.loadSceneNow(scene);
        frames(1);
    }
};

TEST(SoundSystem, InTheMenusMusicAndSoundAreSetApartByObjectName) {
    Audio w;
    w.store.setFloat("gamemusic", 0.25f);
    w.store.setFloat("gamesound", 0.75f);
    // An odd starting value shows that the sound system itself sets the master volume to 1 in the
    // menus.
    w.listener.masterVolume = 0.1f;
    w.enter(scenes::CarSelection);
    EXPECT_FLOAT_EQ(w.listener.masterVolume, 1.0f);
    EXPECT_FLOAT_EQ(w.music->volume, 0.25f);
    EXPECT_FLOAT_EQ(w.effect->volume, 0.75f);
    EXPECT_FLOAT_EQ(w.hiddenEffect->volume, 1.0f); // only sources on active objects
    w.store.setFloat("gamemusic", 0.5f);
    w.frames(1);
    EXPECT_FLOAT_EQ(w.music->volume, 0.5f);
}

TEST(SoundSystem, InALevelTheSoundSettingIsTheMasterVolumeAndSourcesKeepTheirOwn) {
    Audio w;
    w.store.setFloat("gamemusic", 0.25f);
    w.store.setFloat("gamesound", 0.0f);
    w.enter(scenes::GamePlay);
    EXPECT_FLOAT_EQ(w.listener.masterVolume, 0.0f);
    // The stored music volume of 0.25 has no effect on the sources here; both stay at 1.
    EXPECT_FLOAT_EQ(w.music->volume, 1.0f);
    EXPECT_FLOAT_EQ(w.effect->volume, 1.0f);
}

TEST(SoundSystem, AFreshInstallIsSilentUntilTheSettingsHaveStarted) {
    Audio w;
    w.enter(scenes::TryRoom);
    EXPECT_FLOAT_EQ(w.music->volume, 0.0f);
    EXPECT_FLOAT_EQ(w.effect->volume, 0.0f);
}

TEST(SoundSettings, FirstStartWritesFullVolumesAndTheSlidersFollowTheStore) {
    test::MenuWorld w;
    GameObject& o = w.object("Settings");
    auto& d = o.add<soundsystemdisplay>();
    Slider& music = w.object("Music").add<Slider>();
    Slider& sound = w.object("Sound").add<Slider>();
    d.Musicslider = &music;
    d.soundslider = &sound;
    // The handlers take no value, so they read it from the slider fields, which must be set first.
    music.onValueChanged = [&d](float) { d.onmusicsliderchange(); };
    sound.onValueChanged = [&d](float) { d.onsoundsliderchange(); };
    w.frames(1);
    EXPECT_EQ(w.getInt("FT"), 1);
    EXPECT_FLOAT_EQ(w.store.getFloat("gamemusic"), 1.0f);
    EXPECT_FLOAT_EQ(music.value(), 1.0f);
    music.setValue(0.3f);
    EXPECT_FLOAT_EQ(w.store.getFloat("gamemusic"), 0.3f);
    EXPECT_FLOAT_EQ(w.store.getFloat("gamesound"), 1.0f);
    sound.setValue(0.6f);
    EXPECT_FLOAT_EQ(w.store.getFloat("gamesound"), 0.6f);
}

TEST(SoundSettings, LaterStartsKeepThePlayersVolumes) {
    test::MenuWorld w;
    w.store.setInt("FT", 1);
    w.store.setFloat("gamemusic", 0.2f);
    GameObject& o = w.object("Settings");
    auto& d = o.add<soundsystemdisplay>();
    Slider& music = w.object("Music").add<Slider>();
    d.Musicslider = &music;
    w.frames(1);
    EXPECT_FLOAT_EQ(w.store.getFloat("gamemusic"), 0.2f);
    // FT is already 1, so the missing sound volume isn't filled in with 1.
    EXPECT_FLOAT_EQ(w.store.getFloat("gamesound"), 0.0f);
    EXPECT_FLOAT_EQ(music.value(), 0.2f);
}

TEST(CloseButtons, CloseenableHidesOnEveryShowAndReturnsAfterItsDelay) {
    test::MenuWorld w;
    GameObject& close = w.object("Close");
    GameObject& popup = w.object("Popup", false);
    auto& c = popup.add<closeenable>();
    c.close_button = &close;
    c.secs = 2;
    popup.setActive(true);
    w.frames(1);
    EXPECT_FALSE(shown(&close));
    // With the frame above this makes 120 frames, which is the 2 s of secs.
    w.frames(119);
    EXPECT_TRUE(shown(&close));
    popup.setActive(false);
    popup.setActive(true);
    // No frame has run since the popup came back, so the hiding happens while it is being
    // activated.
    EXPECT_FALSE(shown(&close));
    w.frames(121);
    EXPECT_TRUE(shown(&close));
}

TEST(CloseButtons, UnlockcloseShowsItsButtonLaterWithoutHidingItFirst) {
    test::MenuWorld w;
    GameObject& close = w.object("Close");
    auto& u = w.object("Popup").add<unlockclose>();
    u.close_button = &close;
    u.secs = 3;
    w.frames(1);
    u.Startclosing();
    EXPECT_TRUE(shown(&close));
    // Startclosing() leaves the button as it is, so the test hides it to see it return at 3 s: not
    // by frame 179, but by 181.
    close.setActive(false);
    w.frames(179);
    EXPECT_FALSE(shown(&close));
    w.frames(2);
    EXPECT_TRUE(shown(&close));
}

} // namespace
} // namespace ht
