/*
 * Small scripts that keep menu labels, sliders and sound volumes in step with the progress store.
 * Those that run each frame remember the store's change count and read the values again only when
 * it moves. Sliders write to the store and soundSystem picks the values up from there, so the two
 * never call each other.
 */
#include "menus/menu_widgets.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "menus/car_selection_script.h"
#include "platform/audio/audio.h"
#include "state/ghost_choice.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {

// seen_ is empty at first, so the first update fills the label even if the store has not changed.
void TotalcoinsScript::onUpdate() {
    const ProgressStore& s = store(engine());
    if (seen_ && *seen_ == s.changeCount()) return;
    seen_ = s.changeCount();
    if (auto* t = gameObject().get<Text>()) t->text = std::to_string(s.getInt(keys::TotalCoins));
}

void writeFirstStartDefaults(ProgressStore& s) {
    StoreBatch firstStart(s);
    // Written every start (a value the file holds already costs nothing).
    s.setInt(keys::indexed(keys::Car, 0), 1);
    s.setInt(keys::indexed(keys::Char, 0), 1);
    // Done once only: repeating it would give back the videos a player has already watched.
    if (s.getInt(keys::FirstTime) == 0) {
        s.setInt(keys::FirstTime, 1);
        for (int i = 0; i < watchvideodisplay::kCarCounters; ++i)
            s.setInt(keys::indexed(keys::Watchavideo, i), watchvideodisplay::kCarVideosAtStart);
        for (int i = 0; i < watchvideodisplay::kCharCounters; ++i)
            s.setInt(keys::indexed(keys::WatchaCharvideo, i), watchvideodisplay::kCharVideosAtStart);
    }
    // Volumes have a flag of their own, so they get their defaults even where FirstTime is already
    // set.
    if (s.getInt(keys::FT) == 0) {
        s.setInt(keys::FT, 1);
        s.setFloat(keys::gamemusic, 1.0f);
        s.setFloat(keys::gamesound, 1.0f);
    }
}

void watchvideodisplay::onStart() {
    writeFirstStartDefaults(store(engine()));
}

void watchvideodisplay::onUpdate() {
    ProgressStore& s = store(engine());
    // The selected car and driver are static members outside the store, so they are compared along
    // with the change count.
    const Shown now{s.changeCount(), CarSelectionScript::selectcarno, CarSelectionScript::selectcharno};
    if (shown_ && *shown_ == now) return;
    shown_ = now;
    // The suffixes are fixed: the labels always count out of five and two. The count is worked
    // out in 64 bits and kept within 0 .. all, so an edited counter shows a count, not garbage.
    auto watched = [&](int total, std::string_view prefix, int index) {
        // The store holds the videos still to watch. With a total of 5, a stored 3 shows 2, a
        // stored 9 gives -4 and shows 0, and a stored -1 gives 6 and shows 5. The inner max keeps
        // the upper bound from falling below 0, which std::clamp does not allow.
        const std::int64_t n = std::int64_t{total} - s.getInt(keys::indexed(prefix, index));
        return std::to_string(std::clamp<std::int64_t>(n, 0, std::max(total, 0)));
    };
    if (watchedvideos)
        watchedvideos->text = watched(Totalvideos, keys::Watchavideo, CarSelectionScript::selectcarno) + "/5";
    if (watchedCharvideos)
        watchedCharvideos->text =
            watched(TotalCharvideos, keys::WatchaCharvideo, CarSelectionScript::selectcharno) + "/2";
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
    // Must come before the reads below, so that a first start finds both volumes at 1.
    writeFirstStartDefaults(s);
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
    // In the level one master volume covers all sound and the sources keep their own volumes;
    // elsewhere music and effects are set source by source.
    if (engine().sceneName() == scenes::GamePlay) {
        if (listener) listener->masterVolume = sound_;
        return;
    }
    // Put back to full after a level, or a sound setting of 0.5 would also halve the menu music.
    if (listener) listener->masterVolume = 1.0f;
    // Still every frame: a source whose object is shown later gets its volume at once.
    for (AudioSource* src : engine().findComponents<AudioSource>())
        src->volume = src->gameObject().name() == kMusicObject ? music_ : sound_;
}

// Hides the button at each showing and brings it back after secs seconds.
void closeenable::onShown() {
    if (close_button) close_button->setActive(false);
    invoke("CloseEnable", static_cast<float>(secs), &closeenable::CloseEnable);
}

void closeenable::CloseEnable() {
    if (close_button) close_button->setActive(true);
}

// Unlike closeenable it does not hide the button first, so the wait shows only if the button is
// hidden already.
void unlockclose::Startclosing() {
    invoke("closeEnable", static_cast<float>(secs), &unlockclose::closeEnable);
}

void unlockclose::closeEnable() {
    if (close_button) close_button->setActive(true);
}

} // namespace ht
