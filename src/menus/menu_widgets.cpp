#include "menus/menu_widgets.h"

#include <string>

#include "menus/car_selection_script.h"
#include "platform/audio/audio.h"
#include "state/ghost_choice.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {

void TotalcoinsScript::onUpdate() {
    const ProgressStore& s = store(engine());
    if (seen_ && *seen_ == s.changeCount()) return;
    seen_ = s.changeCount();
    if (auto* t = gameObject().get<Text>()) t->text = std::to_string(s.getInt(keys::TotalCoins));
}

void watchvideodisplay::onStart() {
    ProgressStore& s = store(engine());
    if (s.getInt(keys::FirstTime) != 0) return;
    s.setInt(keys::FirstTime, 1);
    for (int i = 0; i < kCarCounters; ++i)
        s.setInt(keys::indexed(keys::Watchavideo, i), kCarVideosAtStart);
    for (int i = 0; i < kCharCounters; ++i)
        s.setInt(keys::indexed(keys::WatchaCharvideo, i), kCharVideosAtStart);
}

void watchvideodisplay::onUpdate() {
    ProgressStore& s = store(engine());
    const Shown now{s.changeCount(), CarSelectionScript::selectcarno, CarSelectionScript::selectcharno};
    if (shown_ && *shown_ == now) return;
    shown_ = now;
    // The suffixes are fixed: the labels always count out of five and two.
    if (watchedvideos)
        watchedvideos->text =
            std::to_string(Totalvideos -
                           s.getInt(keys::indexed(keys::Watchavideo, CarSelectionScript::selectcarno))) +
            "/5";
    if (watchedCharvideos)
        watchedCharvideos->text =
            std::to_string(TotalCharvideos -
                           s.getInt(keys::indexed(keys::WatchaCharvideo, CarSelectionScript::selectcharno))) +
            "/2";
}

bool ghostcarsetting::ghostsOn() {
    return ghostChoice(store(engine())) != GhostChoice::Off;
}

void ghostcarsetting::toggle() {
    ProgressStore& s = store(engine());
    setGhostChoice(s, nextGhostChoice(ghostChoice(s)));
    refresh();
}

void ghostcarsetting::refresh() {
    const bool on = ghostsOn();
    if (caption) caption->text = ghostChoiceName(ghostChoice(store(engine())));
    if (lamp) lamp->colour = on ? Colour{0.20f, 0.72f, 0.30f, 1} : Colour{0.40f, 0.42f, 0.48f, 1};
}

void soundsystemdisplay::onStart() {
    ProgressStore& s = store(engine());
    if (s.getInt(keys::FT) == 0) {
        s.setInt(keys::FT, 1);
        s.setFloat(keys::gamemusic, 1.0f);
        s.setFloat(keys::gamesound, 1.0f);
    }
    // Restoring the stored values must not write them back through the change handlers.
    if (Musicslider) Musicslider->setValueWithoutNotify(s.getFloat(keys::gamemusic));
    if (soundslider) soundslider->setValueWithoutNotify(s.getFloat(keys::gamesound));
}

void soundsystemdisplay::onmusicsliderchange() {
    if (Musicslider) store(engine()).setFloat(keys::gamemusic, Musicslider->value());
}

void soundsystemdisplay::onsoundsliderchange() {
    if (soundslider) store(engine()).setFloat(keys::gamesound, soundslider->value());
}

void soundSystem::onUpdate() {
    soundassign();
}

void soundSystem::soundassign() {
    const ProgressStore& s = store(engine());
    if (!seen_ || *seen_ != s.changeCount()) {
        seen_ = s.changeCount();
        music_ = s.getFloat(keys::gamemusic);
        sound_ = s.getFloat(keys::gamesound);
    }
    AudioListener* listener = engine().service<AudioListener>();
    if (engine().sceneName() == scenes::GamePlay) {
        if (listener) listener->masterVolume = sound_;
        return;
    }
    if (listener) listener->masterVolume = 1.0f;
    // Still every frame: a source whose object is shown later gets its volume at once.
    for (AudioSource* src : engine().findComponents<AudioSource>())
        src->volume = src->gameObject().name() == kMusicObject ? music_ : sound_;
}

void closeenable::onShown() {
    if (close_button) close_button->setActive(false);
    invoke("CloseEnable", static_cast<float>(secs), &closeenable::CloseEnable);
}

void closeenable::CloseEnable() {
    if (close_button) close_button->setActive(true);
}

void unlockclose::Startclosing() {
    invoke("closeEnable", static_cast<float>(secs), &unlockclose::closeEnable);
}

void unlockclose::closeEnable() {
    if (close_button) close_button->setActive(true);
}

} // namespace ht
