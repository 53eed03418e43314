#pragma once
// Small scripts the menu screens share: the coin label, the garage's video-progress labels,
// the sound settings and the close buttons that appear after a delay.
#include <cstdint>
#include <optional>

#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace ht {

class ProgressStore;

// What a first start on an installation writes, all in one commit: the first car and driver
// owned, the starting video counters ("FirstTime") and full volumes ("FT"). The garage's
// scripts and the settings panel each call it as they start; the first call writes it all, a
// later one finds nothing left to write. A game killed during it keeps all or none of it.
void writeFirstStartDefaults(ProgressStore& s);

// Shows the coin balance on the Text of its own object (read again when the store changes).
class TotalcoinsScript : public Script {
private:
    void onUpdate() override;
    std::optional<std::uint64_t> seen_; // the store's change count last shown
};

// "<watched>/5" for the car on display and "<watched>/2" for the driver on display. Its first
// start on an installation writes the starting video counters.
class watchvideodisplay : public Script {
public:
    static constexpr int kCarCounters = 41; // "Watchavideo0" .. "Watchavideo40"
    static constexpr int kCharCounters = 7; // "WatchaCharvideo0" .. "WatchaCharvideo6"
    static constexpr int kCarVideosAtStart = 5;
    static constexpr int kCharVideosAtStart = 2;

    int TotalCharvideos = 2;
    Text* watchedCharvideos = nullptr;
    int Totalvideos = 5;
    Text* watchedvideos = nullptr;

private:
    void onStart() override;
    void onUpdate() override;
    // What the labels show: the store's change count and the car and driver on display.
    struct Shown {
        std::uint64_t changes;
        int car, driver;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> shown_;
};

// The settings panel's two sliders; its first start on an installation writes full volumes.
class soundsystemdisplay : public Script {
public:
    Slider* Musicslider = nullptr;
    Slider* soundslider = nullptr;

    void onmusicsliderchange();
    void onsoundsliderchange();

private:
    void onStart() override;
};

// The settings panel's ghost-car switch: each press moves it on from MY BEST (the ghost of the
// level's best run) to AUTHOR (the author's run) to OFF (state/ghost_choice.h).
class ghostcarsetting : public Script {
public:
    Text* caption = nullptr; // the switch's caption: "MY BEST", "AUTHOR" or "OFF"
    Image* lamp = nullptr;   // the switch's picture, lit while on

    void toggle();
    [[nodiscard]] bool ghostsOn();

private:
    void onStart() override { refresh(); }
    void refresh();
};

// Applies the stored volumes every frame: in a level the sound setting is the listener's master
// volume; in the menus the source on "BGM" follows the music setting and every other source
// the sound setting. The settings are read again only when the store changes.
class soundSystem : public Script {
public:
    static constexpr std::string_view kMusicObject = "BGM";
    void soundassign();

private:
    void onUpdate() override;
    std::optional<std::uint64_t> seen_; // the store's change count of music_ and sound_
    float music_ = 0, sound_ = 0;
};

// Hides its close button each time its popup is shown and brings it back `secs` seconds later.
class closeenable : public Script {
public:
    GameObject* close_button = nullptr;
    int secs = 2;

    void CloseEnable();

private:
    void onShown() override;
};

// Brings its close button back `secs` seconds after Startclosing.
class unlockclose : public Script {
public:
    GameObject* close_button = nullptr;
    int secs = 2;

    void Startclosing();
    void closeEnable();
};

} // namespace ht
